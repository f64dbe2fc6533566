// An in-memory remote storage that counts the calls reaching it and can be told
// to misreport a file's size or its read, for the cloud-storage and settings tests.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "platform/steam/SteamApi.h"

class FakeRemoteStorage final : public ISteamRemoteStorage {
public:
    std::map<std::string, std::string> files;
    int calls = 0;
    int sizeSlack = 0;   // added to every reported size
    int readLimit = -1;  // when not -1, reads give at most this many bytes
    bool failWrites = false;

    bool FileWrite(const char* name, const void* data, int32_t size) override {
        ++calls;
        if (failWrites || size < 0) return false;
        files[name].assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        ++calls;
        auto found = files.find(name);
        if (found == files.end() || size <= 0) return 0;
        size_t n = std::min(found->second.size(), static_cast<size_t>(size));
        if (readLimit >= 0) n = std::min(n, static_cast<size_t>(readLimit));
        found->second.copy(static_cast<char*>(data), n);
        return static_cast<int32_t>(n);
    }
    int32_t GetFileSize(const char* name) override {
        ++calls;
        auto found = files.find(name);
        return found == files.end() ? 0 : static_cast<int32_t>(found->second.size()) + sizeSlack;
    }
    bool FileExists(const char* name) override {
        ++calls;
        return files.count(name) != 0;
    }
    bool FileDelete(const char* name) override {
        ++calls;
        return files.erase(name) != 0;
    }
};

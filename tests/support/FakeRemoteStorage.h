// An in-memory remote storage that counts the calls reaching it and can be told
// to misreport a file's size or its read, for the cloud-storage and settings tests.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/steam/SteamApi.h"

class FakeRemoteStorage final : public ISteamRemoteStorage {
public:
    std::map<std::string, std::string> files;
    int calls = 0;
    int sizeSlack = 0;   // added to every reported size
    int readLimit = -1;  // when not -1, reads give at most this many bytes
    bool failWrites = false;
    int failWriteAt = -1;              // when not -1, the write of this index (from 0) fails
    std::vector<std::string> written;  // names of the writes that reached it, in order
    std::function<void(const char*)> beforeWrite;  // called first by every write
    std::recursive_mutex lock;         // worker threads and the test share the map

    bool FileWrite(const char* name, const void* data, int32_t size) override {
        if (beforeWrite) beforeWrite(name);
        std::lock_guard<std::recursive_mutex> hold(lock);
        ++calls;
        const int index = static_cast<int>(written.size());
        written.push_back(name);
        if (failWrites || size < 0 || index == failWriteAt) return false;
        files[name].assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        std::lock_guard<std::recursive_mutex> hold(lock);
        ++calls;
        auto found = files.find(name);
        if (found == files.end() || size <= 0) return 0;
        size_t n = std::min(found->second.size(), static_cast<size_t>(size));
        if (readLimit >= 0) n = std::min(n, static_cast<size_t>(readLimit));
        found->second.copy(static_cast<char*>(data), n);
        return static_cast<int32_t>(n);
    }
    int32_t GetFileSize(const char* name) override {
        std::lock_guard<std::recursive_mutex> hold(lock);
        ++calls;
        auto found = files.find(name);
        return found == files.end() ? 0 : static_cast<int32_t>(found->second.size()) + sizeSlack;
    }
    bool FileExists(const char* name) override {
        std::lock_guard<std::recursive_mutex> hold(lock);
        ++calls;
        return files.count(name) != 0;
    }
    bool FileDelete(const char* name) override {
        std::lock_guard<std::recursive_mutex> hold(lock);
        ++calls;
        return files.erase(name) != 0;
    }
};

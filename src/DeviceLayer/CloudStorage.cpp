/*
 * Passes whole-file reads, writes, queries and deletes to the Steam remote storage object held in
 * one atomic pointer. Each operation first calls Resolve, which loads that pointer and converts
 * the name, and goes on to the storefront only if Resolve gave a storage. CloudSetRemoteStorage
 * therefore has to run first; until then the operations answer false or 0.
 */
#include "DeviceLayer/CloudStorage.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "DeviceLayer/Cp932Convert.h"
#include "platform/base/TextConvert.h"
#include "platform/steam/SteamApi.h"

namespace {

std::atomic<ISteamRemoteStorage*> gRemoteStorage{nullptr};

// The storage and the name in code page 932, or null storage when either is
// missing.
struct Target {
    ISteamRemoteStorage* storage = nullptr;
    char name[kCp932NarrowBytes];
};

// The pointer is loaded once, so the check here and the caller's later call use the same object
// even if CloudSetRemoteStorage runs in between. While the returned storage is null, the name may
// be unfilled and must not be read.
Target Resolve(const char16_t* name) {
    Target target;
    ISteamRemoteStorage* storage = gRemoteStorage.load();
    if (!storage || !name) return target;
    if (Cp932Convert(target.name, name)) {
        target.storage = storage;
        return target;
    }
    // Said once a call, so that a save that cannot be stored does not fail unseen.
    const std::string shown = Utf16ForMessage(name);
    std::fprintf(stderr,
                 "cloud storage: the name \"%s\" cannot be stored (too long, or not all in "
                 "code page 932)\n",
                 shown.c_str());
    return target;
}

}  // namespace

void CloudSetRemoteStorage(ISteamRemoteStorage* storage) {
    gRemoteStorage.store(storage);
}

bool CloudWrite(const char16_t* name, const void* data, int32_t size) {
    Target target = Resolve(name);
    return target.storage && target.storage->FileWrite(target.name, data, size);
}

int32_t CloudRead(const char16_t* name, void* buffer, int32_t size) {
    Target target = Resolve(name);
    return target.storage ? target.storage->FileRead(target.name, buffer, size) : 0;
}

bool CloudReadWhole(const char16_t* name, uint8_t** buffer, int32_t* bytesRead, int32_t cap) {
    if (!buffer || !bytesRead) return false;
    *buffer = nullptr;
    *bytesRead = 0;
    Target target = Resolve(name);
    if (!target.storage) return false;

    int32_t size = target.storage->GetFileSize(target.name);
    // The INT32_MAX test matters when the caller's cap is that large: size + 1 below would
    // overflow.
    if (size <= 0 || size > cap || size == INT32_MAX) return false;
    auto* data = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
    if (!data) return false;

    // Asking for one byte more tells a file that grew since its size was taken.
    int32_t read = target.storage->FileRead(target.name, data, size + 1);
    *bytesRead = read < size ? read : size;
    // With a size of 100, a file that has grown gives 101 here and fails with *bytesRead at 100; a
    // short read of 60 fails with 60.
    if (read != size) {
        delete[] data;
        return false;
    }
    data[size] = 0;
    *buffer = data;
    return true;
}

int32_t CloudGetFileSize(const char16_t* name) {
    Target target = Resolve(name);
    return target.storage ? target.storage->GetFileSize(target.name) : 0;
}

bool CloudExists(const char16_t* name) {
    Target target = Resolve(name);
    return target.storage && target.storage->FileExists(target.name);
}

bool CloudDelete(const char16_t* name) {
    Target target = Resolve(name);
    return target.storage && target.storage->FileDelete(target.name);
}

// Cloud-file names: the input is a UTF-16 name (little-endian units). It is
// converted to code page 932 and confined to the cloud folder by the storefront
// stand-in; a file is written, read back whole and deleted under it, and must then
// be gone. The folders a nested name made stay behind after the delete, so they are
// cleared after every input: millions of them would fill the temporary file system.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/ProcessLocks.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "platform/steam/SteamInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitializeProcessLocks();
    static const std::string folder = FuzzTempFolder() + "/cloud";
    static const bool started = [] {
        SteamRemoteStorageStart(folder);
        CloudSetRemoteStorage(SteamRemoteStorageInstance());
        return true;
    }();
    (void)started;
    std::u16string name(size / 2, u'\0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const char content[] = "saved";
    if (CloudWrite(name.c_str(), content, sizeof content)) {
        uint8_t* back = nullptr;
        int32_t bytes = 0;
        if (CloudReadWhole(name.c_str(), &back, &bytes) &&
            (bytes != sizeof content || std::memcmp(back, content, sizeof content) != 0))
            __builtin_trap();  // a name that reads back another file's bytes
        delete[] back;
        if (!CloudDelete(name.c_str()) || CloudExists(name.c_str()))
            __builtin_trap();  // a name that writes but cannot be deleted
    }
    CloudExists(name.c_str());
    if (name.find(u'/') == std::u16string::npos) return 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end;
         entry.increment(ec))
        std::filesystem::remove_all(entry->path(), ec);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::u16string names[] = {u"VelmoraMiro.ini", u"save/slot01.sav", u"\u65e5\u672c.sav",
                                    u"../outside",      u"a/./b",           u"\u00e9t\u00e9"};
    for (const std::u16string& name : names) {
        std::vector<uint8_t> bytes;
        for (char16_t unit : name) {
            bytes.push_back(static_cast<uint8_t>(unit));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        seeds->push_back(bytes);
    }
}

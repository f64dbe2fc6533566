// The pack index reader: the input is a whole ".cpk" file, looked up afterwards
// with a few names (their volumes do not exist, so opening stops at the volume).
#include <string>

#include "DeviceLayer/PackArchive.h"
#include "DeviceLayer/ProcessLocks.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "pack/PackWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitializeProcessLocks();
    if (!FuzzWriteTempFile("index.cpk", data, size)) return 0;
    CPackArchive archive;
    if (archive.OpenIndex((FuzzTempFolder() + "/index").c_str())) {
        for (const char* name : {"a.txt", "data/b.bin", "\\c", "", "x/y/z.dat"}) {
            uint32_t fileNumber = 0;
            archive.OpenFile(name, &fileNumber);
        }
    }
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::vector<std::vector<pack::IndexEntry>> indexes = {
        {},
        {{"a.txt", 0}},
        {{"a.txt", 0}, {"data\\b.bin", 1}, {"c", 0x10002}, {"x\\y\\z.dat", 3}},
    };
    for (const auto& entries : indexes) {
        const std::vector<uint8_t> unpacked = pack::BuildUnpackedIndex(entries);
        seeds->push_back(pack::EncodeIndexFile(unpacked, 0x40000));
        seeds->push_back(pack::EncodeIndexFile(unpacked, 0x10000));
    }
}

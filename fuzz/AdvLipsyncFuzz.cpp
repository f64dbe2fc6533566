// Lip-sync files: the input is a ".lip" text, handed to the reader without a terminator;
// every entry it keeps is read back, and a voice time past the entries is asked for.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "Game/scene/AdvLipsync.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "lip/LipWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool heaps = MemoryAreas::Initialize() >= 0;
    if (!heaps) return 0;
    const std::vector<uint8_t> copy(data, data + size);  // exactly the input's bytes
    AdvLipsyncRecord record{};
    advLipsyncParse(&record, copy.data(), copy.size());
    // Every kept entry is read, so a count beyond the array shows as a bad read.
    for (uint32_t i = 0; i < record.entryCount; ++i)
        if (record.entries[i].phoneme < 0 || record.entries[i].phoneme > kAdvLipSilence) __builtin_trap();
    AdvLipEntry entry{};
    advLipsyncGetEntry(&record, &entry);  // no voice: nothing
    if (record.entries) MemoryAreas::FreeInterface(record.entries);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    std::string text, error;
    if (lip::WriteKeys({{0, "SLT", 0}, {100, "A", 80}, {250, "O", 20}}, 400, &text, &error))
        seeds->emplace_back(text.begin(), text.end());
    const std::string shortLines = "a\r\nb\r\nc\r\n01:02:03\r\nx\r\n3\r\n00:0\r\n\r\n\n12:34:56   O\r\n";
    seeds->emplace_back(shortLines.begin(), shortLines.end());
    const std::string hugeCount = "a\nb\nc\nd\ne\n99999999999\n00:00:00   A         99999\n";
    seeds->emplace_back(hugeCount.begin(), hugeCount.end());
}

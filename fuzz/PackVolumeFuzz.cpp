// The pack volume reader with its Huffman blocks: the input is a whole volume
// file "<base>00000.pac"; a fixed index names its records 0 to 3 "f0" to "f3".
// Each is read whole, then again in pieces after seeks, as the file middleware
// and the sound tables read.
#include <algorithm>
#include <string>
#include <vector>

#include "DeviceLayer/PackArchive.h"
#include "DeviceLayer/ProcessLocks.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"
#include "pack/PackWriter.h"

namespace {

constexpr uint32_t kRecords = 4;
// Larger claimed sizes are only read in pieces.
constexpr uint32_t kWholeReadCap = 1 << 22;

const char* const kNames[kRecords] = {"f0", "f1", "f2", "f3"};

std::vector<pack::IndexEntry> Entries() {
    std::vector<pack::IndexEntry> entries;
    for (uint32_t i = 0; i < kRecords; ++i)
        entries.push_back({kNames[i], i});
    return entries;
}

void ReadRecord(CPackArchive* archive, const char* name) {
    uint32_t file = 0;
    uint32_t size = 0;
    if (!archive->OpenFile(name, &file) || !archive->GetFileSize(file, &size)) return;
    std::vector<uint8_t> buffer(std::min(size, kWholeReadCap));
    uint32_t got = 0;
    if (size <= kWholeReadCap) archive->ReadFile(file, buffer.data(), size, &got);
    // Pieces: a short read from the middle, one across the end, one past it.
    const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(buffer.size(), 300));
    for (uint32_t at : {size / 2, size - std::min(size, piece / 2), size + 1}) {
        archive->SeekFile(file, at);
        archive->ReadFile(file, buffer.data(), piece, &got);
        archive->ReadFile(file, buffer.data(), piece, &got);
    }
    archive->CloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitializeProcessLocks();
    // The index stays open: every record's volume is opened anew by each OpenFile.
    static CPackArchive* archive = [] {
        const std::vector<uint8_t> index =
            pack::EncodeIndexFile(pack::BuildUnpackedIndex(Entries()), 0x40000);
        auto* opened = new CPackArchive;
        if (!FuzzWriteTempFile("vol.cpk", index.data(), index.size()) ||
            !opened->OpenIndex((FuzzTempFolder() + "/vol").c_str()))
            __builtin_trap();
        return opened;
    }();
    if (!FuzzWriteTempFile("vol00000.pac", data, size)) return 0;
    for (const char* name : kNames)
        ReadRecord(archive, name);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    std::vector<uint8_t> text;
    for (int i = 0; text.size() < 700; ++i) {
        const std::string line = "line " + std::to_string(i) + ": the rain falls softly\r\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    std::vector<uint8_t> noise(300);
    uint32_t state = 7;
    for (auto& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    for (uint32_t blockSize : {64u, 256u, 0x20000u}) {
        std::vector<pack::Source> sources = {
            {"f0", text, pack::Coding::Huffman},
            {"f1", noise, pack::Coding::Raw},
            {"f2", std::vector<uint8_t>(200, 'z'), pack::Coding::Huffman},
            {"f3", std::vector<uint8_t>(text.begin(), text.begin() + 65), pack::Coding::Huffman},
        };
        pack::Options options;
        options.blockSize = blockSize;
        pack::Image image;
        std::string error;
        if (pack::BuildPack(sources, options, &image, &error) && image.volumes.size() == 1)
            seeds->push_back(image.volumes[0]);
    }
}

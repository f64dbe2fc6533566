// cuetabtool: writes the three cue tables of the system archive from a list of
// cue-sheet images and their cue names.
//   cuetabtool <list> <output folder>
// List lines ("#" starts a comment): <cue-sheet image file> <cue name>... (the file
// relative to the list's folder). A cue sheet's record in SeHashList.dat holds the
// MD5 digest of its image and the WavNameList.dat entry of its first cue, so that
// entry + cue id names each cue; SeHashIndex.dat lists the same entry numbers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceLayer/Md5.h"
#include "common/ByteWriter.h"
#include "common/ToolFiles.h"

namespace {

constexpr size_t kNameEntrySize = 64;

int Fail(const std::string& message) {
    std::fprintf(stderr, "cuetabtool: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: cuetabtool <list> <output folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path list = argv[1];
    const std::filesystem::path output = argv[2];
    std::ifstream in(list);
    if (!in) return Fail("cannot read " + list.string());
    ByteWriter index, hashes, names;
    uint32_t entries = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string file;
        if (!(words >> file)) continue;
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile((list.parent_path() / file).string(), &bytes))
            return Fail("cannot read " + (list.parent_path() / file).string());
        uint8_t digest[kMd5DigestSize];
        Md5Digest(bytes.data(), bytes.size(), digest);
        if (entries > 0xFFFF) return Fail("more than 65535 cue names");
        index.u16(static_cast<uint16_t>(entries));
        hashes.raw(digest, sizeof digest).u16(static_cast<uint16_t>(entries));
        for (std::string cue; words >> cue; ++entries) {
            if (cue.size() >= kNameEntrySize)
                return Fail(list.string() + ":" + std::to_string(number) + ": cue name too long");
            names.fixedString(cue, kNameEntrySize);
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(output, ec);
    std::string error;
    if (!WriteFileReplacing((output / "SeHashIndex.dat").string(), index.bytes(), &error) ||
        !WriteFileReplacing((output / "SeHashList.dat").string(), hashes.bytes(), &error) ||
        !WriteFileReplacing((output / "WavNameList.dat").string(), names.bytes(), &error))
        return Fail(error);
    return 0;
}

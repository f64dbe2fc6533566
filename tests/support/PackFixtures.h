// Test helpers for suites that read pack archives: a temporary folder and archives
// written into it with the pack writer (tools/pack). Suites using these link
// velmora_packwriter.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack/PackWriter.h"
#include "platform/base/ByteReader.h"

namespace testpack {

// A folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Text-like bytes: words from a small vocabulary, deterministic for a seed.
inline std::vector<uint8_t> TextLike(size_t size, uint32_t seed = 1) {
    static const char* const kWords[] = {"the ", "cherry ",  "blossom ", "falls ", "softly, ",
                                         "and ", "she ",     "smiled ",  "at ",    "him. ",
                                         "\r\n", "quietly ", "night ",   "rain ",  "bell ",
                                         "<br>", "100 ",     "\"Yes.\" "};
    std::vector<uint8_t> out;
    out.reserve(size);
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        const char* word = kWords[(state >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
        for (const char* p = word; *p && out.size() < size; ++p)
            out.push_back(static_cast<uint8_t>(*p));
    }
    return out;
}

// A small deterministic random source for damage runs.
struct XorShift {
    uint32_t state;
    uint32_t operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Noise: bytes that do not compress.
inline std::vector<uint8_t> Noise(size_t size, uint32_t seed = 7) {
    std::vector<uint8_t> out(size);
    uint32_t state = seed;
    for (auto& byte : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// A UTF-8 path in code page 932, as the game's reader takes it; empty when it does
// not convert.
inline std::string ToCp932(const std::string& utf8) {
    std::string out;
    return pack::HostNameToCp932(utf8, &out) ? out : std::string();
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Builds and writes an archive at base; fails the test on a writer error.
inline pack::Image WritePack(const std::string& base, const std::vector<pack::Source>& sources,
                             const pack::Options& options = {}) {
    pack::Image image;
    std::string error;
    EXPECT_TRUE(pack::BuildPack(sources, options, &image, &error)) << error;
    EXPECT_TRUE(pack::WritePack(base, image, &error)) << error;
    return image;
}

inline uint32_t GetU32(const std::vector<uint8_t>& data, size_t at) {
    return ByteReader(data.data(), data.size()).u32At(at);
}

inline void PutU32(std::vector<uint8_t>* data, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        (*data)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace testpack

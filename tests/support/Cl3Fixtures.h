// Test helpers for suites that upload CL3 containers: containers written with the
// container writer (tools/cl3) and small embedded files of each kind that the
// upload recognises by its magic. Suites using these link velmora_cl3writer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cl3/Cl3Writer.h"

namespace testcl3 {

// size bytes beginning with the magic, the rest zero.
inline std::vector<uint8_t> Magic(const char* magic, size_t size) {
    std::vector<uint8_t> data(size, 0);
    std::memcpy(data.data(), magic, std::min(size, std::strlen(magic)));
    return data;
}
inline std::vector<uint8_t> Texture() {
    return Magic("TID", 64);
}
inline std::vector<uint8_t> Script(size_t size = 256) {
    return Magic("STCM2", size);
}

inline cl3::File File(const std::string& name, std::vector<uint8_t> data,
                      std::vector<cl3::Link> links = {}) {
    return cl3::File{name, std::move(data), std::move(links)};
}

inline std::vector<uint8_t> Build(const std::vector<cl3::File>& files, uint32_t version = 3,
                                  bool big = false) {
    cl3::Container container;
    container.version = version;
    container.bigEndian = big;
    container.files = files;
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(cl3::BuildContainer(container, &image, &error)) << error;
    return image;
}

inline uint32_t Word(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace testcl3

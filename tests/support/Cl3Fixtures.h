// Test helpers for suites that upload CL3 containers: containers written with the
// container writer (tools/cl3), scripts and frame animations written with their own
// writers (tools/stcm2, tools/lrd), and small embedded files of the other kinds that
// the upload recognises by their magic. Suites using these link velmora_cl3writer,
// velmora_stcm2writer and velmora_lrdwriter.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cl3/Cl3Writer.h"
#include "lrd/LrdWriter.h"
#include "stcm2/Stcm2Writer.h"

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
// A compiled script whose export "main" ends its thread at once, with `links` zeroed
// collection-link entries (-1: no link table) and `padding` bytes of data, which
// tell two scripts apart by their size.
inline std::vector<uint8_t> Script(int64_t links = -1, size_t padding = 0) {
    stcm2::Program program;
    program.linkCount = links;
    program.Export("main");
    program.Action(0, {});
    if (padding != 0) program.Bytes("padding", std::vector<uint8_t>(padding, 0xA5));
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(program.Build(&image, &error)) << error;
    return image;
}

// A frame animation with one animation and one resource record per name given.
inline std::vector<uint8_t> Lumenreel(const std::vector<std::string>& resources = {}) {
    lrd::File file;
    file.animations.push_back({"root", 3, 0, 0, 0, {}});
    for (const std::string& name : resources)
        file.resources.push_back({name, name + ".tid", 1, 0});
    return lrd::Build(file);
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

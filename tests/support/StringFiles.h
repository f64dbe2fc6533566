// String-list files for the suites: a table in the list writer's text form built into
// a file, and a file handed to a list in a terminated resource-heap buffer of one
// byte more.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Game/screens/data/StringList.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "smsg/SmsgWriter.h"

namespace teststrings {

inline std::vector<uint8_t> BuildFile(const std::string& table,
                                      smsg::Encoding encoding = smsg::Encoding::Utf8) {
    smsg::Table parsed;
    std::string error;
    std::vector<uint8_t> file;
    EXPECT_TRUE(smsg::ParseTable(table, &parsed, &error)) << error;
    EXPECT_TRUE(smsg::BuildFile(parsed, encoding, &file, &error)) << error;
    return file;
}

// The buffer is named `name` in the resource heap; false when it can't be had or the
// list refuses the file.
inline bool TakeFile(uint32_t list, const std::vector<uint8_t>& file, const char* name) {
    auto* buffer = static_cast<char*>(MemoryAreas::AllocResourceLow(file.size() + 1, name));
    if (buffer == nullptr) return false;
    if (!file.empty()) std::memcpy(buffer, file.data(), file.size());
    buffer[file.size()] = '\0';
    return strListTakeFile(list, buffer, file.size());
}

inline bool TakeTable(uint32_t list, const std::string& table, const char* name) {
    return TakeFile(list, BuildFile(table), name);
}

}  // namespace teststrings

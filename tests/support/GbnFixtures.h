// Test helper for suites that read ".gbin" tables: a table file from a text
// description, written with the table writer (tools/gbn). Suites using it link
// velmora_gbnwriter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbn/GbnWriter.h"

namespace testgbn {

// The file of the description; big asks for a big-endian file whatever the
// description says.
inline std::vector<uint8_t> Table(const std::string& description, bool big = false) {
    gbn::Table table;
    std::string error;
    EXPECT_TRUE(gbn::ParseDescription(description, &table, &error)) << error;
    table.bigEndian = table.bigEndian || big;
    std::vector<uint8_t> file;
    EXPECT_TRUE(gbn::BuildTable(table, &file, &error)) << error;
    return file;
}

}  // namespace testgbn

// Writer of ".gbin" tables from a small text description, and the dump that
// prints one back in the same words: the fixture maker for tests that read tables,
// and the demo's table builder.
//
// Description, one statement a line ("#" starts a comment):
//   record <bytes>            the record size (stride)
//   order L|B                 byte order of the file; L (little-endian) by default
//   element <1|2|4|8>         the element size of types elem, elem4 and text; 4 by default
//   field <type> <offset>     a field: u8, u16, u32, u64, u32b, elem, elem4, text, or a
//                             type number; in the order the rows give their values
//   row <value>...            one record: one value a field; numbers (decimal, 0x hex,
//                             negative ones in two's complement), "text" in double
//                             quotes (\" \\ \n \t escapes), or - for no text
// Records come first, then the field table, the string pool and the footer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gbn {

struct Field {
    uint16_t type;
    uint16_t offset;
};

struct Value {
    bool isText = false;
    bool none = false;  // a text field without text
    uint64_t number = 0;
    std::string text;
};

struct Table {
    uint32_t recordSize = 0;
    uint32_t elementSize = 4;
    bool bigEndian = false;
    std::vector<Field> fields;
    std::vector<std::vector<Value>> rows;  // one value a field, in field order
};

// The name of a field type in descriptions ("u16", "text"...), or its number.
std::string TypeName(uint16_t type);

bool ParseDescription(std::string_view text, Table* table, std::string* error);
// The file of a table; false with a reason when a value does not fit its field, a
// field does not fit the record, or a row has the wrong number of values.
bool BuildTable(const Table& table, std::vector<uint8_t>* file, std::string* error);
// Footer, fields and every record of a file, the records as "row" lines of a
// description; false when the reader refuses the file.
bool DumpTable(const std::vector<uint8_t>& file, std::string* text, std::string* error);

}  // namespace gbn

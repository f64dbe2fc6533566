// Writer of ".smsg" string lists from a UTF-8 text table, and the dump that prints
// one back in the same form: the fixture maker for tests that read string lists,
// and the demo's list builder.
//
// A ".smsg" file, all words unsigned 32-bit big-endian: eight header words (word 2
// the entry count, word 5 the base offset of the string area, the others 0 here),
// then count entries of three words (the offsets from the base of the entry's
// string in column 0 Japanese, 1 Chinese and 2 English), then the zero-terminated
// strings. Identical strings share one offset.
//
// Table, one entry a line ("#" at the start of a line is a comment):
//   <index> "<Japanese>" "<Chinese>" "<English>"
// texts in double quotes with \" \\ \n \t escapes. Indexes need not be in order;
// an index that no line names holds three empty strings, and the count is the
// largest index plus 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace smsg {

constexpr uint32_t kHeaderWords = 8;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kCountWord = 2;
constexpr uint32_t kBaseWord = 5;
constexpr uint32_t kColumns = 3;

// How the texts are stored: code page 932 (the game's own text), or UTF-8 as the
// table gives them (what the editions with UTF-8 fonts read).
enum class Encoding { Cp932, Utf8 };

using Entry = std::array<std::string, kColumns>;

struct Table {
    std::vector<Entry> entries;  // by index
};

bool ParseTable(std::string_view text, Table* table, std::string* error);
// The file of a table; false with a reason when a text cannot be stored in the
// encoding or the file would not fit 32-bit offsets.
bool BuildFile(const Table& table, Encoding encoding, std::vector<uint8_t>* file,
               std::string* error);

// A file read back: its header words and each entry's three stored strings.
struct File {
    uint32_t header[kHeaderWords] = {};
    std::vector<Entry> entries;
};
// False with a reason when the header, the entry table or an offset does not fit
// the file, or a string has no terminator inside it.
bool ReadFile(const std::vector<uint8_t>& file, File* out, std::string* error);
// The file as a table (texts turned to UTF-8: valid UTF-8 is kept, anything else
// is read as code page 932), with the header words as a comment first.
bool DumpFile(const std::vector<uint8_t>& file, std::string* text, std::string* error);

}  // namespace smsg

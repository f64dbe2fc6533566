/*
 * Turns a line-based text description into a binary table and prints such a table back as text.
 * ParseDescription splits each line into words and fills a Table, checking what a single line can
 * show; BuildTable then checks fields and rows against each other and lays out records, field
 * table, string pool and footer. DumpTable goes the other way: it opens a copy of the file with
 * GbnOpen and prints statements in the form ParseDescription reads. Failures are returned as false
 * with a reason, and the error pointer may be null.
 */
#include "gbn/GbnWriter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "SystemLayer/highend/loader/GbnTable.h"
#include "common/ByteWriter.h"

namespace gbn {
namespace {

struct TypeNameEntry {
    const char* name;
    uint16_t type;
};
constexpr TypeNameEntry kTypeNames[] = {
    {"elem", kGbnFieldElement}, {"u8", kGbnFieldBytes},    {"u16", kGbnField16},
    {"u32", kGbnField32},       {"elem4", kGbnFieldElement4}, {"text", kGbnFieldString},
    {"u64", kGbnField64},       {"u32b", kGbnField32b},
};

bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Splits a line into words; a double-quoted word keeps its spaces and escapes.
bool SplitWords(std::string_view line, std::vector<Value>* words, std::string* error) {
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        if (line[at] == '#') break;
        Value word;
        if (line[at] == '"') {
            word.isText = true;
            for (++at;; ++at) {
                if (at >= line.size()) return Fail(error, "unterminated text");
                char c = line[at];
                if (c == '"') break;
                if (c == '\\') {
                    if (++at >= line.size()) return Fail(error, "unterminated text");
                    c = line[at] == 'n' ? '\n' : line[at] == 't' ? '\t' : line[at];
                }
                word.text.push_back(c);
            }
            ++at;
        } else {
            const size_t end = line.find_first_of(" \t", at);
            word.text = std::string(line.substr(at, end == std::string_view::npos ? end : end - at));
            at = end == std::string_view::npos ? line.size() : end;
        }
        words->push_back(std::move(word));
    }
    return true;
}

// The whole word has to be consumed, so "12x" and a lone "-" are refused. Base 0 lets the prefix
// choose: 0x10 is 16 and 010 is 8. A negative number is stored as its 64-bit two's complement, so
// -1 becomes 0xFFFFFFFFFFFFFFFF.
bool ParseNumber(const std::string& word, uint64_t* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    if (word[0] == '-') {
        const long long number = std::strtoll(word.c_str(), &end, 0);
        *value = static_cast<uint64_t>(number);
    } else {
        *value = std::strtoull(word.c_str(), &end, 0);
    }
    return end != nullptr && *end == '\0';
}

bool ParseType(const std::string& word, uint16_t* type) {
    for (const TypeNameEntry& entry : kTypeNames)
        if (word == entry.name) {
            *type = entry.type;
            return true;
        }
    uint64_t number = 0;
    if (!ParseNumber(word, &number) || number > 0xFFFF) return false;
    *type = static_cast<uint16_t>(number);
    return true;
}

// A number fits width bytes as unsigned or as a negative two's-complement value.
bool FitsWidth(uint64_t value, uint32_t width) {
    // Shifting a 64-bit value by 64 would be undefined, so full-width fields leave here.
    if (width >= 8) return true;
    const uint64_t limit = uint64_t{1} << (8 * width);
    // For width 1 the limit is 256: 255 passes the first test, -128 inverts to 127 and passes the
    // second, and -129 inverts to 128 and fails.
    return value < limit || ~value < limit / 2;
}

void PutWidth(std::vector<uint8_t>* out, size_t at, uint64_t value, uint32_t width, bool big) {
    for (uint32_t i = 0; i < width; ++i) {
        // For width 4 the shifts are 24, 16, 8, 0 when big and 0, 8, 16, 24 otherwise. Bytes above
        // the width are dropped, so BuildTable calls FitsWidth first.
        const uint32_t shift = 8 * (big ? width - 1 - i : i);
        (*out)[at + i] = static_cast<uint8_t>(value >> shift);
    }
}

uint64_t GetWidth(const uint8_t* at, uint32_t width) {
    uint64_t value = 0;
    // Walks down from the highest address, so the bytes 34 12 give 0x12 and then 0x1234.
    for (uint32_t i = width; i-- > 0;) value = value << 8 | at[i];
    return value;
}

std::string Quote(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // Adds just the backslash; the character itself follows in the last branch below.
        // SplitWords undoes these escapes.
        if (*p == '"' || *p == '\\') out += '\\';
        if (*p == '\n') {
            out += "\\n";
        } else if (*p == '\t') {
            out += "\\t";
        } else {
            out += *p;
        }
    }
    return out + "\"";
}

// The string pool: each distinct text once, with its offset.
class StringPool {
public:
    // The offset is the pool's size before the text goes in, so the first text gets 0 and later
    // ones leave it in place. A repeated text gets the offset of its first copy.
    uint32_t Add(const std::string& text) {
        const auto found = offsets_.find(text);
        if (found != offsets_.end()) return found->second;
        const uint32_t offset = static_cast<uint32_t>(bytes_.size());
        bytes_.cString(text);
        offsets_.emplace(text, offset);
        return offset;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_.bytes(); }

private:
    ByteWriter bytes_;
    std::map<std::string, uint32_t> offsets_;
};

void Word(ByteWriter& out, uint32_t value, bool big) {
    if (big) {
        out.u32be(value);
    } else {
        out.u32(value);
    }
}

}  // namespace

std::string TypeName(uint16_t type) {
    for (const TypeNameEntry& entry : kTypeNames)
        if (entry.type == type) return entry.name;
    return std::to_string(type);
}

// A later record, order or element line replaces an earlier one, while field and row lines add up.
// Rows may come before fields, since their number of values is compared only in BuildTable. On
// failure *table keeps what the lines before the bad one set.
bool ParseDescription(std::string_view text, Table* table, std::string* error) {
    *table = Table{};
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<Value> words;
        std::string why;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!SplitWords(line, &words, &why)) return Fail(error, where + why);
        if (words.empty()) continue;
        const std::string& keyword = words[0].text;
        uint64_t value = 0;
        // A record, order or element line with a bad argument matches no branch and ends in the
        // general error at the bottom. "record -1" is such a case, as it parses to a value above
        // UINT32_MAX.
        if (keyword == "record" && words.size() == 2 && ParseNumber(words[1].text, &value) &&
            value <= UINT32_MAX) {
            table->recordSize = static_cast<uint32_t>(value);
        } else if (keyword == "order" && words.size() == 2 &&
                   (words[1].text == "L" || words[1].text == "B")) {
            table->bigEndian = words[1].text == "B";
        } else if (keyword == "element" && words.size() == 2 && ParseNumber(words[1].text, &value) &&
                   (value == 1 || value == 2 || value == 4 || value == 8)) {
            table->elementSize = static_cast<uint32_t>(value);
        } else if (keyword == "field" && words.size() == 3) {
            Field field = {};
            if (!ParseType(words[1].text, &field.type)) return Fail(error, where + "bad field type");
            if (!ParseNumber(words[2].text, &value) || value > 0xFFFF)
                return Fail(error, where + "bad field offset");
            field.offset = static_cast<uint16_t>(value);
            table->fields.push_back(field);
        } else if (keyword == "row" && !words[0].isText) {
            std::vector<Value> row;
            for (size_t i = 1; i < words.size(); ++i) {
                Value cell = words[i];
                // Only a bare dash means no text; a quoted one is a one-character text. The cell
                // is marked as text too, so that BuildTable's type check accepts it in a text
                // field.
                if (!cell.isText && cell.text == "-") {
                    cell = Value{};
                    cell.isText = true;
                    cell.none = true;
                } else if (!cell.isText) {
                    if (!ParseNumber(cell.text, &cell.number))
                        return Fail(error, where + "bad number " + cell.text);
                    cell.text.clear();
                }
                row.push_back(std::move(cell));
            }
            table->rows.push_back(std::move(row));
        } else {
            return Fail(error, where + "cannot read \"" + line + "\"");
        }
    }
    return true;
}

bool BuildTable(const Table& table, std::vector<uint8_t>* file, std::string* error) {
    const uint32_t element = table.elementSize;
    if (element != 1 && element != 2 && element != 4 && element != 8)
        return Fail(error, "element size must be 1, 2, 4 or 8");
    bool strings = false;
    for (const Field& field : table.fields) {
        strings = strings || field.type == kGbnFieldString;
        if (field.type == kGbnFieldString && element != 4)
            return Fail(error, "text fields need element size 4");
        if (uint64_t{field.offset} + GbnFieldWidth(field.type, element) > table.recordSize)
            return Fail(error, "field at " + std::to_string(field.offset) + " does not fit the record");
    }
    const uint64_t recordBytes = uint64_t{table.recordSize} * table.rows.size();
    // With both factors within 32 bits the 64-bit product cannot wrap; a larger row count could
    // wrap it, so the count is tested on its own.
    if (table.rows.size() > UINT32_MAX || recordBytes > UINT32_MAX)
        return Fail(error, "too many records");

    // Starts zeroed, so bytes that no field covers are written as 0.
    std::vector<uint8_t> records(static_cast<size_t>(recordBytes), 0);
    StringPool pool;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<Value>& row = table.rows[r];
        const std::string where = "row " + std::to_string(r + 1) + ": ";
        if (row.size() != table.fields.size())
            return Fail(error, where + "needs one value a field");
        for (size_t f = 0; f < row.size(); ++f) {
            const Field& field = table.fields[f];
            const uint32_t width = GbnFieldWidth(field.type, element);
            const bool text = field.type == kGbnFieldString;
            if (row[f].isText != text) return Fail(error, where + "value " + std::to_string(f + 1) +
                                                              (text ? " must be text" : " must be a number"));
            // A text cell stores its pool offset in place of a number; a cell without text stores
            // kGbnNoString and adds nothing to the pool.
            const uint64_t value =
                text ? (row[f].none ? kGbnNoString : pool.Add(row[f].text)) : row[f].number;
            if (!FitsWidth(value, width))
                return Fail(error, where + "value " + std::to_string(f + 1) + " does not fit its field");
            // Bytes fields are never converted, so they keep their order.
            const bool big = table.bigEndian && field.type != kGbnFieldBytes;
            PutWidth(&records, r * table.recordSize + field.offset, value, width, big);
        }
    }

    const bool big = table.bigEndian;
    ByteWriter out;
    // Records start at offset 0, which is why the footer's first record word is 0. Ten record
    // bytes would put the field table at 12.
    out.raw(records).align(4);
    const uint32_t fieldTable = static_cast<uint32_t>(out.size());
    for (const Field& field : table.fields) {
        if (big) {
            out.u16be(field.type).u16be(field.offset);
        } else {
            out.u16(field.type).u16(field.offset);
        }
    }
    const uint32_t stringPool = static_cast<uint32_t>(out.size());
    out.raw(pool.bytes()).align(4);
    // The buffer has only grown, so passing this test also proves that the two 32-bit casts above
    // lost nothing.
    if (out.size() > UINT32_MAX - kGbnFooterSize) return Fail(error, "table too large");

    // DumpTable looks for the footer at the end of the file, so it has to be written last and in
    // this order: 8 bytes up to the state bytes, ten 32-bit words, then 16 filler bytes, 64 in
    // all. The order letter is a single byte, readable before the byte order is known.
    out.raw("GBN", 3).u8(big ? 'B' : 'L');
    if (big) {
        out.u16be(0);
    } else {
        out.u16(0);
    }
    out.u8(0).u8(0);  // state, written by the reader; one byte not read
    Word(out, 0, big);
    Word(out, element, big);
    Word(out, strings ? uint32_t{kGbnFlagStrings} : 0u, big);
    Word(out, 0, big);  // first record
    Word(out, static_cast<uint32_t>(table.rows.size()), big);
    Word(out, table.recordSize, big);
    Word(out, static_cast<uint32_t>(table.fields.size()), big);
    Word(out, fieldTable, big);
    Word(out, 0, big);
    Word(out, stringPool, big);
    out.fill(16);
    *file = out.take();
    return true;
}

bool DumpTable(const std::vector<uint8_t>& file, std::string* text, std::string* error) {
    std::vector<uint8_t> image = file;
    // Read before GbnOpen gets the writable image. The size test keeps the subtraction from
    // wrapping on a short file.
    const uint8_t storedOrder = image.size() >= kGbnFooterSize
                                    ? image[image.size() - kGbnFooterSize + kGbnFooterByteOrder]
                                    : 0;
    GbnFooter footer = {};
    if (GbnOpen(image.data(), image.size(), &footer) != kGbnOk)
        return Fail(error, "not a table, or a damaged one");
    std::ostringstream out;
    char line[256];
    // The leading # makes ParseDescription skip this line, so it can carry offsets that have no
    // statement.
    std::snprintf(line, sizeof line,
                  "# footer: order %c, element %u, flags %u, first record %u, %u records of %u "
                  "bytes, %u fields at %u, pool at %u\n",
                  storedOrder == 'B' ? 'B' : 'L', footer.elementSize, footer.flags,
                  footer.firstRecord, footer.recordCount, footer.recordSize, footer.fieldCount,
                  footer.fieldTable, footer.stringPool);
    out << line << "record " << footer.recordSize << "\n";
    if (storedOrder == 'B') out << "order B\n";
    // Left out for 4, the value a Table starts with.
    if (footer.elementSize != 4) out << "element " << footer.elementSize << "\n";
    std::vector<Field> fields(footer.fieldCount);
    for (uint32_t i = 0; i < footer.fieldCount; ++i) {
        const uint8_t* entry = image.data() + footer.fieldTable + i * kGbnFieldEntrySize;
        // GetWidth takes the low byte first, so this and the record reads below rely on the image
        // being little-endian after GbnOpen, even for a file stored as B.
        fields[i] = {static_cast<uint16_t>(GetWidth(entry, 2)),
                     static_cast<uint16_t>(GetWidth(entry + 2, 2))};
        out << "field " << TypeName(fields[i].type) << " " << fields[i].offset << "\n";
    }
    for (uint32_t r = 0; r < footer.recordCount; ++r) {
        const uint8_t* record = image.data() + footer.firstRecord + uint64_t{r} * footer.recordSize;
        out << "row";
        for (const Field& field : fields) {
            if (field.type == kGbnFieldString) {
                const char* value = GbnFieldText(image.data(), image.size(), r, field.offset);
                out << " " << (value == nullptr ? std::string("-") : Quote(value));
            } else {
                // Numbers come out unsigned: -1 packed into a one-byte field prints as 255, which
                // FitsWidth accepts and which packs to the same byte.
                out << " " << GetWidth(record + field.offset, GbnFieldWidth(field.type, footer.elementSize));
            }
        }
        out << "\n";
    }
    *text = out.str();
    return true;
}

}  // namespace gbn

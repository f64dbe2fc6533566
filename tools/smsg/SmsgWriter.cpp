/*
 * Turns a text table of quoted strings into a big-endian string list and reads such a list back.
 * ParseTable fills a Table that BuildFile lays out as bytes; in the other direction DumpFile calls
 * ReadFile and prints the entries in the table's form. Both directions rest on the same layout
 * constants and escapes: ReadQuoted undoes exactly the four that Quote writes. Failures are
 * answered with false and a reason in *error, and BuildFile and DumpFile set their result only at
 * the very end.
 */
#include "smsg/SmsgWriter.h"

#include <cstring>
#include <map>

#include "common/ByteWriter.h"
#include "common/StrictConvert.h"
#include "platform/base/ByteReader.h"

namespace smsg {

namespace {

// Tests by trying a strict conversion and throwing the result away; only its success counts.
bool IsUtf8(std::string_view text) {
    std::string ignored;
    return ConvertStrict("UTF-32LE", "UTF-8", text, &ignored);
}

// A quoted text at *at of the line, escapes resolved; false when it is not one.
bool ReadQuoted(std::string_view line, size_t* at, std::string* text) {
    while (*at < line.size() && (line[*at] == ' ' || line[*at] == '\t')) ++*at;
    // *at moves past the text only when the closing quote is found, so the next call goes on right
    // behind it.
    if (*at >= line.size() || line[*at] != '"') return false;
    text->clear();
    for (size_t i = *at + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the text is refused.
            if (++i >= line.size()) return false;
            switch (line[i]) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case '"': c = '"'; break;
                case '\\': c = '\\'; break;
                // An unknown escape is an error, so a mistyped "\x" does not slip into the strings
                // as plain text.
                default: return false;
            }
        }
        *text += c;
    }
    // The line ended before the closing quote; a text cannot run over several lines.
    return false;
}

// Escaping the newline keeps each dumped entry on one line, which ParseTable needs to read it
// back.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::string LineError(int number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

// The table is emptied first, and after an error it keeps the entries read up to that line.
bool ParseTable(std::string_view text, Table* table, std::string* error) {
    table->entries.clear();
    // Kept apart from the entries because an index may be named with three empty texts, which
    // looks the same as one never named.
    std::vector<bool> named;
    int number = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Lines ending in CR LF read the same as lines ending in LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string_view::npos || line[at] == '#') {
            if (end == text.size()) break;
            continue;
        }
        size_t digits = at;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // At most nine digits are taken, so the largest index is 999999999: it fits 32 bits and
        // stoul cannot throw.
        if (digits == at || digits - at > 9) {
            *error = LineError(number, "an entry starts with its index");
            return false;
        }
        const auto index = static_cast<uint32_t>(std::stoul(std::string(line.substr(at, digits - at))));
        at = digits;
        Entry entry;
        // The columns share the position at, so each text is looked for right after the one before
        // it.
        for (std::string& column : entry) {
            if (!ReadQuoted(line, &at, &column)) {
                *error = LineError(number, "an entry needs three quoted texts");
                return false;
            }
        }
        // A comment is not allowed here either: "#" counts only as the first character of a line
        // that is not blank.
        if (line.find_first_not_of(" \t", at) != std::string_view::npos) {
            *error = LineError(number, "text after the third column");
            return false;
        }
        // Indexes may come in any order. Index 7 in an empty table makes eight entries, and 0 to 6
        // stay empty and unnamed until a later line gives them.
        if (index >= table->entries.size()) {
            table->entries.resize(index + 1);
            named.resize(index + 1);
        }
        if (named[index]) {
            *error = LineError(number, "index " + std::to_string(index) + " given twice");
            return false;
        }
        named[index] = true;
        table->entries[index] = std::move(entry);
        if (end == text.size()) break;
    }
    return true;
}

bool BuildFile(const Table& table, Encoding encoding, std::vector<uint8_t>* file,
               std::string* error) {
    // Both sums are kept in 64 bits so that they cannot wrap before the size check. Two entries
    // give a base of 32 + 2 * 12 = 56.
    const uint64_t count = table.entries.size();
    const uint64_t base = kHeaderSize + count * kEntrySize;
    std::string pool;
    // Maps the stored bytes of a text to its offset in the pool, so sharing is decided after the
    // conversion.
    std::map<std::string, uint32_t> placed;
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < table.entries.size(); ++i) {
        for (uint32_t column = 0; column < kColumns; ++column) {
            std::string stored = table.entries[i][column];
            if (encoding == Encoding::Cp932 &&
                !ConvertStrict("CP932", "UTF-8", table.entries[i][column], &stored)) {
                *error = "entry " + std::to_string(i) + " column " + std::to_string(column) +
                         ": the text has a character code page 932 cannot hold";
                return false;
            }
            // The strings end at their first zero byte, so a zero inside would cut the text short
            // for a reader.
            if (stored.find('\0') != std::string::npos) {
                *error = "entry " + std::to_string(i) + ": a text cannot hold a zero byte";
                return false;
            }
            // emplace keeps the old offset when the text is already placed. The texts "A", "" and
            // "A" get the offsets 0, 2 and 0, and the pool grows only for the first two.
            auto [it, fresh] = placed.emplace(stored, static_cast<uint32_t>(pool.size()));
            if (fresh) pool.append(stored).push_back('\0');
            offsets.push_back(it->second);
        }
    }
    // The pool only grows, so this one check at the end also covers each offset cast to 32 bits
    // above.
    if (base + pool.size() > UINT32_MAX) {
        *error = "the list does not fit 32-bit offsets";
        return false;
    }
    ByteWriter out;
    for (uint32_t word = 0; word < kHeaderWords; ++word) {
        const uint64_t value = word == kCountWord ? count : word == kBaseWord ? base : 0;
        out.u32be(static_cast<uint32_t>(value));
    }
    // The offsets were collected entry by entry and column by column, which is already their order
    // in the file.
    for (const uint32_t offset : offsets)
        out.u32be(offset);
    out.raw(pool.data(), pool.size());
    *file = out.take();
    return true;
}

bool ReadFile(const std::vector<uint8_t>& bytes, File* out, std::string* error) {
    ByteReader file(bytes.data(), bytes.size());
    for (uint32_t& word : out->header)
        word = file.u32be();
    // The reader remembers a failure, so one question after all eight words is enough.
    if (file.failed()) {
        *error = "shorter than its header";
        return false;
    }
    const uint32_t count = out->header[kCountWord];
    const uint64_t base = out->header[kBaseWord];
    ByteReader entries = file.table(kHeaderSize, count, kEntrySize);
    if (entries.failed()) {
        *error = "the entry table (" + std::to_string(count) + " entries) does not fit the file";
        return false;
    }
    // Allocated only after the table is known to fit, so a wrong count cannot ask for more entries
    // than the file has room for.
    out->entries.assign(count, Entry{});
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t column = 0; column < kColumns; ++column) {
            // A new reader over the whole file for each string leaves the position in the entry
            // table alone.
            ByteReader at = file.sub(0, bytes.size());
            // base is 64 bits wide, so adding a 32-bit offset cannot wrap around to a place inside
            // the file.
            if (!at.at(base + entries.u32be())) {
                *error = "entry " + std::to_string(i) + ": its string lies outside the file";
                return false;
            }
            const std::string_view text = at.cString();
            if (at.failed()) {
                *error = "entry " + std::to_string(i) + ": its string has no terminator";
                return false;
            }
            out->entries[i][column] = std::string(text);
        }
    }
    return true;
}

bool DumpFile(const std::vector<uint8_t>& bytes, std::string* text, std::string* error) {
    File file;
    if (!ReadFile(bytes, &file, error)) return false;
    // The leading "#" makes ParseTable skip this line, so packing a dump computes the header anew.
    std::string out = "# header";
    for (const uint32_t word : file.header)
        out += " " + std::to_string(word);
    out += "\n";
    for (size_t i = 0; i < file.entries.size(); ++i) {
        // An entry with no text at all is what the table leaves out; the last one
        // stays, so the count reads back.
        const Entry& entry = file.entries[i];
        const bool blank = entry[0].empty() && entry[1].empty() && entry[2].empty();
        if (blank && i + 1 < file.entries.size()) continue;
        out += std::to_string(i);
        for (const std::string& stored : file.entries[i]) {
            std::string shown = stored;
            // A string that is neither valid UTF-8 nor code page 932 is printed with its bytes as
            // they are.
            if (!IsUtf8(stored) && !ConvertStrict("UTF-8", "CP932", stored, &shown))
                shown = stored;
            out += " " + Quote(shown);
        }
        out += "\n";
    }
    *text = std::move(out);
    return true;
}

}  // namespace smsg

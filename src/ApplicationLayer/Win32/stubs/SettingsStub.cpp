/*
 * Keeps settings in a map from section and key to text, with nothing read from or written to disk.
 * Reads and writes fold both names to upper case first, so "Video" and "VIDEO" reach the same
 * entry. Tests fill the map directly or through IniWriteString, and only the latter raises the
 * write count. The path arguments are ignored, so all callers share one table.
 */
#include "ApplicationLayer/Win32/stubs/SettingsStub.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

// Folds only the ASCII letters a to z; other characters must match exactly. Null gives an empty
// string.
std::u16string Folded(const char16_t* text) {
    std::u16string out;
    for (; text && *text; ++text) {
        char16_t c = *text;
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
        out += c;
    }
    return out;
}

std::map<std::pair<std::u16string, std::u16string>, std::u16string> gValues;
int gWrites = 0;

// Returns a pointer into the map, valid until the table is cleared; a later write to the same key
// changes the text it points to. Null means that the entry is not stored or a name is null.
const std::u16string* Find(const char16_t* section, const char16_t* key) {
    if (!section || !key) return nullptr;
    auto found = gValues.find({Folded(section), Folded(key)});
    return found == gValues.end() ? nullptr : &found->second;
}

}  // namespace

void IniGetFilePath(char16_t* path) {
    const char16_t name[] = u"VelmoraMiro.ini";
    // The count takes in the terminator, so the path arrives terminated.
    for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
        path[i] = name[i];
}

// Decimal, or hexadecimal after "0x"; anything after the number gives the default.
int32_t IniReadInt(const char16_t* section, const char16_t* key, int32_t defaultValue,
                   const char16_t*) {
    const std::u16string* value = Find(section, key);
    if (!value || value->empty()) return defaultValue;
    std::string narrow;
    for (char16_t c : *value) {
        // The text is narrowed to bytes for strtoll, so a character outside ASCII cannot belong to
        // a number and gives the default.
        if (c > 0x7F) return defaultValue;
        narrow += static_cast<char>(c);
    }
    // At least one character must follow the prefix. A bare "0x" is therefore read as decimal,
    // stops at the x and gives the default.
    const bool hex =
        narrow.size() > 2 && narrow[0] == '0' && (narrow[1] == 'x' || narrow[1] == 'X');
    char* end = nullptr;
    errno = 0;
    // The prefix is skipped by hand: "0x1F" is parsed as "1F" in base 16 and gives 31. Decimal
    // "12" gives 12, while "12px" stops at the p and is turned down below.
    const long long parsed = std::strtoll(narrow.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // The 64-bit result is checked against the int32_t range before the cast. For example,
    // "0x80000000" is 2147483648, one above the maximum, and gives the default instead of a
    // negative number.
    if (*end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        return defaultValue;
    }
    return static_cast<int32_t>(parsed);
}

uint32_t IniReadString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                       char16_t* buffer, uint32_t bufferSize, const char16_t*) {
    if (!buffer || bufferSize == 0) return 0;
    const std::u16string* stored = Find(section, key);
    // A stored empty string is returned as empty; the default is used only when there is no entry.
    // IniReadInt differs: it takes its default for an empty value too.
    const std::u16string value =
        stored ? *stored : std::u16string(defaultValue ? defaultValue : u"");
    // One unit is reserved for the terminator: "hello" in a buffer of 4 becomes "hel" and returns
    // 3. The check for size 0 above keeps the subtraction from wrapping.
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(value.size(), bufferSize - 1));
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = value[i];
    buffer[length] = 0;
    return length;
}

bool IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                    const char16_t*) {
    // A null value is refused and does not delete the entry; a refused call leaves the write count
    // alone.
    if (!section || !key || !value) return false;
    gValues[{Folded(section), Folded(key)}] = value;
    ++gWrites;
    return true;
}

void SettingsStubClear() {
    gValues.clear();
    gWrites = 0;
}

void SettingsStubSet(const std::u16string& section, const std::u16string& key,
                     const std::u16string& value) {
    // Bypasses the write counter, so a test's own set-up does not show up in
    // SettingsStubWriteCount.
    gValues[{Folded(section.c_str()), Folded(key.c_str())}] = value;
}

bool SettingsStubGet(const std::u16string& section, const std::u16string& key,
                     std::u16string& value) {
    const std::u16string* stored = Find(section.c_str(), key.c_str());
    if (!stored) return false;
    // The output is touched only when the entry exists, so the caller's earlier value survives a
    // false result.
    value = *stored;
    return true;
}

int SettingsStubWriteCount() {
    return gWrites;
}

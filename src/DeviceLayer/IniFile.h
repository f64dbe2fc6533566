// The settings file "VelmoraMiro.ini" in cloud storage. Every call reads and parses
// the whole file; every write stores the whole file again. Section and key names
// compare without regard to case. Before the storefront runs, every read gives
// its default and every write fails.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char16_t kIniFileName[] = u"VelmoraMiro.ini";
// The buffer size callers of IniGetFilePath give, in UTF-16 units.
inline constexpr size_t kIniPathChars = 260;
// A stored settings file larger than this is not read (and so never replaced), and
// no write stores a larger one.
inline constexpr int32_t kIniFileCap = 1 << 20;

// The settings file's path (its cloud-storage name).
const char16_t* IniGetFilePath();
// The same into the caller's buffer; false (and an empty text) when it does not fit.
bool IniGetFilePath(char16_t* out, size_t outChars);

// The value read as an integer (decimal, or hexadecimal after "0x"), clamped to
// 32 bits; the default when the file, the section or the key is missing or the
// value is not a whole number.
int32_t IniReadInt(const char16_t* section, const char16_t* key, int32_t defaultValue,
                   const char16_t* path);

// Copies the stored value, or the default when the section or the key is missing
// or either name is null, into out: at most outChars - 1 units, always terminated.
// Returns the units copied.
size_t IniReadString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                     char16_t* out, size_t outChars, const char16_t* path);

// Sets the value (creating the section and key when needed) and stores the whole
// file; a missing file is created. False when the value cannot be set or stored,
// and when a stored file exists that cannot be read or the file would grow past
// kIniFileCap: it is left as it was.
bool IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                    const char16_t* path);

// One value of IniWriteStrings.
struct IniEntry {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
};

// Sets the values in their order and stores the whole file once, as the same
// IniWriteString calls one after another would leave it (an entry with a null name
// or value is left out, as that call refuses it). False when the file cannot be
// stored, would grow past kIniFileCap, or a stored file exists that cannot be read
// (it is then left as it was).
bool IniWriteStrings(const IniEntry* entries, size_t count, const char16_t* path);

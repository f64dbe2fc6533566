// Stand-in for the settings file until it lands: the three operations with their
// final signatures over an in-memory table that tests fill and read. Sections and
// keys compare without regard to case, as in the real file.
#pragma once

#include <cstdint>
#include <string>

// Writes the settings file's path, "VelmoraMiro.ini", into a buffer of at least
// 260 characters.
void IniGetFilePath(char16_t* path);
int32_t IniReadInt(const char16_t* section, const char16_t* key, int32_t defaultValue,
                   const char16_t* path);
// Copies the stored value (or the default) into the buffer, cut to fit and always
// terminated; returns its length in characters.
uint32_t IniReadString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                       char16_t* buffer, uint32_t bufferSize, const char16_t* path);
bool IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                    const char16_t* path);

// Test controls of the stand-in.
void SettingsStubClear();
void SettingsStubSet(const std::u16string& section, const std::u16string& key,
                     const std::u16string& value);
// False when the key is not stored.
bool SettingsStubGet(const std::u16string& section, const std::u16string& key,
                     std::u16string& value);
// The number of writes made since the last clear.
int SettingsStubWriteCount();

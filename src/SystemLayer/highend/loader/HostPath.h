// Names of files on the host: the game hands them over in code page 932; Linux
// file systems take UTF-8. Every conversion holds Cp932Lock.
#pragma once

#include <cstddef>
#include <string>

// Converts a code-page 932 name to UTF-8 (ASCII passes unchanged); false when the
// text is not valid code page 932 or longer than 10 239 characters.
bool HostPathFromCp932(const char* cp932, std::string* utf8);
// Converts a code-page 932 name to UTF-16 into a destination of capacity units,
// NUL-terminated; false when it is invalid or does not fit.
bool Utf16FromCp932(const char* cp932, char16_t* destination, size_t capacity);

// Opens a file for reading by its code-page 932 name; a descriptor or -1.
int OpenHostFileForRead(const char* cp932);

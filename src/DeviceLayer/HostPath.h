// Names of files on the host: the game hands them over in code page 932; Linux
// file systems take UTF-8.
#pragma once

#include <string>

// Converts a code-page 932 name to UTF-8 through UTF-16 (the conversions hold
// Cp932Lock); false when the text is not valid code page 932 or longer than the
// 10 239 units of the conversion.
bool HostPathFromCp932(const char* cp932, std::string* utf8);

// Opens a file for reading by its code-page 932 name; a descriptor or -1.
int OpenHostFileForRead(const char* cp932);

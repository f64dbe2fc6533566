// Conversions between UTF-8, UTF-16 and Shift-JIS (code page 932), for names
// handed to the platform and for text entry. Every conversion either produces
// the whole terminated text or fails (false) without writing anything. Input
// is read up to its terminator or up to the given size, whichever comes first.
// Invalid input (bad UTF-8, unpaired surrogates, broken Shift-JIS) fails; a
// character that code page 932 cannot hold becomes "?".
#pragma once

#include <cstddef>
#include <string>

// Lead bytes of a double-byte character in code page 932; the trail byte after one
// may have the value of an ASCII character such as the backslash.
inline bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The whole terminated UTF-8 text into at most outBytes bytes of UTF-16.
bool Utf8ToUtf16(char16_t* out, size_t outBytes, const char* text);
// The same, reading at most textBytes bytes of the text.
bool Utf8ToUtf16(char16_t* out, size_t outBytes, const char* text, size_t textBytes);
// textBytes counts the terminator: textBytes / 2 units are read at most.
bool Utf16ToUtf8(char* out, size_t outBytes, const char16_t* text, size_t textBytes);
bool Utf16ToSjis(char* out, size_t outBytes, const char16_t* text, size_t textBytes);
// The same for names, where "?" would make two names one: a character that code
// page 932 cannot hold fails the conversion.
bool Utf16ToSjisExact(char* out, size_t outBytes, const char16_t* text, size_t textBytes);
// Shift-JIS to UTF-16, reading at most textBytes bytes.
bool SjisToUtf16(char16_t* out, size_t outBytes, const char* text, size_t textBytes);
// A terminated UTF-16 text as UTF-8 for a message on a terminal: control characters
// shown as '?', and "(not valid UTF-16)" for a text that does not convert.
std::string Utf16ForMessage(const char16_t* text);

// The byte-level reading of window text mark-up: cutting characters out of the text
// (UTF-8 first, then the system's text mode), and reading the bracketed arguments of
// tags with our own bounded number readers. Layout and the tag handlers build on these.
#pragma once

#include <cstdint>

// A character cut from the text: one to four bytes, the rest zero.
struct TextChar {
    uint8_t bytes[4];
    uint32_t length;  // 0 at the terminator
};

// Cuts the character at text. Valid UTF-8 is taken as UTF-8; otherwise, in UTF-8 mode a
// byte above 0x7F starts a two-byte character, and in Shift-JIS mode a lead byte
// 0x81..0x9F or 0xE0..0xFC before a byte 0x40..0xFC does. No sequence reaches past
// the terminator.
TextChar wndTextCutChar(const char* text, bool utf8Mode);

// The number readers of tag arguments, shared by both mark-ups. An integer: blanks,
// one sign, digits, saturated to the i32 range. A decimal: blanks, one sign, digits and
// an optional fraction; nothing else (no exponent, no named values), and large values
// stay finite. Both stop at the first byte that does not fit.
int32_t wndTextReadInteger(const char* text);
float wndTextReadDecimal(const char* text);

// One tag argument: its value read as an integer (saturated to i32) and as a decimal,
// and whether it began with "@".
struct TagArgument {
    int32_t integer;
    float decimal;
    bool at;
};

// Reads up to count arguments of "[a,b,...]" at text (the byte after the tag name).
// Missing or empty arguments read as 0. Answers where layout goes on: after the
// closing "]" (or at the end of the text when there is none), or text itself when it
// does not start with "[" (*present is then false).
const char* wndTextReadArguments(const char* text, TagArgument* out, uint32_t count, bool* present);

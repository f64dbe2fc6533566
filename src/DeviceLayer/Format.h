// The engine's own bounded formatter for short texts (dates, slot labels,
// window texts built from pieces). It knows a fixed set of conversions, never
// writes past the given size, and can run without a destination to count.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Conversions: %d %u %x %X %c %s %f, each with an optional "0" (zero fill) and a
// width; a precision is read and used only by %f. "%%" and any other character
// after "%" give that character. A size of 0 means no limit; otherwise at most
// size - 1 characters are produced and a terminator follows. With a null
// destination nothing is written. Returns the characters produced.
int32_t BoundedFormat(char* destination, size_t size, const char* format, va_list arguments);

int32_t FormatText(char* destination, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t FormatTextUnbounded(char* destination, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The formatter for formats that come from data (string lists, tables): each "%s"
// takes the next of the count arguments, and gives nothing once they run out or for a
// null one; every other character, "%" included ("%d", "%n", "%%"), is copied as it
// stands, so no argument is ever read as anything but text. At most size - 1 bytes
// are produced, cut before a UTF-8 character that does not fit whole, and a
// terminator follows; a size of 0 writes nothing. Returns the bytes produced.
int32_t FormatStringsOnly(char* destination, size_t size, const char* format,
                          const char* const* arguments, size_t count);

// Appends the source to the end of the destination; a null or empty source
// changes nothing. Returns the destination.
char* AppendText(char* destination, const char* source);
// The same within a destination of `size` bytes: what does not fit is cut off,
// and the result is always terminated.
char* AppendText(char* destination, size_t size, const char* source);

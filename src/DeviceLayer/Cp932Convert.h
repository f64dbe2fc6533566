// The conversion pair for file names between UTF-16 and code page 932, used by
// the cloud-storage files, the pack reader, the device-path mapping and the
// file service. Each conversion holds Cp932Lock (InitializeProcessLocks must
// have run). Both produce the whole terminated text or fail without writing.
#pragma once

#include <cstddef>

// Destination sizes the callers use.
constexpr size_t kCp932WideChars = 10240;  // UTF-16 units, terminator included
constexpr size_t kCp932NarrowBytes = 512;  // bytes, terminator included

// Code page 932 to UTF-16: false when the text is not valid code page 932 or
// does not fit in outChars units with its terminator.
bool Cp932Convert(char16_t* out, size_t outChars, const char* text);
// UTF-16 to code page 932: false when the text is not valid UTF-16, holds a
// character the code page cannot hold (a name with "?" in its place could be
// another file's), or does not fit in outBytes bytes with its terminator.
bool Cp932Convert(char* out, size_t outBytes, const char16_t* text);

template <size_t N>
bool Cp932Convert(char16_t (&out)[N], const char* text) {
    return Cp932Convert(out, N, text);
}
template <size_t N>
bool Cp932Convert(char (&out)[N], const char16_t* text) {
    return Cp932Convert(out, N, text);
}

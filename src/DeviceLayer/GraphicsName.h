// The names of the graphics objects: 128-byte fields holding at most 127 characters.
#pragma once

#include <cstring>

// Copies at most 127 characters and terminates; null gives an empty name.
inline void CopyGraphicsName(char (&destination)[128], const char* source) {
    destination[0] = '\0';
    if (!source) return;
    const size_t length = strnlen(source, sizeof(destination) - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

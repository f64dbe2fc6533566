/*
 * Prints formatted text to standard error when enabled. The environment is read once, at the first
 * call; later changes have no effect.
 */
#include "platform/base/DebugPrint.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void DebugPrint(const char* format, ...) {
    static const bool enabled = [] {
        const char* value = std::getenv("VELMORA_DEBUG");
        return value && std::strcmp(value, "1") == 0;
    }();
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

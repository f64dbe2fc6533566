// A screens' services table for the port layer's suites, which run without the
// game: the system and option texts read "SYSTEM n" and "OPTION n", so a test sees
// which text a dialog asked for.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ApplicationLayer/Win32/ScreenServices.h"

namespace testscreens {

// Callers may hold several texts at once.
inline const char* Numbered(const char* list, int32_t n) {
    static char texts[8][32];
    static int next = 0;
    char* text = texts[next++ % 8];
    std::snprintf(text, sizeof texts[0], "%s %d", list, n);
    return text;
}
inline const char* SystemText(int32_t n) { return Numbered("SYSTEM", n); }
inline const char* OptionText(int32_t n) { return Numbered("OPTION", n); }

inline const ScreenServices kNumberedTexts = {nullptr, SystemText, OptionText, nullptr, nullptr};

}  // namespace testscreens

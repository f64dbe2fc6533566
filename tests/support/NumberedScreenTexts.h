// A screens' services table for the port layer's suites, which run without the
// game: the system and option texts read "SYSTEM n" and "OPTION n", so a test sees
// which text a dialog asked for, and the message dialogs are plain windows named
// "uiSimpleWnd" that show the text as their own, the centred one recorded in the stub
// log as "simpleOpenWindow <text>".
#pragma once

#include <cstdint>
#include <cstdio>

#include "ApplicationLayer/Win32/ScreenServices.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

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

inline WindowRecord* PlainMessage(const char* text, const SimpleParam*) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "uiSimpleWnd";
    WindowRecord* window = wndCreate(&descriptor);
    wndSetText(window, text);
    return window;
}
inline WindowRecord* RecordedMessage(const char* text, const SimpleParam* param) {
    char line[320];
    std::snprintf(line, sizeof line, "simpleOpenWindow %s", text);
    StubCall(line);
    return PlainMessage(text, param);
}

inline const ScreenServices kNumberedTexts = {nullptr,         SystemText,   OptionText, nullptr,
                                              nullptr,         RecordedMessage, PlainMessage};

}  // namespace testscreens

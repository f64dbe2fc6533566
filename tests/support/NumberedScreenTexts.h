// A screens' services table for the port layer's suites, which run without the
// game: the system and option texts read "SYSTEM n" and "OPTION n", so a test sees
// which text a dialog asked for, and the message dialogs are plain windows named
// "uiSimpleWnd" that show the text as their own, the centred one recorded in the stub
// log as "simpleOpenWindow <text>". The yes/no windows are plain windows named
// "uiConfWnd" too, recorded with their text (the low forms in the stub log as
// "confOpenWindowLowOnce <text>" and "confOpenWindowLow <text> [<first>|<second>]"),
// and answered with whatever ConfSetAnswer set (0: open) while they are live; a
// waiting owner's poll of a window that is not there answers -1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "DeviceLayer/ScreenServices.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowRecord.h"
#include "support/StubLog.h"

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

struct FakeConf {
    int32_t answer = 1;
    ConfParam param{};
    char message[256] = {};
};
inline FakeConf& Conf() {
    static FakeConf conf;
    return conf;
}
inline void ConfSetAnswer(int32_t answer) { Conf().answer = answer; }
inline const ConfParam& ConfLastParam() { return Conf().param; }
inline const char* ConfLastMessage() { return Conf().message; }

inline void ConfText(ConfParam* param) {
    for (int i = 0; i < 14; ++i) param->word[i] = 0x7E570000u + static_cast<uint32_t>(i);
}
inline WindowRecord* ConfWindow(const char* message, const ConfParam* param) {
    Conf().param = *param;
    std::snprintf(Conf().message, sizeof Conf().message, "%s", message);
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "uiConfWnd";
    WindowRecord* window = wndCreate(&descriptor);
    wndSetText(window, message);
    return window;
}
inline void ConfRecord(const char* call, const char* text) {
    char line[320];
    std::snprintf(line, sizeof line, "%s %s", call, text);
    StubCall(line);
}
inline WindowRecord* ConfLow(const char* message, const ConfParam* param, const char* first,
                             const char* second) {
    char text[256];
    std::snprintf(text, sizeof text, "%s [%s|%s]", message, first, second);
    ConfRecord("confOpenWindowLow", text);
    return ConfWindow(message, param);
}
inline void ConfLowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    if (*slot) return;
    ConfRecord("confOpenWindowLowOnce", message);
    *slot = ConfWindow(message, param);
}
inline void ConfAltOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    StubCall("confOpenWindowAltOnce");
    if (*slot) return;
    *slot = ConfWindow(message, param);
}
inline int32_t ConfResult(WindowRecord* window) {
    return window != nullptr && wndInDrawList(window) && !(window->state & kWndStateClosing)
               ? Conf().answer
               : 0;
}

// A waiting owner's poll: a window that is not there answers no.
inline int32_t ConfPoll(WindowRecord* window) {
    return window != nullptr && wndInDrawList(window) ? ConfResult(window) : -1;
}

inline const ScreenServices kNumberedTexts = {
    .strListLoad = nullptr,
    .strSystemGet = SystemText,
    .strOptionGet = OptionText,
    .dbEntryMovieFind = nullptr,
    .dbGetString4 = nullptr,
    .simpleOpenWindow = RecordedMessage,
    .simpleSaveVerOpenWindow = PlainMessage,
    .confTextParam = ConfText,
    .confOpenWindowLow = ConfLow,
    .confOpenWindowLowOnce = ConfLowOnce,
    .confOpenWindowAltOnce = ConfAltOnce,
    .confGetResult = ConfResult,
    .confPollAnswer = ConfPoll,
};

}  // namespace testscreens

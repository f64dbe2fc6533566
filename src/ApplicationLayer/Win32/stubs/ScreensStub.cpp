#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/Achievements.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {
// Until the yes/no screens land nobody can answer their windows, so the stand-in
// takes the first button (a first start's boot questions go through); tests set the
// answer they need.
int32_t gConfAnswer = 1;
ConfParam gConfParam = {};
char gConfMessage[256];

// Starts from the descriptor's defaults and changes only the name, then sets the text on the
// created window.
WindowRecord* OpenStubWindow(const char* name, const char* text) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = name;
    WindowRecord* window = wndCreate(&descriptor);
    wndSetText(window, text);
    return window;
}
}  // namespace

void confTextParam(ConfParam* param) {
    // Each word gets a value that shows its index, so word 3 becomes 0x7E570003 and a test can
    // tell where it ended up. Words 14 to 24 are left to the caller.
    for (int i = 0; i < 14; ++i) param->word[i] = 0x7E570000u + static_cast<uint32_t>(i);
}

void confOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    // Logged before the slot is checked, so a caller that repeats this every frame adds an entry
    // each time, even while its window is open.
    StubCall("confOpenWindowAltOnce");
    if (*slot) return;
    gConfParam = *param;
    // The copy is cut to 255 characters and a null message is kept as an empty one. Only this
    // opening call updates the text that StubConfLastMessage returns.
    std::snprintf(gConfMessage, sizeof gConfMessage, "%s", message ? message : "");
    *slot = OpenStubWindow("uiConfWnd", message);
}

int32_t confGetResult(WindowRecord* window) {
    // A closing window answers 0, so its answer is not reported again while it goes away. The
    // window is only read here: closing it and clearing the slot are up to the caller.
    return window != nullptr && wndInDrawList(window) && !(window->state & kWndStateClosing)
               ? gConfAnswer
               : 0;
}

void StubConfSetAnswer(int32_t answer) {
    gConfAnswer = answer;
}
const ConfParam& StubConfLastParam() {
    return gConfParam;
}
const char* StubConfLastMessage() {
    return gConfMessage;
}

namespace {
// Puts the message into the log line, so tests can check the text of the low windows there.
void RecordOpen(const char* call, const char* text) {
    char line[320];
    std::snprintf(line, sizeof line, "%s %s", call, text ? text : "");
    StubCall(line);
}
}  // namespace

void confOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    // Unlike in confOpenWindowAltOnce, an occupied slot returns before logging, so the log gets
    // one entry for each window opened.
    if (*slot) return;
    RecordOpen("confOpenWindowLowOnce", message);
    gConfParam = *param;
    *slot = OpenStubWindow("uiConfWnd", message);
}

WindowRecord* confOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                const char* second) {
    char text[256];
    // The button labels appear only in the log, as in "confOpenWindowLow Quit? [Yes|No]"; the
    // window itself gets the bare message.
    std::snprintf(text, sizeof text, "%s [%s|%s]", message ? message : "", first ? first : "",
                  second ? second : "");
    RecordOpen("confOpenWindowLow", text);
    gConfParam = *param;
    return OpenStubWindow("uiConfWnd", message);
}

#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/WindowSystemStub.h"

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {
uint32_t IdleProc(TaskManager*, uint32_t, Task*) {
    return 0;
}
}  // namespace

void gameGlobalCreate() {
    StubCall("gameGlobalCreate");
    CreateTask(gTaskSystem.workRoot, 0, "GameGlobal", 0, 0, IdleProc, 0);
}

bool partStartStart() {
    StubCall("partStartStart");
    CreateTask(gTaskSystem.workRoot, 0, "PartStart", 0, 0, IdleProc, 0);
    DebugPrint("PartStart: the first part of the game has begun\n");
    // The demo's music, streamed from the sound archive's volume, as the start part
    // will when its still appears.
    mmPlayBGM_DetailedPath(4, "/bgm/BGM01.hca", 0, 1.0f, 1.0f, 0, 0, 0);
    return true;
}

namespace {
char gSystemText[32];
int32_t gConfAnswer = 0;
ConfParam gConfParam = {};
char gConfMessage[256];

WindowRecord* OpenStubWindow(const char* name, const char* text) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = name;
    WindowRecord* window = wndCreate(&descriptor);
    wndSetText(window, text);
    return window;
}
}  // namespace

const char* strSystemGet(int32_t n) {
    std::snprintf(gSystemText, sizeof gSystemText, "SYSTEM %d", n);
    return gSystemText;
}

WindowRecord* simpleSaveVerOpenWindow(const char* text, const SimpleParam*) {
    return OpenStubWindow("uiSimpleWnd", text);
}

void confTextParam(ConfParam* param) {
    for (int i = 0; i < 14; ++i) param->word[i] = 0x7E570000u + static_cast<uint32_t>(i);
}

void confOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    StubCall("confOpenWindowAltOnce");
    if (*slot) return;
    gConfParam = *param;
    std::snprintf(gConfMessage, sizeof gConfMessage, "%s", message ? message : "");
    *slot = OpenStubWindow("uiConfWnd", message);
}

int32_t confGetResult(WindowRecord* window) {
    return StubWindowInfoOf(window) ? gConfAnswer : 0;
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

void strListLoad() {
    StubCall("strListLoad");
}

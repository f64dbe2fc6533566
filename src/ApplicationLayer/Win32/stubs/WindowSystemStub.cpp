#include "ApplicationLayer/Win32/stubs/WindowSystemStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
constexpr uint32_t kWorkSize = 1873556;
void* gWork = nullptr;  // kept for the life of the process, as the window system does
WndInputHook gInputHook = nullptr;
WndSoundHook gSoundHook = nullptr;
}  // namespace

uint32_t wndWorkSize(const WndInitParam*) {
    StubCall("wndWorkSize");
    return kWorkSize;
}

bool wndInit(const WndInitParam* param) {
    if (StubCall("wndInit")) return false;
    if (gWork || !param || !param->work || param->workSize < kWorkSize) return false;
    gWork = param->work;
    return true;
}

void wndSetInputHook(WndInputHook hook) {
    StubCall("wndSetInputHook");
    gInputHook = hook;
}
void wndSetSoundHook(WndSoundHook hook) {
    StubCall("wndSetSoundHook");
    gSoundHook = hook;
}
WndInputHook wndGetInputHook() {
    return gInputHook;
}
WndSoundHook wndGetSoundHook() {
    return gSoundHook;
}

bool wndExecAll(float) {
    StubCall("wndExecAll");
    return true;
}
bool wndBroadcastTick() {
    StubCall("wndBroadcastTick");
    return true;
}
bool wndDrawAll(float) {
    StubCall("wndDrawAll");
    return true;
}

void wndLoadTexture(int32_t slot, int32_t volume, const char* path) {
    char line[192];
    std::snprintf(line, sizeof(line), "wndLoadTexture %d %d %s", slot, volume, path ? path : "");
    StubCall(line);
}
bool wndSetupSystemStyles() {
    StubCall("wndSetupSystemStyles");
    return true;
}

void KeyGuideCreate() {
    StubCall("KeyGuideCreate");
}
void KeyGuideEnable() {
    StubCall("KeyGuideEnable");
}
void KeyGuideDestroy() {
    StubCall("KeyGuideDestroy");
}

/*
 * Creates the screen effect manager's task and hands out its work through gScreenEffect, so
 * creation has to come before the getter can give a record. The remaining calls are only recorded
 * and change no fade.
 */
#include "Game/stubs/AdvScreenEffectStub.h"

#include <algorithm>

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gScreenEffect = nullptr;
}  // namespace

void advScreenEffectCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advScreenEffectCaptureState");
}

void advScreenEffectHookDraw() {
    AdvStubCall("advScreenEffectHookDraw");
}

Task* advScreenEffectManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advScreenEffectManageCreate");
    // The larger size is used because the getter treats this memory as an
    // AdvScreenEffectManageWork, whose size depends on AdvTween and the pointer width.
    return AdvStubCreateManager(
        parent, id, "AdvScreenEffectManage",
        std::max(kAdvScreenEffectManageSize, sizeof(AdvScreenEffectManageWork)), &gScreenEffect);
}

AdvScreenEffectManageWork* advScreenEffectManageGetWork() {
    return AdvStubWorkOf<AdvScreenEffectManageWork>(gScreenEffect);
}

void advScreenEffectManageUpdate() {
    AdvStubCall("advScreenEffectManageUpdate");
}

void advScreenEffectReset() {
    AdvStubCall("advScreenEffectReset");
}

void advScreenEffectRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advScreenEffectRestoreState");
}

void advScreenEffectSetFade(uint32_t, uint32_t, float, float) {
    AdvStubCall("advScreenEffectSetFade");
}

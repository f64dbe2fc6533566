#include "Game/stubs/AdvScreenEffectStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advScreenEffectCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advScreenEffectCaptureState");
}

void advScreenEffectHookDraw() {
    AdvStubCall("advScreenEffectHookDraw");
}

Task* advScreenEffectManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advScreenEffectManageCreate");
    return AdvStubCreateManager(parent, id, "AdvScreenEffectManage", kAdvScreenEffectManageSize);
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

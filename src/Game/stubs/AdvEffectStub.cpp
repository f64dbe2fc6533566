/*
 * Creates the effect manager's task but no effects. The other calls are logged or answered from a
 * default chosen so that waits end: nothing is busy, and reapplying saved state succeeds at once.
 */
#include "Game/stubs/AdvEffectStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advEffectCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advEffectCaptureState");
}

void advEffectDeleteAll() {
    AdvStubCall("advEffectDeleteAll");
}

void advEffectFinishFades() {
    AdvStubCall("advEffectFinishFades");
}

// The mask is ignored, so loading and fading share one answer.
bool advEffectIsBusy(uint32_t) {
    return AdvStubAnswer("advEffectIsBusy", 0) != 0;
}

Task* advEffectManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advEffectManageCreate");
    return AdvStubCreateManager(parent, id, "AdvEffectManage", sizeof(AdvEffectManage));
}

bool advEffectReapplyState() {
    return AdvStubAnswer("advEffectReapplyState", 1) != 0;
}

void advEffectRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advEffectRestoreState");
}

bool advEffectCommand(Batch_item*) {
    return AdvStubAnswer("advEffectCommand", 1) != 0;
}

/*
 * Answers for the blackout layers without keeping any layer. Setters and steps log their name and
 * drop their arguments, while queries return an answer looked up by function name, with a default
 * given here. By default nothing is busy and the system fade is done, so code that waits on a fade
 * goes on at once.
 */
#include "Game/stubs/AdvBlackoutStub.h"

#include "Game/stubs/AdvPresentationStub.h"

// The snapshot is not written; its blackout part keeps whatever the caller left there.
void advBlackoutCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advBlackoutCaptureState");
}

// The filter is ignored, so both forms of the question share one answer, by default no bit set.
uint32_t advBlackoutGetStateBits(bool) {
    return static_cast<uint32_t>(AdvStubAnswer("advBlackoutGetStateBits", 0));
}

bool advBlackoutIsBusy() {
    return AdvStubAnswer("advBlackoutIsBusy", 0) != 0;
}

Task* advBlackoutManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advBlackoutManageCreate");
    return AdvStubCreateManager(parent, id, "AdvBlackoutManage", sizeof(AdvBlackoutManageWork));
}

void advBlackoutManageUpdate(bool, bool) {
    AdvStubCall("advBlackoutManageUpdate");
}

void advBlackoutResetAll() {
    AdvStubCall("advBlackoutResetAll");
}

void advBlackoutRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advBlackoutRestoreState");
}

void advBlackoutStepAll(int32_t) {
    AdvStubCall("advBlackoutStepAll");
}

// The default is 1 where advBlackoutIsBusy has 0, because this asks for the end of a fade and not
// for a running one.
bool advBlackoutSysFadeDone() {
    return AdvStubAnswer("advBlackoutSysFadeDone", 1) != 0;
}

void advBlackoutSysFadeOut() {
    AdvStubCall("advBlackoutSysFadeOut");
}

void advBlackoutSysSetColor(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {
    AdvStubCall("advBlackoutSysSetColor");
}

void advBlackoutSysSetGrid(int32_t, int32_t) {
    AdvStubCall("advBlackoutSysSetGrid");
}

void advBlackoutSysSetMode(uint32_t, int32_t) {
    AdvStubCall("advBlackoutSysSetMode");
}

void advBlackoutSysSetTiming(int32_t, int32_t, int32_t) {
    AdvStubCall("advBlackoutSysSetTiming");
}

void advBlackoutSysShow(uint8_t, uint8_t, uint8_t) {
    AdvStubCall("advBlackoutSysShow");
}

bool advBlackoutCommand(Batch_item*) {
    return AdvStubAnswer("advBlackoutCommand", 1) != 0;
}

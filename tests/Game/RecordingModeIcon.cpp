// A recording double of the mode icon for the suites that check when the novel engine
// shows and hides it: every function of the real module, each call noted in the stub
// log under its name; no icon task, nothing drawn.
#include "Game/scene/AdvIcon.h"
#include "support/AdvPresentationStub.h"

AdvIconLayout advIconLayoutFor(int32_t) {
    return {};
}

Task* advIconManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advIconManageCreate");
    return AdvStubCreateManager(parent, id, "AdvIconManage", sizeof(AdvIconManageState));
}

AdvIconManageState* advIconManageGetWork() {
    return nullptr;
}

void advIconHide() {
    AdvStubCall("advIconHide");
}

void advIconShowAuto() {
    AdvStubCall("advIconShowAuto");
}

void advIconShowSkip() {
    AdvStubCall("advIconShowSkip");
}

void advIconShowSkipAtOnce() {
    AdvStubCall("advIconShowSkipAtOnce");
}

bool advIconTaskCreate() {
    return AdvStubAnswer("advIconTaskCreate", 1) != 0;
}

void advIconEventDefault(Task*, uint32_t, uintptr_t, uintptr_t) {}

void advIconEventGame(Task*, uint32_t, uintptr_t, uintptr_t) {}

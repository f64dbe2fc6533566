/*
 * Logs requests to show or hide the mode icon and tracks no icon state. The manager is a real
 * task, but advIconTaskCreate makes none and only answers, 1 by default.
 */
#include "Game/stubs/AdvIconStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advIconHide() {
    AdvStubCall("advIconHide");
}

Task* advIconManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advIconManageCreate");
    return AdvStubCreateManager(parent, id, "AdvIconManage", sizeof(Task*));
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

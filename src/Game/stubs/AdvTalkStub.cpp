#include "Game/stubs/AdvTalkStub.h"

#include "Game/stubs/AdvPresentationStub.h"

Task* advTalkShakeManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advTalkShakeManageCreate");
    return AdvStubCreateManager(parent, id, "AdvTalkShakeManage", sizeof(Task*));
}

void advTalkShakeSetTime(int32_t, int32_t) {
    AdvStubCall("advTalkShakeSetTime");
}

void advTalkShakeSetX(int32_t, int32_t, int32_t, int32_t, int32_t) {
    AdvStubCall("advTalkShakeSetX");
}

void advTalkShakeSetY(int32_t, int32_t, int32_t, int32_t, int32_t) {
    AdvStubCall("advTalkShakeSetY");
}

void advTalkShakeStartAll() {
    AdvStubCall("advTalkShakeStartAll");
}

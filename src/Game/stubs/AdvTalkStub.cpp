#include "Game/stubs/AdvTalkStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gTalkManage = nullptr;
}  // namespace

bool advTalkAllHaveText() {
    return AdvStubAnswer("advTalkAllHaveText", 1) != 0;
}

void advTalkBroadcastEvent3() {
    AdvStubCall("advTalkBroadcastEvent3");
}

void advTalkClear(int32_t) {
    AdvStubCall("advTalkClear");
}

void advTalkCloseWindow(int32_t) {
    AdvStubCall("advTalkCloseWindow");
}

uint32_t advTalkGetWindowCount() {
    return static_cast<uint32_t>(AdvStubAnswer("advTalkGetWindowCount", 0));
}

Task* advTalkFindWindow(int32_t) {
    return AdvStubAnswer("advTalkFindWindow", 0) ? gTalkManage : nullptr;
}

void advTalkInstallCallbacks() {
    AdvStubCall("advTalkInstallCallbacks");
}

bool advTalkIsAutoWaiting() {
    return AdvStubAnswer("advTalkIsAutoWaiting", 0) != 0;
}

bool advTalkIsSkipWaiting() {
    return AdvStubAnswer("advTalkIsSkipWaiting", 0) != 0;
}

bool advTalkIsTextComplete() {
    return AdvStubAnswer("advTalkIsTextComplete", 1) != 0;
}

Task* advTalkManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advTalkManageCreate");
    return AdvStubCreateManager(parent, id, "AdvTalkManage", sizeof(AdvTalkManageWork),
                                &gTalkManage);
}

AdvTalkManageWork* advTalkManageGetWork() {
    return AdvStubWorkOf<AdvTalkManageWork>(gTalkManage);
}

Task* advTalkOpenWindow(AdvWindowRecord*) {
    AdvStubCall("advTalkOpenWindow");
    return nullptr;
}

void advTalkSetAlpha(int32_t, float) {
    AdvStubCall("advTalkSetAlpha");
}

void advTalkSetNamePlate(AdvWindowRecord*) {
    AdvStubCall("advTalkSetNamePlate");
}

void advTalkSetText(AdvWindowRecord*) {
    AdvStubCall("advTalkSetText");
}

void advTalkSetVisible(int32_t, bool) {
    AdvStubCall("advTalkSetVisible");
}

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

void advTalkShowAllText() {
    AdvStubCall("advTalkShowAllText");
}

void advTalkTickTimers() {
    AdvStubCall("advTalkTickTimers");
}

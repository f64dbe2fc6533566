/*
 * Creates the manager's task and keeps it in gLipsyncManage, but starts nothing for a voice.
 */
#include "Game/stubs/AdvLipsyncStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gLipsyncManage = nullptr;
}  // namespace

// Callers get null for every voice and must manage without a task.
Task* advLipsyncCreate(int32_t, const char*) {
    AdvStubCall("advLipsyncCreate");
    return nullptr;
}

Task* advLipsyncManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advLipsyncManageCreate");
    return AdvStubCreateManager(parent, id, "AdvLipsyncManage", sizeof(Task*), &gLipsyncManage);
}

void* advLipsyncManageGetWork() {
    return gLipsyncManage ? AdvStubWorkOf<void>(gLipsyncManage) : nullptr;
}

void advLipsyncKillAll() {
    AdvStubCall("advLipsyncKillAll");
}

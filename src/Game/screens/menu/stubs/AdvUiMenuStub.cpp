/*
 * Makes a task that only keeps its children walked, while both result functions ignore it and
 * return 1.
 */
#include "Game/screens/menu/stubs/AdvUiMenuStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
uint32_t MenuProc(TaskManager*, uint32_t, Task*) {
    return kTaskStepWalkChildren;
}
}  // namespace

Task* advUiMenuCreate(Task* parent, uint32_t kind) {
    StubCall("advUiMenuCreate");
    if (!parent) parent = gTaskSystem.workRoot;
    // The kind word is passed where CreateTask takes the task id.
    return CreateTask(parent, kTaskOptNoCreateMsg, "AdvUiMenu", kind, 0, MenuProc, 0);
}

int32_t advUiMenuGetResult(Task*) {
    StubCall("advUiMenuGetResult");
    return 1;
}

int32_t advUiMenuApplyResult(Task*) {
    StubCall("advUiMenuApplyResult");
    return 1;
}

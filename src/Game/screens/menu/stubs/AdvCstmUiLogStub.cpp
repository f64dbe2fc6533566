/*
 * Makes a task that only keeps its children walked, while the queries ignore it and return
 * constants, so the first poll of the result already reads 1.
 */
#include "Game/screens/menu/stubs/AdvCstmUiLogStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
uint32_t LogProc(TaskManager*, uint32_t, Task*) {
    return kTaskStepWalkChildren;
}
}  // namespace

Task* AdvCstmUiLog(Task* parent, uint32_t id, const AdvBacklogLayout*) {
    StubCall("AdvCstmUiLog");
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, kTaskOptNoCreateMsg, "AdvCstmUiLog", id, 0, LogProc, 0);
}

int32_t advCstmUiLogGetResult(Task*) {
    return 1;
}

int32_t advCstmUiLogGetCurrent(Task*) {
    return 0;
}

int32_t advCstmUiLogGetTarget(Task*) {
    return 0;
}

/*
 * Keeps a bare task alive until its user data is no longer 0. The close call sets it to 1, and
 * PopUpProc reads it at the next step.
 */
#include "Game/screens/dictionary/stubs/AdvUiDictPopUpStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
// User data 1: closing; the task ends at its next step.
uint32_t PopUpProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep && GetTaskUserData(task) != 0) return kTaskStepKill;
    return kTaskStepWalkChildren;
}
}  // namespace

Task* advUiDictPopUpCreate(Task* parent) {
    StubCall("advUiDictPopUpCreate");
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, kTaskOptNoCreateMsg, "AdvUiDictionaryPopUp", 0, 0, PopUpProc, 0);
}

void advUiDictPopUpClose(Task* popUp) {
    StubCall("advUiDictPopUpClose");
    if (popUp) SetTaskUserData(popUp, 1);
}

// Nothing here adds a child, so this turns true when a caller hangs one under the task.
bool advUiDictPopUpIsBusy(Task* popUp) {
    return popUp && popUp->firstChild != nullptr;
}

void advUiDictPopUpSetActive(Task*, bool) {
    StubCall("advUiDictPopUpSetActive");
}

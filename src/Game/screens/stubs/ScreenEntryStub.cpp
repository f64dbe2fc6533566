/*
 * Opens the options and the downloadable scenarios as tasks that end at their first step, logging
 * each request. The options task simply closes, while the scenario task first starts the title
 * part so that the game has somewhere to go on.
 */
#include "Game/screens/stubs/ScreenEntryStub.h"

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/screens/parts/PartTitle.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// ---- Options ----

namespace {
uint32_t UiOptionStubProc(TaskManager*, uint32_t message, Task*) {
    return message == kTaskMsgStep ? static_cast<uint32_t>(kTaskStepKill) : 0u;
}
}  // namespace

Task* UiOptionCreate(Task* parent, uint32_t kind) {
    StubCall("UiOptionCreate");
    return CreateTask(parent != nullptr ? parent : gTaskSystem.workRoot, 0, "UiOption", kind, 0,
                      UiOptionStubProc, 0);
}

// ---- Downloadable scenarios ----

namespace {
uint32_t PartDlcScriptStubProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    // Cleared before the title part is started, so the title does not start with the DLC script
    // still marked active.
    SlSetDlcScriptActive(false);
    partTitleStart(kTitleArgMenu);
    return kTaskStepKill;
}
}  // namespace

bool partDlcScriptStart() {
    StubCall("partDlcScriptStart");
    return CreateTask(gTaskSystem.workRoot, 0, "PartDlcScript", 0, 0, PartDlcScriptStubProc, 0) !=
           nullptr;
}

#include "Game/screens/stubs/NameEntryOskStub.h"

#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

uint32_t NameEntryTaskProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    const MkPadState* pad = MkPadGetState(0);
    const bool leave = pad != nullptr && (pad->IsTriggered(MkPadDecideMask) ||
                                          pad->IsTriggered(MkPadCancelMask));
    return leave ? static_cast<uint32_t>(kTaskStepKill) : 0u;
}

}  // namespace

WindowRecord* nameEntryOskOpenWindow(int32_t) {
    return nullptr;
}

int32_t nameEntryOskResult(WindowRecord* window) {
    return window == nullptr ? 1 : 0;
}

Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t) {
    return CreateTask(parent, 0, "UiNameEntryOsk", kind, 0, NameEntryTaskProc, 0);
}

#include "Game/screens/stubs/NameEntryOskStub.h"

#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

// Until the keyboard lands the window keeps the stored name and confirms it (2) at
// once, so a new game goes on to the character select; negative: no window opens.
int32_t gResult = 2;

uint32_t NameEntryTaskProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    const MkPadState* pad = MkPadGetState(0);
    const bool leave = pad != nullptr && (pad->IsTriggered(MkPadDecideMask) ||
                                          pad->IsTriggered(MkPadCancelMask));
    return leave ? static_cast<uint32_t>(kTaskStepKill) : 0u;
}

}  // namespace

WindowRecord* nameEntryOskOpenWindow(int32_t) {
    if (gResult < 0) return nullptr;
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "UiNameEntryOsk";
    WindowRecord* window = wndCreate(&descriptor);
    // An answer given beforehand: the window is done as soon as it opens.
    if (gResult > 0) wndFinish(window);
    return window;
}

int32_t nameEntryOskResult(WindowRecord* window) {
    if (window == nullptr) return 1;
    return gResult < 0 ? 0 : gResult;
}

Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t) {
    return CreateTask(parent, 0, "UiNameEntryOsk", kind, 0, NameEntryTaskProc, 0);
}

void StubNameEntrySetResult(int32_t result) {
    gResult = result;
}

/*
 * Provides the name entry as a task that kills itself at its first step without waiting for input.
 */
#include "Game/screens/stubs/NameEntryStub.h"

#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

uint32_t NameEntryStubProc(TaskManager*, uint32_t message, Task*) {
    return message == kTaskMsgStep ? static_cast<uint32_t>(kTaskStepKill) : 0u;
}

}  // namespace

Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t argument) {
    // The argument is passed on, but NameEntryStubProc ignores it.
    return CreateTask(parent, 0, "UiNameEntryOsk", kind, 0, NameEntryStubProc,
                      static_cast<uintptr_t>(static_cast<uint32_t>(argument)));
}

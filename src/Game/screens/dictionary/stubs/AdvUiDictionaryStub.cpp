#include "Game/screens/dictionary/stubs/AdvUiDictionaryStub.h"

#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

uint32_t DictionaryProc(TaskManager*, uint32_t message, Task*) {
    return message == kTaskMsgStep ? static_cast<uint32_t>(kTaskStepKill) : 0u;
}

}  // namespace

Task* AdvUiDictionary(Task* parent, uint32_t kind, int32_t) {
    return CreateTask(parent != nullptr ? parent : gTaskSystem.workRoot, 0, "AdvUiDictionary", kind,
                      0, DictionaryProc, 0);
}

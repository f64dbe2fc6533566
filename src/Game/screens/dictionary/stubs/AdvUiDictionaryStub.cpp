/*
 * Creates a task whose procedure answers kill to whatever message reaches it first; the draw
 * priority is ignored.
 */
#include "Game/screens/dictionary/stubs/AdvUiDictionaryStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
uint32_t DictionaryProc(TaskManager*, uint32_t, Task*) {
    return kTaskStepKill;
}
}  // namespace

void AdvUiDictionary(Task* parent, uint32_t kind, int32_t) {
    StubCall("AdvUiDictionary");
    if (!parent) parent = gTaskSystem.workRoot;
    CreateTask(parent, kTaskOptNoCreateMsg, "AdvUiDictionary", kind, 0, DictionaryProc, 0);
}

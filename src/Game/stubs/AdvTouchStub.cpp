/*
 * Creates two tasks under the work root whose shared procedure answers 0 to every message and does
 * no work.
 */
#include "Game/stubs/AdvTouchStub.h"

#include "Game/stubs/AdvPresentationStub.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

constexpr int32_t kStartPriority = 100;
constexpr int32_t kEndPriority = -1;

uint32_t TouchIdle(TaskManager*, uint32_t, Task*) {
    return 0;
}

}  // namespace

void advTouchCreateTasks() {
    AdvStubCall("advTouchCreateTasks");
    Task* root = gTaskSystem.workRoot;
    // The refuse-duplicate option is what keeps a repeated call from adding a second task of the
    // same name.
    CreateTask(root, kTaskOptRefuseDuplicate, "AdvTouch-Start", 0, kStartPriority, TouchIdle, 0);
    CreateTask(root, kTaskOptRefuseDuplicate, "AdvTouch-End", 0, kEndPriority, TouchIdle, 0);
}

// Shared machinery of the tests' stand-ins for the scene presentation:
// every call is recorded in the stub log, and answers the neutral value that lets play
// go on unless a test set another answer, for good or for a number of calls (one call a
// frame holds a state for that many frames).
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// Records the call and answers the test's value or the neutral one.
int32_t AdvStubAnswer(const char* name, int32_t neutral);
// Records a call that answers nothing.
void AdvStubCall(const char* name);

void AdvStubSetAnswer(const char* name, int32_t value);
// The value for the next `calls` calls, the neutral answer after them.
void AdvStubHoldAnswer(const char* name, int32_t value, uint32_t calls);
void AdvStubClearAnswers();

// A manager task of the stand-ins: a task of kind `id` under the parent (the work root
// when null) whose user data is a cleared work record of `workSize` bytes from the
// interface heap, named after the task, whose first word is the task handle. The
// record is freed when the task dies, and a given handle is then cleared. Null when
// the task or record cannot be made.
Task* AdvStubCreateManager(Task* parent, uint32_t id, const char* name, size_t workSize,
                           Task** handle = nullptr);
// The work record of a stand-in manager task.
template <typename Work>
Work* AdvStubWorkOf(Task* task) {
    return task ? reinterpret_cast<Work*>(GetTaskUserData(task)) : nullptr;
}

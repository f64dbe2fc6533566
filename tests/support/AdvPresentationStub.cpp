#include "support/AdvPresentationStub.h"

#include <cstring>
#include <map>
#include <string>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "support/StubLog.h"

namespace {

struct Answer {
    int32_t value;
    uint32_t callsLeft;  // 0: for good
};

std::map<std::string, Answer>& Answers() {
    static std::map<std::string, Answer> answers;
    return answers;
}

// The global handles of managers that keep one, cleared when their task dies.
std::map<Task*, Task**>& Handles() {
    static std::map<Task*, Task**> handles;
    return handles;
}

uint32_t ManagerProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgKill) {
        auto handle = Handles().find(task);
        if (handle != Handles().end()) {
            // The caller's variable may hold another task by now, so it is cleared only while it
            // still names this one.
            if (*handle->second == task) *handle->second = nullptr;
            Handles().erase(handle);
        }
        if (void* work = reinterpret_cast<void*>(GetTaskUserData(task)))
            MemoryAreas::FreeInterface(work);
        SetTaskUserData(task, 0);
    }
    return kTaskStepWalkChildren;
}

}  // namespace

int32_t AdvStubAnswer(const char* name, int32_t neutral) {
    StubCall(name);
    auto found = Answers().find(name);
    if (found == Answers().end()) return neutral;
    const int32_t value = found->second.value;
    // Held for 2 calls, the first leaves 1 and the second erases the entry, so the third gets the
    // neutral answer.
    if (found->second.callsLeft != 0 && --found->second.callsLeft == 0) Answers().erase(found);
    return value;
}

void AdvStubCall(const char* name) {
    StubCall(name);
}

void AdvStubSetAnswer(const char* name, int32_t value) {
    Answers()[name] = Answer{value, 0};
}

void AdvStubHoldAnswer(const char* name, int32_t value, uint32_t calls) {
    if (calls == 0) {
        // A stored count of 0 would mean for good, so a hold of no calls removes the entry
        // instead.
        Answers().erase(name);
        return;
    }
    Answers()[name] = Answer{value, calls};
}

void AdvStubClearAnswers() {
    Answers().clear();
}

Task* AdvStubCreateManager(Task* parent, uint32_t id, const char* name, size_t workSize,
                           Task** handle) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, kTaskOptNoCreateMsg, name, id, 0, ManagerProc, 0);
    if (!task) return nullptr;
    // The record has room for the task handle copied into it below, even when workSize is 0.
    void* work =
        MemoryAreas::AllocInterfaceLow(workSize < sizeof(Task*) ? sizeof(Task*) : workSize, name);
    if (!work) {
        KillTask(task);
        return nullptr;
    }
    std::memcpy(work, &task, sizeof task);
    SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    if (handle) {
        *handle = task;
        Handles()[task] = handle;
    }
    return task;
}

// Stand-in for the record screen's scene list until it lands (declared in
// Game/screens/records/UiRecordPages.h): a task that answers 1 at its first step with
// the first open scene of its character, or -1 when the character has none.
#include <cstring>

#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordPages.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

// The result is 0 until a step has searched, then 1 or -1; sceneId means something only with a
// result of 1.
struct TableStubWork {
    uint32_t character;
    uint32_t sceneId;
    int32_t result;
};

TableStubWork* WorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<TableStubWork*>(GetTaskUserData(task)) : nullptr;
}

uint32_t TableStubProc(TaskManager*, uint32_t message, Task* task) {
    TableStubWork* work = WorkOf(task);
    switch (message) {
        case kTaskMsgCreate:
            work = static_cast<TableStubWork*>(
                MemoryAreas::AllocInterfaceLow(sizeof(TableStubWork), "UiRecordTable"));
            // Failure is reported before any user data is stored.
            if (work == nullptr) return 1;
            std::memset(work, 0, sizeof *work);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        case kTaskMsgKill:
            // Cleared before the memory goes back, so WorkOf cannot hand out the freed work.
            SetTaskUserData(task, 0);
            if (work != nullptr) MemoryAreas::FreeInterface(work);
            return 0;
        case kTaskMsgStep: {
            if (work == nullptr) return kTaskStepKill;
            // One search per activation: the answer stays until uiRecordTableSetActive zeroes it.
            if (work->result != 0) return 0;
            // Scenes are tried in group order and the first open one ends the search: with scenes
            // 0 and 1 closed and 2 open, n reaches 2. A count of 0 falls straight through to -1.
            const uint32_t count = dbExRecordCountInGroup(work->character);
            for (uint32_t n = 0; n < count; ++n) {
                const void* scene = dbExRecordNthInGroup(work->character, n);
                if (!dbExRecordIsOpen(scene)) continue;
                work->sceneId = static_cast<uint32_t>(dbGetField0(scene));
                work->result = 1;
                return 0;
            }
            work->result = -1;
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

bool UiRecordTable(Task* parent, uint32_t kind, int32_t, uint32_t character) {
    Task* task = CreateTask(parent, 0, "UiRecordTable", kind, 0, TableStubProc, 0);
    TableStubWork* work = WorkOf(task);
    if (work == nullptr) return false;
    // The create message zeroed the work, so the character has to be filled in before a step
    // searches with it.
    work->character = character;
    return true;
}

int32_t uiRecordTableGetResult(Task* task, UiRecordChoice* choice) {
    TableStubWork* work = WorkOf(task);
    if (work == nullptr) return -1;
    // The choice is written only with an answer of 1; otherwise the caller's value stays as it
    // was.
    if (choice != nullptr && work->result == 1) choice->sceneId = work->sceneId;
    return work->result;
}

void uiRecordTableSetActive(Task* task, bool active) {
    TableStubWork* work = WorkOf(task);
    if (work == nullptr) return;
    if (active) {
        ActivateTask(task);
        // Back to unanswered, so the next step searches again. Deactivating leaves the old result
        // readable.
        work->result = 0;
    } else {
        DeactivateTask(task);
    }
}

void uiRecordTableSelectScene(Task*, uint32_t) {}
void uiRecordTableDraw(Task*, float) {}

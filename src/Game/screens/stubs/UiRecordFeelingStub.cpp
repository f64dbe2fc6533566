// Stand-in for the record screen's feeling choices until they land (declared in
// Game/screens/records/UiRecordPages.h): a task that answers 1 with option 0 at its
// first step, or what a test set.
#include <cstring>

#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/stubs/UiRecordFeelingStub.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

// Shared by both gauges and read at the answering step, so a change also reaches tasks that are
// open but unanswered.
int32_t gAnswer = 1;
uint16_t gOption = 0;

// Allocated on the create message and freed on the kill message; the task's user word holds the
// pointer.
struct FeelingStubWork {
    uint32_t mode;
    // 0 means unanswered, so a preset answer of 0 keeps the task open.
    int32_t result;
    uint16_t option;
};

// Gives null for a missing task and for one whose user word is 0, so callers need a single check.
FeelingStubWork* WorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<FeelingStubWork*>(GetTaskUserData(task)) : nullptr;
}

uint32_t FeelingStubProc(TaskManager*, uint32_t message, Task* task) {
    FeelingStubWork* work = WorkOf(task);
    switch (message) {
        case kTaskMsgCreate:
            work = static_cast<FeelingStubWork*>(
                MemoryAreas::AllocInterfaceLow(sizeof(FeelingStubWork), "UiRecordFeeling"));
            if (work == nullptr) return 1;
            std::memset(work, 0, sizeof *work);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        case kTaskMsgKill:
            // The word is cleared before the block is freed, so WorkOf cannot hand out a dangling
            // pointer.
            SetTaskUserData(task, 0);
            if (work != nullptr) MemoryAreas::FreeInterface(work);
            return 0;
        case kTaskMsgStep:
            if (work == nullptr) return kTaskStepKill;
            // Answer and option are taken together once; later changes to the preset values leave
            // them alone until reactivation resets the result.
            if (work->result == 0) {
                work->result = gAnswer;
                work->option = gOption;
            }
            return 0;
        default:
            return 0;
    }
}

Task* Create(Task* parent, uint32_t kind, uint32_t mode) {
    Task* task = CreateTask(parent, 0, "UiRecordFeeling", kind, 0, FeelingStubProc, 0);
    // Relies on the create message having been handled inside CreateTask: that is what allocates
    // the work, and its memset would wipe a mode stored earlier.
    if (FeelingStubWork* work = WorkOf(task)) work->mode = mode;
    return task;
}

}  // namespace

Task* uiRecordFeelingCreateGauge1(Task* parent, uint32_t kind, int32_t) {
    return Create(parent, kind, 0);
}

Task* uiRecordFeelingCreateGauge2(Task* parent, uint32_t kind, int32_t) {
    return Create(parent, kind, 1);
}

int32_t uiRecordFeelingGetResult(Task* task, UiRecordChoice* choice) {
    FeelingStubWork* work = WorkOf(task);
    if (work == nullptr) return -1;
    // Only answer 1 writes to the choice, and only the field of this task's gauge; with other
    // answers the caller's values stay as they were.
    if (choice != nullptr && work->result == 1) {
        if (work->mode == 0) choice->feeling1 = work->option;
        else choice->feeling2 = work->option;
    }
    return work->result;
}

bool uiRecordFeelingIsLoading(Task*) {
    return false;
}

void uiRecordFeelingSetActive(Task* task, bool active) {
    FeelingStubWork* work = WorkOf(task);
    if (work == nullptr) return;
    if (active) {
        ActivateTask(task);
        // Reopens the question: the next step sees 0 and takes the preset answer and option
        // afresh.
        work->result = 0;
    } else {
        DeactivateTask(task);
    }
}

void uiRecordFeelingDraw(Task*, float) {}

void StubRecordFeelingSetAnswer(int32_t answer, uint16_t option) {
    gAnswer = answer;
    gOption = option;
}

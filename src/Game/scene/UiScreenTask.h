// The task procedure the interface screens share. When the task is made, the screen's
// work is allocated zero-filled from the interface heap under the screen's name (a
// failed allocation refuses the task), filled by the screen's open (an open that fails
// has what it took released and refuses the task too) and kept as the task's user data;
// a screen that names a draw procedure gets its draw task registered then, in
// work->draw, with the screen's task as its user data. Each frame the screen's update
// runs while the work is there, and the children are walked after it; an update that
// answers false ends the task. When the task dies the work comes off the task, the
// screen releases what it holds, the registered draw task is killed and the work is
// freed. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

template <class Work>
struct UiScreenTask {
    const char* name;                        // the work's name on the interface heap
    bool (*open)(Task* task, Work* work);    // fills the zeroed work; false refuses the task
    bool (*update)(Task* task, Work* work);  // one frame; false ends the screen
    void (*release)(Work* work);             // frees what the work holds (null: nothing)
    const char* drawName = nullptr;          // the draw task registered with drawProc
    TaskCallback drawProc = nullptr;         // null: the screen draws by its own means
    bool fromTop = false;                    // the work from the top of the interface heap
};

template <class Work>
Work* uiScreenWork(Task* task) {
    return advTaskWork<Work>(task);
}

// The screen's draw task, when it is registered, comes at drawPriority.
template <class Work>
uint32_t uiScreenTaskProc(uint32_t message, Task* task, const UiScreenTask<Work>& screen,
                          int32_t drawPriority = 0) {
    constexpr uint32_t kCreateRefused = 1;
    constexpr bool kHasDraw = requires(Work* work) { work->draw = static_cast<Task*>(nullptr); };
    Work* work = uiScreenWork<Work>(task);
    switch (message) {
        case kTaskMsgCreate: {
            if (work != nullptr) return 0;
            void* block = screen.fromTop
                              ? MemoryAreas::AllocInterfaceHigh(sizeof(Work), screen.name)
                              : MemoryAreas::AllocInterfaceLow(sizeof(Work), screen.name);
            if (block == nullptr) return kCreateRefused;
            std::memset(block, 0, sizeof(Work));
            work = static_cast<Work*>(block);
            if (screen.open != nullptr && !screen.open(task, work)) {
                if (screen.release != nullptr) screen.release(work);
                MemoryAreas::FreeInterface(work);
                return kCreateRefused;
            }
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            if constexpr (kHasDraw)
                if (screen.drawProc != nullptr)
                    work->draw = RegisterDrawScreenTask(screen.drawName, drawPriority,
                                                        screen.drawProc,
                                                        reinterpret_cast<uintptr_t>(task));
            return 0;
        }
        case kTaskMsgKill:
            SetTaskUserData(task, 0);
            if (work == nullptr) return 0;
            if (screen.release != nullptr) screen.release(work);
            if constexpr (kHasDraw)
                if (screen.drawProc != nullptr && work->draw != nullptr) KillTask(work->draw);
            MemoryAreas::FreeInterface(work);
            return 0;
        case kTaskMsgStep:
            return work != nullptr && screen.update(task, work) ? kTaskStepWalkChildren
                                                                : kTaskStepKill;
        default:
            return 0;
    }
}

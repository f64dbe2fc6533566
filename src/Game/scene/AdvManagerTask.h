// The task procedure a scene manager shares with the others: its work is allocated
// zero-filled from the interface heap under the manager's name when the task is made
// (a failed allocation refuses the task), opens with the task handle, and is freed when
// the task dies; each frame the manager's children run while the work is there. The
// manager's own task is kept in *manage (when given) so that its lookups find it.
//
// A manager whose work holds more than zeros passes `open`, called on the fresh work
// before the task is registered; one whose work owns other things passes `close`,
// called on the work as the task dies, after the handle is cleared and before the
// work is freed.
#pragma once

#include <cstdint>
#include <cstring>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

template <class Work>
uint32_t advManagerTaskProc(uint32_t message, Task* task, const char* name, Task** manage,
                            void (*open)(Work*) = nullptr, void (*close)(Work*) = nullptr) {
    constexpr uint32_t kCreateRefused = 1;
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(Work), name);
            if (!block) return kCreateRefused;
            std::memset(block, 0, sizeof(Work));
            auto* work = static_cast<Work*>(block);
            work->task = task;
            if (open) open(work);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(block));
            if (manage) *manage = task;
            return 0;
        }
        case kTaskMsgKill: {
            if (manage && *manage == task) *manage = nullptr;
            auto* work = reinterpret_cast<Work*>(GetTaskUserData(task));
            SetTaskUserData(task, 0);
            if (work) {
                if (close) close(work);
                MemoryAreas::FreeInterface(work);
            }
            return 0;
        }
        case kTaskMsgStep:
            return GetTaskUserData(task) ? kTaskStepWalkChildren : kTaskStepKill;
        default:
            return 0;
    }
}

// The task procedure a scene manager shares with the others: its work is allocated
// zero-filled from the interface heap under the manager's name when the task is made
// (a failed allocation refuses the task), opens with the task handle, and is freed when
// the task dies; each frame the manager's children run while the work is there. The
// manager's own task is kept in *manage so that its lookups find it.
#pragma once

#include <cstdint>
#include <cstring>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

template <class Work>
uint32_t advManagerTaskProc(uint32_t message, Task* task, const char* name, Task** manage) {
    constexpr uint32_t kCreateRefused = 1;
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(Work), name);
            if (!block) return kCreateRefused;
            std::memset(block, 0, sizeof(Work));
            static_cast<Work*>(block)->task = task;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(block));
            *manage = task;
            return 0;
        }
        case kTaskMsgKill:
            if (void* block = reinterpret_cast<void*>(GetTaskUserData(task)))
                MemoryAreas::FreeInterface(block);
            SetTaskUserData(task, 0);
            if (*manage == task) *manage = nullptr;
            return 0;
        case kTaskMsgStep:
            return GetTaskUserData(task) ? kTaskStepWalkChildren : kTaskStepKill;
        default:
            return 0;
    }
}

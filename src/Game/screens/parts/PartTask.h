// The root task procedure of the start and logo parts. When the task is made, the
// part's work is allocated zero-filled from the interface heap under the part's name
// and filled by its open; a failed allocation keeps the task without work, so the part
// has nothing to show and hands over on its first frame. Each frame the part's step
// runs, and the children are walked after it, until the step answers that the part has
// ended: then the work is released and the next part is started, and the task dies.
// The running task is kept in the part's own slot for its queries. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

template <class Work>
struct PartTask {
    const char* name;             // the work's name on the interface heap
    void (*open)(Work* work);     // fills the zeroed work (null: nothing)
    bool (*step)(Work* work);     // one frame; true once the part has ended
    void (*release)(Work* work);  // frees what the work holds (null: nothing)
    void (*next)();               // starts the part that follows
};

template <class Work>
Work* partWork(Task* task) {
    return advTaskWork<Work>(task);
}

// The seconds of one frame at the device's averaged rate; 0 while it is not positive.
inline float partFrameSeconds() {
    const float rate = gfxGetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

template <class Work>
void partFreeWork(Task* task, const PartTask<Work>& part) {
    Work* work = partWork<Work>(task);
    if (work == nullptr) return;
    if (part.release != nullptr) part.release(work);
    MemoryAreas::FreeInterface(work);
    SetTaskUserData(task, 0);
}

template <class Work>
uint32_t partTaskProc(uint32_t message, Task* task, const PartTask<Work>& part, Task** current) {
    switch (message) {
        case kTaskMsgCreate: {
            auto* work =
                static_cast<Work*>(MemoryAreas::AllocInterfaceLow(sizeof(Work), part.name));
            if (work != nullptr) {
                std::memset(work, 0, sizeof *work);
                if (part.open != nullptr) part.open(work);
            }
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            *current = task;
            return 0;
        }
        case kTaskMsgKill:
            partFreeWork(task, part);
            if (*current == task) *current = nullptr;
            return 0;
        case kTaskMsgStep: {
            Work* work = partWork<Work>(task);
            if (work != nullptr && !part.step(work)) return kTaskStepWalkChildren;
            partFreeWork(task, part);
            part.next();
            return kTaskStepKill;
        }
        default:
            return 0;
    }
}

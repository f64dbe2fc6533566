// The "UtilMovie" task: the utility movie run by itself under a parent task, with its
// draw task, until the movie ends or is ended by a press or a click. It reads the
// movie's file name from the movie table, through the screens' services the game
// installs at start-up (no table: no movie).
#include "DeviceLayer/ScreenServices.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"

namespace {

struct UtilMovieTaskData {
    Task* drawTask;
    uint32_t buttonMask;
    uint32_t flags;
};

// The draw task's call: the utility movie's quad.
uint32_t DrawProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) UtilMovieDraw();
    return kTaskStepWalkChildren;
}

void FreeTaskData(Task* task) {
    auto* data = reinterpret_cast<UtilMovieTaskData*>(GetTaskUserData(task));
    if (data == nullptr) return;
    if (data->drawTask != nullptr) KillTask(data->drawTask);
    MemoryAreas::FreeInterface(data);
    SetTaskUserData(task, 0);
}

uint32_t TaskProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            auto* data = static_cast<UtilMovieTaskData*>(
                MemoryAreas::AllocInterfaceLow(sizeof(UtilMovieTaskData), "UtilMovie"));
            if (data == nullptr) return 1;
            *data = UtilMovieTaskData{nullptr, UtilMovieDefaultMask(), 0};
            data->drawTask = RegisterDrawScreenTask("UtilMovie-Draw", 0, DrawProc, 0);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(data));
            return 0;
        }
        case kTaskMsgStep: {
            const auto* data = reinterpret_cast<UtilMovieTaskData*>(GetTaskUserData(task));
            if (data != nullptr && UtilMovieUpdate(data->buttonMask)) return kTaskStepWalkChildren;
            FreeTaskData(task);
            return kTaskStepKill;
        }
        case kTaskMsgKill:
            FreeTaskData(task);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

bool UtilMovieCreate(Task* parent, uint32_t kind, const void* record,
                     const UtilMovieOptions* options) {
    if (parent == nullptr || record == nullptr) return false;
    if (!UtilMovieStart(ScrDbGetString4(record))) return false;
    Task* task = CreateTask(parent, 0, "UtilMovie", kind, 0, TaskProc, 0);
    if (task == nullptr) return true;  // the movie plays undrawn
    if (auto* data = reinterpret_cast<UtilMovieTaskData*>(GetTaskUserData(task))) {
        data->buttonMask = options != nullptr ? options->buttonMask : UtilMovieDefaultMask();
        data->flags = options != nullptr ? options->flags : 0;
    }
    return true;
}

bool UtilMovieCreateByName(Task* parent, uint32_t kind, const char* name,
                           const UtilMovieOptions* options) {
    return UtilMovieCreate(parent, kind, ScrDbEntryMovieFind(name), options);
}


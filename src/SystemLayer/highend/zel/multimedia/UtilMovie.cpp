#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"

#include <cstdio>
#include <cstring>

#include "SystemLayer/highend/loader/stubs/DataBaseMovieStub.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {

constexpr size_t kPathSize = 256;

mmHandle* gCurrent = nullptr;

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

bool NewClick() {
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    return touch != nullptr && touch->MouseTriggered(kMouseLeft) != 0;
}

}  // namespace

uint32_t UtilMovieDefaultMask() {
    return MkPadDecideMask | MkPadCancelMask | kUtilMovieExtraButton;
}

bool UtilMovieStartEx(int32_t archiveId, const char* path) {
    if (gCurrent != nullptr || path == nullptr) return false;
    char absolute[kPathSize];
    std::snprintf(absolute, sizeof absolute, "%s%s", path[0] == '/' ? "" : "/", path);
    char chosen[kPathSize];
    if (!UtilMovieMakeLowPath(chosen, absolute, sizeof chosen)) return false;
    gCurrent = mmPlayMOVIE(archiveId, chosen, -1, 0);
    return gCurrent != nullptr;
}

bool UtilMovieStart(const char* path) {
    return UtilMovieStartEx(kUtilMovieArchive, path);
}

bool UtilMovieUpdate(uint32_t buttonMask) {
    if (gCurrent == nullptr) return false;
    if (mmIsMovieEnd()) {
        gCurrent = nullptr;
        return false;
    }
    const MkPadState* pad = MkPadGetState(0);
    if ((pad != nullptr && pad->IsTriggered(buttonMask) != 0) || NewClick()) mmStopMOVIE(1, -1);
    return true;
}

void UtilMovieDraw() {
    GptTexture* texture = gCurrent != nullptr ? mmHandleGetMovieTexture(gCurrent) : nullptr;
    if (texture == nullptr) return;
    gptResetViewMatrix();
    gptSetBlendMode(0);
    gptSetCullMode(0);
    gptSetDepthState(4, 1);
    const float w = static_cast<float>(kPrimScreenWidth), h = static_cast<float>(kPrimScreenHeight);
    const PrimVertex quad[4] = {
        {0, h, 0, 1, 1, 1, 1, 1, 0, 1},
        {0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
        {w, h, 0, 1, 1, 1, 1, 1, 1, 1},
        {w, 0, 0, 1, 1, 1, 1, 1, 1, 0},
    };
    gptDrawPrimitive(kPrimTriangleStrip, quad, 2, texture);
}

bool UtilMovieCreate(Task* parent, uint32_t kind, const DbMovieRecord* record,
                     const UtilMovieOptions* options) {
    if (parent == nullptr || record == nullptr) return false;
    if (!UtilMovieStart(dbGetString4(record))) return false;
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
    return UtilMovieCreate(parent, kind, dbEntryMovieFind(name), options);
}


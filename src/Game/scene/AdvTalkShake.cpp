/*
 * Runs the shake of the talk windows as one small task per window under a single manager task. The
 * setters only fill in a window's requests and mark the axis as pending; nothing moves until
 * advTalkShakeStartAll hands the pending requests to the channels and sets the task active. From
 * then on ShakeProc advances the channels at each step and keeps their offsets, which drawing code
 * can read through advTalkShakeGetOffset. Without the manager, held in gManage, the setters and
 * the start do nothing.
 */
#include "Game/scene/AdvTalkShake.h"

#include <new>

#include "DeviceLayer/FrameRate.h"
#include "Game/scene/AdvManagerTask.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr const char* kManageName = "AdvTalkShakeManage";
constexpr const char* kShakeName = "AdvTalkShake";
constexpr uint32_t kCreateRefused = 1;
// Script values are hundredths: a time of 50 becomes 0.5 s and an amplitude of 250 becomes 2.5.
constexpr float kPercent = 0.01f;
enum : uint32_t { kAxisX = 0, kAxisY = 1 };

Task* gManage = nullptr;

AdvTalkShakeState* StateOf(Task* task) {
    return advTaskWork<AdvTalkShakeState>(task);
}

// A channel whose time is up still counts while its last offset is not zero, so the task is not
// ended with the window left displaced.
bool Runs(const AdvShakeChannel& channel) {
    return channel.envelope.time < channel.envelope.duration || channel.offset != 0.0f;
}

uint32_t ShakeProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvTalkShakeState), kShakeName);
            // A non-zero return refuses the creation, so without memory no task is left that lacks
            // its work.
            if (!block) return kCreateRefused;
            auto* state = new (block) AdvTalkShakeState{};
            state->task = task;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(state));
            return 0;
        }
        case kTaskMsgKill:
            if (AdvTalkShakeState* state = StateOf(task)) {
                if (state->active)
                    DebugPrint("advTalkShake : window %u ends its shake\n", GetTaskKind(task));
                MemoryAreas::FreeInterface(state);
            }
            // Cleared after the block is freed, so that StateOf cannot hand out the freed work.
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep: {
            AdvTalkShakeState* state = StateOf(task);
            if (!state) return kTaskStepKill;
            // Requests have been set but the page flush has not come yet: the task idles here
            // instead of ending for want of a running channel.
            if (!state->active) return 0;
            const float rate = gfxGetFrameRate();
            // Seconds per frame, for example 1 / 60 = 0.0167. A rate of 0 gives a delta of 0
            // rather than a division by zero.
            const float delta = rate > 0.0f ? 1.0f / rate : 0.0f;
            bool running = false;
            for (uint32_t axis = 0; axis < kAdvTalkShakeAxes; ++axis) {
                // The step comes before the test, so the decision uses this frame's offset. Each
                // axis is stepped even when an earlier one is already known to run.
                state->offset[axis] = advDispShakeStep(&state->channel[axis], delta);
                running = running || Runs(state->channel[axis]);
            }
            return running ? static_cast<uint32_t>(kTaskStepWalkChildren) : kTaskStepKill;
        }
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvTalkShakeManageWork>(message, task, kManageName, &gManage);
}

// The window id is the kind word of the child task, which makes it the key of the search under the
// manager.
Task* FindTask(int32_t windowId) {
    return gManage ? advTaskFindChild(reinterpret_cast<const void*>(GetTaskUserData(gManage)),
                                      static_cast<uint32_t>(windowId))
                   : nullptr;
}

AdvTalkShakeState* FindOrCreate(int32_t windowId) {
    if (!gManage) return nullptr;
    Task* task = FindTask(windowId);
    if (!task)
        task = CreateTask(gManage, 0, kShakeName, static_cast<uint32_t>(windowId), 0, ShakeProc, 0);
    // For a new task this reads the work that ShakeProc attached on the create message; it is null
    // when the creation was refused, which the callers check.
    return StateOf(task);
}

// Writes all of an axis's request except the duration, which advTalkShakeSetTime sets for both
// axes. The two calls may therefore come in either order before the start.
void SetAxis(uint32_t axis, uint32_t bit, int32_t windowId, int32_t wave, int32_t mode,
             int32_t period, int32_t amplitude) {
    AdvTalkShakeState* state = FindOrCreate(windowId);
    if (!state) return;
    AdvShakeRequest& request = state->request[axis];
    request.kind = static_cast<uint8_t>(wave);
    request.mode = static_cast<uint8_t>(mode);
    request.period = static_cast<int16_t>(period);
    request.amplitude = static_cast<float>(amplitude) * kPercent;
    state->pending |= bit;
}

}  // namespace

Task* advTalkShakeManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

void advTalkShakeSetTime(int32_t windowId, int32_t time) {
    AdvTalkShakeState* state = FindOrCreate(windowId);
    if (!state) return;
    const float seconds = static_cast<float>(time) * kPercent;
    state->request[kAxisX].duration = seconds;
    state->request[kAxisY].duration = seconds;
}

void advTalkShakeSetX(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude) {
    SetAxis(kAxisX, kAdvTalkShakePendingX, windowId, wave, mode, period, amplitude);
}

void advTalkShakeSetY(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude) {
    SetAxis(kAxisY, kAdvTalkShakePendingY, windowId, wave, mode, period, amplitude);
}

void advTalkShakeStartAll() {
    if (!gManage) return;
    for (Task* child = gManage->firstChild; child; child = child->next) {
        AdvTalkShakeState* state = StateOf(child);
        if (!state) continue;
        // Only axes that were set are started. The bits stay set, so another call while the task
        // lives starts the same requests again.
        if (state->pending & kAdvTalkShakePendingX)
            advDispShakeStart(&state->channel[kAxisX], &state->request[kAxisX]);
        if (state->pending & kAdvTalkShakePendingY)
            advDispShakeStart(&state->channel[kAxisY], &state->request[kAxisY]);
        if (!state->active)
            DebugPrint("advTalkShake : window %u starts its shake\n", GetTaskKind(child));
        // Set even if no axis was pending, as after advTalkShakeSetTime alone; the task's next
        // step then ends it if no channel runs.
        state->active = 1;
    }
}

AdvTalkShakeState* advTalkShakeFind(int32_t windowId) {
    return StateOf(FindTask(windowId));
}

bool advTalkShakeGetOffset(int32_t windowId, float* x, float* y) {
    const AdvTalkShakeState* state = advTalkShakeFind(windowId);
    if (x) *x = state ? state->offset[kAxisX] : 0.0f;
    if (y) *y = state ? state->offset[kAxisY] : 0.0f;
    return state != nullptr;
}

// The message-window shake: batch code 18 sets a horizontal and a vertical shake (wave,
// mode, period, amplitude) and a common decay time for a window; the manager
// "AdvTalkShakeManage" keeps one "AdvTalkShake" task per window with a shake set (its
// kind word the window id), the page flush starts them, and a task ends once its shakes
// have died away. The offsets are kept in each task's work. Main thread only.
#pragma once

#include <cstdint>

#include "Game/scene/AdvDisplayBlock.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvTalkShakeAxes = 3;  // x, y and a third that code 18 never sets

// Pending bits of a shake task.
enum : uint32_t {
    kAdvTalkShakePendingX = 0x100,
    kAdvTalkShakePendingY = 0x200,
};

struct AdvTalkShakeManageWork {
    Task* task;
};
ADV_WORK_OPENS_WITH_TASK(AdvTalkShakeManageWork);

// The work of an "AdvTalkShake" task.
struct AdvTalkShakeState {
    Task* task;
    AdvShakeRequest request[kAdvTalkShakeAxes];
    uint32_t pending;
    AdvShakeChannel channel[kAdvTalkShakeAxes];
    float offset[kAdvTalkShakeAxes];  // each channel's last output
    int32_t active;                   // the shakes have been started
};
ADV_WORK_OPENS_WITH_TASK(AdvTalkShakeState);

// The "AdvTalkShakeManage" task under parent (null: the work root).
Task* advTalkShakeManageCreate(Task* parent, uint32_t id);
// Both requests' decay time := time x 0.01 s, on the window's task (made when missing).
void advTalkShakeSetTime(int32_t windowId, int32_t time);
// The x (y) request of the window's task (made when missing), amplitude x 0.01.
void advTalkShakeSetX(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude);
void advTalkShakeSetY(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude);
// Every task: its pending requests start their channels and the task becomes active.
void advTalkShakeStartAll();
// The window's task's work, or null.
AdvTalkShakeState* advTalkShakeFind(int32_t windowId);
// The window's last x and y offsets; false (and 0, 0) without a task.
bool advTalkShakeGetOffset(int32_t windowId, float* x, float* y);

// Stand-in for the screen effect (tint and white fades over the scene) until its
// manager lands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDisplayParam.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvScreenEffectChannels = 5;
constexpr size_t kAdvScreenEffectManageSize = 292;
constexpr uint32_t kAdvScreenEffectFades = 10;

// The part of the manager's record the busy test reads.
struct AdvScreenEffectManageWork {
    Task* task;
    AdvTween fades[kAdvScreenEffectFades];
};

// The mode and the five channel levels.
void advScreenEffectCaptureState(AdvStateSnapshot* snapshot);
// The draw hooks of the three AdvScreenEffect tasks.
void advScreenEffectHookDraw();
// The AdvScreenEffectManage task (292-byte record).
Task* advScreenEffectManageCreate(Task* parent, uint32_t id);
// The manager's work, or null.
AdvScreenEffectManageWork* advScreenEffectManageGetWork();
void advScreenEffectManageUpdate();
void advScreenEffectReset();
void advScreenEffectRestoreState(AdvStateSnapshot* snapshot);
// Mode 0 off, 1 tint, 2 white; channel below 5.
void advScreenEffectSetFade(uint32_t mode, uint32_t channel, float fadeInSeconds,
                            float fadeOutSeconds);

// Stand-in for the blackout layers (wipes) until their manager lands: the engine's
// reserved layer, the per-frame step, capture and restore, and the executor of batch
// code 11. Every call is recorded; the neutral answers let play go on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// State bits of the blackout layers.
enum : uint32_t {
    kAdvBlackoutFadingIn = 1,
    kAdvBlackoutFadingOut = 2,
    kAdvBlackoutShown = 4,
    kAdvBlackoutReserved = 8,
};
constexpr int32_t kAdvBlackoutSystemLayerId = -20010;

// The manager's work record; its first word is its task.
struct AdvBlackoutManageWork {
    Task* task;
};

// Writes each layer's id, phase, colours and alpha into the snapshot.
void advBlackoutCaptureState(AdvStateSnapshot* snapshot);
// OR of the layers' phases.
uint32_t advBlackoutGetStateBits(bool reservedOnly);
// True while a layer fades in or out.
bool advBlackoutIsBusy();
// The AdvBlackoutManage task.
Task* advBlackoutManageCreate(Task* parent, uint32_t id);
// One frame of every layer (held while something loads).
void advBlackoutManageUpdate(bool loading, bool excludeReserved);
void advBlackoutResetAll();
void advBlackoutRestoreState(AdvStateSnapshot* snapshot);
// n frames of every non-reserved layer; a negative n finishes them.
void advBlackoutStepAll(int32_t frames);
// The reserved layer is absent, off or fully shown.
bool advBlackoutSysFadeDone();
void advBlackoutSysFadeOut();
void advBlackoutSysSetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alphaStart,
                            uint8_t alphaEnd);
void advBlackoutSysSetGrid(int32_t columns, int32_t rows);
void advBlackoutSysSetMode(uint32_t modeBits, int32_t parameter);
void advBlackoutSysSetTiming(int32_t delay, int32_t step, int32_t extra);
void advBlackoutSysShow(uint8_t red, uint8_t green, uint8_t blue);
// Executor of batch code 11.
bool advBlackoutCommand(Batch_item* item);

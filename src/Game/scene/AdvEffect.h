// Effects: animated 2-D overlays (rain, sparks, flashes) played from frame-animation
// containers. The manager "AdvEffectManage" holds one task per effect, named with the
// script's effect number in decimal, whose kind word is that number. The effect command
// (batch code 16) creates, starts, stops, moves and fades them; each effect keeps the 64
// global flags and 4 owner variables of its animation so that a saved scene can be
// rebuilt. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Busy masks.
enum : uint32_t {
    kAdvEffectLoading = 1,
    kAdvEffectFading = 2,
};

// Sub-operations of the effect command (item parameter 0).
enum : int32_t {
    kAdvEffectOpDelete = 1,
    kAdvEffectOpCreate = 2,
    kAdvEffectOpStop = 3,
    kAdvEffectOpStart = 4,
    kAdvEffectOpStopAlso = 5,
    kAdvEffectOpWait = 6,
    kAdvEffectOpFlag = 7,
    kAdvEffectOpPosition = 8,
    kAdvEffectOpFade = 9,
};

// Steps of an effect task.
enum : uint8_t {
    kAdvEffectIdle = 0,
    kAdvEffectWaitFile = 1,
    kAdvEffectStart = 2,
    kAdvEffectFirstFrame = 3,
    kAdvEffectPlaying = 4,
};

constexpr uint32_t kAdvEffectFlagCount = 64;
constexpr uint32_t kAdvEffectOwnerVarCount = 4;
// The effects' region of a state snapshot: 20 entries of 336 bytes, in child order.
constexpr uint32_t kAdvEffectStateEntries = 20;
constexpr uint32_t kAdvEffectStateSize = 336;

// What a state snapshot stores of an effect.
struct AdvEffectStored {
    int32_t id;         // the script's effect number (also the task's kind word)
    uint32_t resource;  // number of the effect file; 0 marks an empty snapshot entry
    float position[3];
    uint32_t reserved[3];
    float scale[3];
    float colour[4];                            // 1, 1, 1, 0 until the effect starts playing
    int32_t flag[kAdvEffectFlagCount];          // values recorded for the global flags
    int32_t ownerVar[kAdvEffectOwnerVarCount];  // the instance's owner variables
    uint32_t stopped;  // 1 after the instance was stopped, 0 after it was started
};
static_assert(sizeof(AdvEffectStored) == kAdvEffectStateSize);
static_assert(std::is_trivially_copyable_v<AdvEffectStored>);

// An effect task's work: the stored part, then the live handles.
struct AdvEffectRecord {
    AdvEffectStored stored;
    LrlWork* animation;          // the loaded effect file; null until loading starts
    LrlTransformBlock instance;  // the running animation's owner block
    EaseCurve fade;              // 1 to 0, set by sub-op 9
    uint8_t step;
};
static_assert(offsetof(AdvEffectRecord, stored) == 0);

// The manager's work.
struct AdvEffectManage {
    Task* task;
};
ADV_WORK_OPENS_WITH_TASK(AdvEffectManage);

// The "AdvEffectManage" task under the parent (the work root when null), with that kind word.
Task* advEffectManageCreate(Task* parent, uint32_t id);
// The record of the effect with that id, or null.
AdvEffectRecord* advEffectFind(int32_t id);
// Executor of batch code 16: true when done, false to be called again next frame.
bool advEffectCommand(Batch_item* item);
// True when the OR over all effects of 1 (file still loading) and 2 (fade running) meets
// the mask.
bool advEffectIsBusy(uint32_t mask);
void advEffectDeleteAll();
void advEffectFinishFades();
// Up to 20 effects into the snapshot's region; the entries after them are cleared.
void advEffectCaptureState(AdvStateSnapshot* snapshot);
// The stored effects created again, their files loading.
void advEffectRestoreState(AdvStateSnapshot* snapshot);
// After a restore: false while any effect file still loads; then every effect restarts
// from its first entry with its stored position, scale, colour, flags and owner
// variables, and the answer is true.
bool advEffectReapplyState();

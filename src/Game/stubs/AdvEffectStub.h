// Stand-in for the novel's screen effects (animated effect files) until their manager
// lands: the effect tasks, their busy test, capture and restore, and the executor of
// batch code 16.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Busy masks.
enum : uint32_t {
    kAdvEffectLoading = 1,
    kAdvEffectFading = 2,
};

struct LrlWork;

// The work of the effect manager and of each effect task (a child of the manager
// whose kind word is the script's effect number).
struct AdvEffectManage {
    Task* task;
    LrlWork* frameAnimation;  // the effect's loaded frame-animation file
};

// Every effect record (up to 20 of 336 bytes).
void advEffectCaptureState(AdvStateSnapshot* snapshot);
void advEffectDeleteAll();
void advEffectFinishFades();
// An effect matches the mask.
bool advEffectIsBusy(uint32_t mask);
Task* advEffectManageCreate(Task* parent, uint32_t id);
// Once every restored effect has loaded, re-applies their saved global flags and colour
// slots and answers true; false while one still loads.
bool advEffectReapplyState();
void advEffectRestoreState(AdvStateSnapshot* snapshot);
// Executor of batch code 16.
bool advEffectCommand(Batch_item* item);

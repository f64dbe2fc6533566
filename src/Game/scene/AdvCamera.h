// Cameras: the scene's moves, turns, zooms, tints and shakes of what the player sees.
// The camera manager "AdvCameraManage" holds one camera task per kind (and one kind-3
// camera per character place); each camera has two slots, one per picture plane, and
// each slot is a display block with a queue of five move requests. The camera command
// (batch code 15) writes requests, the page flush starts the head requests, and every
// frame each camera steps its blocks and plays its queue one request after another.
// Pictures and characters read a slot's matrix, colour and shake terms when they draw.
// Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Camera kinds (each camera task's kind word) and their task names.
enum : uint32_t {
    kAdvCameraMain = 0,      // "AdvCamera-Main": pictures and characters
    kAdvCameraBg = 1,        // "AdvCamera-Bg": background pictures, after the main camera
    kAdvCameraCharaAll = 2,  // "AdvCamera-CharaAll": characters, after the main camera
    kAdvCameraCharaOne = 3,  // "AdvCamera-CharaOne": one character, bound by name
    kAdvCameraKinds = 4,
};

// Sub-operations of the camera command (item parameter 0).
enum : int32_t {
    kAdvCameraOpReset = 1,
    kAdvCameraOpPositionX = 2,
    kAdvCameraOpPositionY = 3,
    kAdvCameraOpOffsetX = 4,
    kAdvCameraOpOffsetY = 5,
    kAdvCameraOpRotation = 6,
    kAdvCameraOpScaleX = 7,
    kAdvCameraOpScaleY = 8,
    kAdvCameraOpColour = 9,
    kAdvCameraOpTurns = 10,
    kAdvCameraOpShake0 = 11,
    kAdvCameraOpShake1 = 12,
    kAdvCameraOpShake2 = 13,
    kAdvCameraOpEasing = 14,
    kAdvCameraOpFrames = 15,
};

// The cameras' region of a state snapshot: 12 entries of 660 bytes, one per camera task.
constexpr uint32_t kAdvCameraStateEntries = 12;
constexpr uint32_t kAdvCameraStateSize = 660;
constexpr uint32_t kAdvCameraStateKind = 0;       // i8, -1 for an empty entry
constexpr uint32_t kAdvCameraStateName = 1;       // 64 characters, zero-terminated
constexpr uint32_t kAdvCameraStateRequest = 68;   // the stored move request (108 bytes)
constexpr uint32_t kAdvCameraStateValues = 608;   // 13 f32: the block's current values
// Kind 4 in an entry restores nothing and is not counted.
constexpr int32_t kAdvCameraStateKindNone = 4;

// The manager's work.
struct AdvCameraManageWork {
    Task* task;
    uint32_t plane;  // the current picture plane (0 or 1), followed by kind-2 cameras
};
ADV_WORK_OPENS_WITH_TASK(AdvCameraManageWork);

// The "AdvCameraManage" task under the parent (the work root when null), with that kind word.
Task* advCameraManageCreate(Task* parent, uint32_t id);
// The camera manager's work, or null while there is none.
AdvCameraManageWork* advCameraManageGetWork();
// One camera task of kind 0..3 under the camera manager task; null for another kind or
// when its record cannot be made.
Task* advCameraCreate(Task* manager, uint32_t kind);

// The record of the first camera of a kind, or null.
AdvCameraData* advCameraFind(uint32_t kind);
// The record of the first camera of a kind whose name equals name, or null.
AdvCameraData* advCameraFindByName(uint32_t kind, const char* name);
// Slot 0 or 1 of the first camera of a kind at its start state, both when slot < 0.
void advCameraResetSlot(uint32_t kind, int32_t slot);
// Every queued move of every applied camera played to its end at once.
void advCameraResetAll();

void advCameraCaptureState(AdvStateSnapshot* snapshot);
// Re-applies the region; the caller then calls advCameraResetAll.
void advCameraRestoreState(AdvStateSnapshot* snapshot);

// Executor of batch code 15; always done.
bool advCameraCommand(Batch_item* item);

// The easing code of the script as a curve shape: 1 in-out, 2 ease-in, 3 ease-out,
// anything else linear.
uint32_t advCameraEasingType(int32_t code);

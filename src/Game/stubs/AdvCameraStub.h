// Stand-in for the novel's cameras until their manager lands: the camera manager and
// its camera tasks, capture and restore, and the executor of batch code 15.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Camera kinds and their task names.
enum : uint32_t {
    kAdvCameraMain = 0,      // "AdvCamera-Main"
    kAdvCameraBg = 1,        // "AdvCamera-Bg"
    kAdvCameraCharaAll = 2,  // "AdvCamera-CharaAll"
    kAdvCameraCharaOne = 3,  // "AdvCamera-CharaOne"
};

struct AdvCameraManageWork {
    Task* task;
    uint32_t pictureCameraWord;  // word 1: the camera word of picture task 0, each frame
};

struct AdvCameraWork {
    Task* task;
    uint32_t kind;
    AdvCameraData data;
};

// Every camera's slots (12 of 660 bytes).
void advCameraCaptureState(AdvStateSnapshot* snapshot);
// A camera task of kind 0..3 under the camera manager, its kind in its work.
Task* advCameraCreate(Task* manager, uint32_t kind);
Task* advCameraManageCreate(Task* parent, uint32_t id);
// The camera manager's work, or null.
AdvCameraManageWork* advCameraManageGetWork();
void advCameraResetAll();
void advCameraRestoreState(AdvStateSnapshot* snapshot);
// Executor of batch code 15.
bool advCameraCommand(Batch_item* item);

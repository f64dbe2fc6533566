// Stand-in for the two scene pictures (backgrounds and animated pictures) until their
// manager lands: PictureManage with its two picture tasks, whose state byte the engine
// reads, capture and restore, and the executor of batch code 7.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// States of a picture task.
enum : uint8_t {
    kAdvPictureIdle = 0,
    kAdvPictureRequested = 1,
    kAdvPictureLoading = 2,
    kAdvPictureFadingIn = 3,
    kAdvPictureShown = 4,
    kAdvPictureFadingOut = 5,
};

constexpr uint32_t kAdvPictureCount = 2;

// The work of a picture task (children 0 and 1 of PictureManage).
struct AdvPictureWork {
    Task* task;
    uint8_t state;
    uint32_t cameraWord;
    AdvTween fade;  // the picture's own fade
    AdvPictureLayer layers[2];
};

// Both pictures' name, fade and position, when shown or changing.
void advPictureCaptureState(AdvStateSnapshot* snapshot);
// PictureManage with its two picture tasks.
Task* advPictureManageCreate(Task* parent, uint32_t id);
// The picture manager's work (its first word is its task), or null.
void* advPictureManageGetWork();
// Picture 0 or 1 from the snapshot.
void advPictureRestoreState(AdvStateSnapshot* snapshot, int32_t picture);
// Executor of batch code 7.
bool advPictureCommand(Batch_item* item);

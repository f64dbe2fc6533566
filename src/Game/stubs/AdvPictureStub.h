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
// Bits of advPictureManageGetState.
enum : uint32_t {
    kAdvPictureStatePlaneLoading = 1,  // a plane has a part texture or animation not ready
    kAdvPictureStateChanging = 2,      // a picture in states 1 to 3
    kAdvPictureStateFadingOut = 4,     // a picture in state 5
};
// A plane of the picture still loads a part texture or an animation.
bool advPictureIsLoading(const AdvPictureWork* picture);
// The OR of the picture tasks' state bits; 0 without a manager.
uint32_t advPictureManageGetState(const void* pictureManage);
// Executor of batch code 7.
bool advPictureCommand(Batch_item* item);

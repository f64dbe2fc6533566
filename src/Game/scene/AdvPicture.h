// The scene's two full-screen pictures: picture 0 the background, picture 1 an event
// picture over the scene. "PictureManage" holds the tasks "Picture_0" and "Picture_1";
// each picture has two planes, and a change loads the new image into the plane not shown,
// fades it in over the old one, then makes it current and releases the old one. A plane
// is a still picture of up to nine textured parts from the scene database, or an animated
// picture played by the frame-animation library. Each picture draws through its own hook
// "AdvPicture-Draw". Batch code 7 drives them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvPictureCount = 2;
// The snapshot region: one entry a picture.
constexpr uint32_t kAdvPictureStateOffset = 4708;
constexpr uint32_t kAdvPictureStateSize = 76;

// Bits of advPictureManageGetState.
enum : uint32_t {
    kAdvPictureStatePlaneLoading = 1,  // a plane has a part texture or animation not ready
    kAdvPictureStateChanging = 2,      // a picture in states 1 to 3
    kAdvPictureStateFadingOut = 4,     // a picture in state 5
};

// PictureManage with its two picture tasks under parent (the root group when null).
Task* advPictureManageCreate(Task* parent, uint32_t id);
// The picture manager's work (its first word is its task), or null.
void* advPictureManageGetWork();
// The record of picture 0 or 1, or null.
AdvPictureRecord* advPictureGet(uint32_t index);
// Executor of batch code 7; always done.
bool advPictureCommand(Batch_item* item);
// Both pictures' name, priority and current plane while shown or changing.
void advPictureCaptureState(AdvStateSnapshot* snapshot);
// Picture 0 or 1 from the snapshot, loaded into plane 0 with no fade.
void advPictureRestoreState(AdvStateSnapshot* snapshot, int32_t picture);
// The current plane of a picture, or null.
AdvPicturePlane* advPictureGetCurrentPlane(AdvPictureRecord* picture);
// A plane of the picture still loads a part texture or an animation. A part whose
// texture failed counts as ready (it is skipped when drawn).
bool advPictureIsLoading(const AdvPictureRecord* picture);
// The OR of the picture tasks' state bits; 0 without a manager.
uint32_t advPictureManageGetState(const void* pictureManage);
// One picture's update of a frame (the picture task runs it).
void advPictureUpdate(AdvPictureRecord* picture, uint32_t index);
// The draw hook's procedure (user word: the picture record).
uint32_t advPictureDrawProc(TaskManager* manager, uint32_t message, Task* hook);

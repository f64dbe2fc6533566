// The records through which the scene presentation animates what the novel shows: a
// tween channel, a display block of tween, rotation and shake channels, the camera
// records of a camera task, a picture task's record with its two planes and the message
// window records, with the initial states and resets the engine applies to them, the
// once-a-frame camera evaluation run before a page is shown and the two motion tests
// of the runner's busy test. They live in memory only; what a save keeps of them is
// what the managers capture into a snapshot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/scene/AdvDisplayBlock.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct GptTexture;
struct LrlWork;
struct AdvWindowRecord;

// One animated value: easing kind (1 linear), start, end, elapsed, duration, extra and
// current value: the easing record itself.
using AdvTween = EaseCurve;

constexpr uint32_t kAdvCameraSlots = 2;
constexpr uint32_t kAdvCameraRequests = 5;
constexpr uint32_t kAdvCameraNameSize = 64;

// One camera slot (a picture plane): its display block, the queue of move requests
// (request 0 is the head, the one playing or about to), the union of every request that
// reached the head, and the block's matrix.
struct AdvCameraSlot {
    AdvDispParam display;
    AdvDispMove request[kAdvCameraRequests];
    AdvDispMove accumulated;
    Matrix44 matrix;
};

// One camera task's work. It opens with the name, which is how a character's camera is
// found by name among the manager's children.
struct AdvCameraData {
    char name[kAdvCameraNameSize];  // empty, or for kind 3 the bound character's name
    uint32_t kind;                  // 0..3
    AdvCameraSlot slots[kAdvCameraSlots];
    uint32_t charaSlot;  // kind 3: the slot the character shows
    uint8_t applied;     // the head requests were started since the last camera command
};

constexpr uint32_t kAdvPictureParts = 9;
constexpr uint32_t kAdvPicturePartNameSize = 64;

constexpr uint32_t kAdvPictureNameSize = 64;

// One textured part of a still picture: its name, texture and source rectangle.
struct AdvPicturePart {
    char name[kAdvPicturePartNameSize];
    GptTexture* texture;
    uint16_t rect[4];  // x, y, width, height (half-resolution units)
};

// Where a part is drawn (half-resolution units).
struct AdvPicturePlacement {
    char part[kAdvPicturePartNameSize];
    float x;
    float y;
};

// Plane types and load states.
enum : uint8_t {
    kAdvPlaneEmpty = 0,
    kAdvPlaneStill = 1,
    kAdvPlaneAnimated = 2,
    kAdvPlaneRequested = 1,
    kAdvPlaneWaiting = 2,
    kAdvPlaneReady = 4,
};

// One of the two planes of a picture: a still picture of up to nine parts, or an
// animated one, and the plane's alpha fade.
struct AdvPicturePlane {
    uint8_t type;
    AdvPicturePart parts[kAdvPictureParts];
    AdvPicturePlacement placements[kAdvPictureParts];
    uint8_t partsState;
    LrlWork* animation;  // the frame-animation work, or null
    LrlTransformBlock transform;  // its owner's colour and alpha tint the animation
    uint8_t animationState;
    AdvTween fade;
};

// Picture states.
enum : uint8_t {
    kAdvPictureIdle = 0,
    kAdvPictureRequested = 1,
    kAdvPictureLoading = 2,
    kAdvPictureFadingIn = 3,
    kAdvPictureShown = 4,
    kAdvPictureFadingOut = 5,  // erase requested: released once the fades end
    kAdvPictureErase = 6,      // erased at once
};

constexpr uint32_t kAdvPictureShownBit = 2;

// The work of one picture task ("Picture_0" the background, "Picture_1" the event picture).
struct AdvPictureRecord {
    Task* drawHook;
    char name[kAdvPictureNameSize];  // the picture last requested
    uint8_t role;  // 1: picture 0 (follows the background camera), 2: picture 1
    AdvPicturePlane planes[2];
    int32_t priority;
    uint32_t reserved;  // always 0
    uint32_t currentPlane;
    uint32_t shown;  // kAdvPictureShownBit
    uint8_t state;
};

void advTweenInit(AdvTween* tween);
// The tween at its end: current = end, elapsed = duration.
void advTweenFinish(AdvTween* tween);
// The block at its start state, the five requests and the accumulated one blank, the
// matrix the identity.
void advCameraSlotInit(AdvCameraSlot* slot);
// Name empty, kind 0, both slots at their start, character slot and applied cleared.
void advCameraDataInit(AdvCameraData* record);

// The plane's animation stopped and released, its transform and colour at their start.
void advPictureLayerResetAnim(AdvPicturePlane* plane);
// The plane's part textures released and its parts and placements cleared: empty.
void advPictureLayerReleaseParts(AdvPicturePlane* plane);
// Both planes of a picture task.
void advPictureReleaseLayers(AdvPicturePlane* planes);
bool advTextureIsReady(const GptTexture* texture);

void advDataWindowClearText(AdvWindowRecord* record);
void advDataWindowClearName(AdvWindowRecord* record);
// A non-empty name sets the name-shown flag.
void advDataWindowSetName(AdvWindowRecord* record, const char* name);

// The managers' forms (their works are the presentation's).
struct AdvCameraManageWork;
struct AdvScreenEffectManageWork;

// The page flush: every camera not yet applied starts the head requests of its slots
// and is marked applied, so a second call before the next camera command changes nothing.
void advCameraEvaluateAll(AdvCameraManageWork* manage);
// Every queued move of every applied camera played to its end at once.
void advCameraFinishAll(AdvCameraManageWork* manage);
// Over the applied cameras: the slots whose block moves or whose queue holds a request.
// No slot has looping channels, so the looping count is always 0.
void advCameraCountMoving(AdvCameraManageWork* manage, int32_t* count, int32_t* looping);
// One of the ten fade tweens is short of its end.
bool advScreenEffectIsFading(const AdvScreenEffectManageWork* manage);
// Every delay and level of the five channels at its end at once.
void advScreenEffectFinishAll(AdvScreenEffectManageWork* manage);
// Both plane fades of one picture task at their ends.
void advPictureFinishTweens(AdvPictureRecord* picture);
// The same for every picture task of the picture manager (its work's first word is its task).
void advPictureFinishAll(void* pictureManage);

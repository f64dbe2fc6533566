// The records through which the scene presentation animates what the novel shows: a
// tween channel, a display block of tween, rotation and shake channels, the camera
// records of a camera task, the two picture layers of a picture task and the message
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

struct AdvPicturePart {
    char name[kAdvPicturePartNameSize];
    GptTexture* texture;
};

// One of the two layers of a picture task.
struct AdvPictureLayer {
    LrlWork* animation;  // the animated-effect instance, or null
    LrlTransformBlock transform;
    float scale[3];
    float alpha;
    AdvTween fade;  // the layer's alpha fade
    uint32_t state;
    AdvPicturePart parts[kAdvPictureParts];
    uint32_t flags;
};

void advTweenInit(AdvTween* tween);
// The tween at its end: current = end, elapsed = duration.
void advTweenFinish(AdvTween* tween);
// The block at its start state, the five requests and the accumulated one blank, the
// matrix the identity.
void advCameraSlotInit(AdvCameraSlot* slot);
// Name empty, kind 0, both slots at their start, character slot and applied cleared.
void advCameraDataInit(AdvCameraData* record);

void advPictureLayerResetAnim(AdvPictureLayer* layer);
void advPictureLayerReleaseParts(AdvPictureLayer* layer);
// Both layers of a picture task.
void advPictureReleaseLayers(AdvPictureLayer* layers);
bool advTextureIsReady(const GptTexture* texture);

void advDataWindowClearText(AdvWindowRecord* record);
void advDataWindowClearName(AdvWindowRecord* record);
// A non-empty name sets the name-shown flag.
void advDataWindowSetName(AdvWindowRecord* record, const char* name);

// The managers' forms (their works are the presentation's).
struct AdvCameraManageWork;
struct AdvPictureWork;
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
// The task fade and both layer fades of one picture task at their ends.
void advPictureFinishTweens(AdvPictureWork* picture);
// The same for every picture task of the picture manager (its work's first word is its task).
void advPictureFinishAll(void* pictureManage);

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

// A sub-channel of a camera slot (an overlay whose colour, scale and alpha animate).
struct AdvCameraSubChannel {
    uint8_t running;
    uint8_t looping;
    uint16_t scalePercent[3];
    uint8_t colourKey[3];
    uint8_t alpha;
    uint32_t frames;
};

constexpr uint32_t kAdvCameraSubChannels = 5;
constexpr uint32_t kAdvCameraSlots = 2;
constexpr uint32_t kAdvCameraNameSize = 64;

struct AdvCameraSlot {
    AdvDispParam display;
    AdvDispMove request;  // the head move request: the next evaluation applies it
    AdvCameraSubChannel sub[kAdvCameraSubChannels];
    uint8_t colourKey[3];
    uint8_t alpha;
    uint16_t scalePercent[3];
    uint8_t reservedBlocks[2][16];
    uint32_t reservedWords[3];
    Matrix44 matrix;  // the display block's 2-D transform
};

// Camera record state bytes.
enum : uint32_t {
    kAdvCameraStateActive0 = 0,  // slot 0 is in use
    kAdvCameraStateActive1 = 1,  // slot 1 is in use
    kAdvCameraStateBytes = 5,
};

// One camera task's work.
struct AdvCameraData {
    char name[kAdvCameraNameSize];
    uint32_t word;
    AdvCameraSlot slots[kAdvCameraSlots];
    uint8_t state[kAdvCameraStateBytes];
    uint8_t evaluated;  // set once the record was evaluated this frame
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
void advCameraSlotInit(AdvCameraSlot* slot);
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

// One evaluation of a camera record this frame; a record already evaluated is left. Each
// active slot applies its head request (which is then blank), re-evaluates its block at
// the present times and rebuilds its matrix.
void advCameraEvaluate(AdvCameraData* record);

// The managers' forms (their works are the presentation's).
struct AdvCameraManageWork;
struct AdvPictureWork;
struct AdvScreenEffectManageWork;

// Every camera task's record, once for this frame.
void advCameraEvaluateAll(AdvCameraManageWork* manage);
// Every camera slot's block at its end state and its head request dropped.
void advCameraFinishAll(AdvCameraManageWork* manage);
// Starts a new frame: every camera record may be evaluated again.
void advCameraNewFrame(AdvCameraManageWork* manage);
// Over the records evaluated this frame: the slots still moving or with a running
// sub-channel, and those of them whose sub-channels loop.
void advCameraCountMoving(AdvCameraManageWork* manage, int32_t* count, int32_t* looping);
// One of the ten fade tweens is short of its end.
bool advScreenEffectIsFading(const AdvScreenEffectManageWork* manage);
// The task fade and both layer fades of one picture task at their ends.
void advPictureFinishTweens(AdvPictureWork* picture);
// The same for every picture task of the picture manager (its work's first word is its task).
void advPictureFinishAll(void* pictureManage);

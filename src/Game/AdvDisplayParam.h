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

#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"

struct GptTexture;
struct LrlWork;
struct AdvWindowRecord;

// One animated value: easing kind (1 linear), start, end, elapsed, duration, extra and
// current value: the easing record itself.
using AdvTween = EaseCurve;

// The rotation channel: a tween in turns with a free-running part (one turn every
// `freePeriod` seconds while `freeRunning` is set; the run's phase in `freePhase`).
struct AdvRotationTween {
    uint32_t kind;
    float start;
    float end;
    float elapsed;
    float duration;
    float extra;
    float current;
    float currentFree;  // the tweened turns plus the free run's phase
    uint32_t freeRunning;
    float freePeriod;
    float freePhase;
};

// A shake channel: a cosine wave on a 120-frame cycle (wave 0) or random offsets
// (wave 1) of up to the amplitude, times the decay curve.
struct AdvShakeChannel {
    uint8_t wave;
    uint16_t mode;
    float amplitude;
    float period;  // frames of one cycle of the wave
    float phase;   // frames into the cycle
    AdvTween decay;
    uint8_t active;
    float offset;  // the last step's offset
};

constexpr uint32_t kAdvDispShakeCount = 3;
// Channels of a display block, in the order of its tweens and of a move request.
constexpr uint32_t kAdvDispChannels = 9;  // positional 1..3, rotation, scale and alpha 1..5

struct AdvDispParam {
    uint32_t flags;
    float position[3];
    float rotation;  // degrees
    float scale[5];  // scale x, y, z, overall scale and alpha
    // The pending move area: a request of {target, easing, time in ms} per channel
    // (degrees for the rotation, hundredths for scale and alpha), the marker word and
    // the bits of the channels it moves; the next evaluation applies it.
    int16_t moveRequest[kAdvDispChannels * 3];
    int32_t moveMarker;  // 1 once cleared
    uint32_t moveChannels;
    AdvTween positionTween[3];
    AdvRotationTween rotationTween;
    AdvTween scaleTween[5];
    AdvShakeChannel shake[kAdvDispShakeCount];
};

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
    AdvCameraSubChannel sub[kAdvCameraSubChannels];
    uint8_t colourKey[3];
    uint8_t alpha;
    uint16_t scalePercent[3];
    uint8_t reservedBlocks[2][16];
    uint32_t reservedWords[3];
    float matrix[16];  // 2-D transform, element = column x 4 + row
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
void advDispInit(AdvDispParam* display);
// Every channel at rest on the block's base values (the rotation in turns), the move area
// and the shakes cleared: what advDispInit does after zeroing the base values.
void advDispResetChannels(AdvDispParam* display);
// Some tween channel is still short of its duration.
bool advDispIsMoving(const AdvDispParam* display);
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

// One evaluation of a camera record this frame; a record already evaluated is left.
void advCameraEvaluate(AdvCameraData* record);

// The managers' forms (their works are the presentation's).
struct AdvCameraManageWork;
struct AdvPictureWork;
struct AdvScreenEffectManageWork;

// Every camera task's record, once for this frame.
void advCameraEvaluateAll(AdvCameraManageWork* manage);
// Every camera slot's tweens at their ends and its pending move dropped.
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

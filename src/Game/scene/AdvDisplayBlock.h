// Display blocks: the animated 2-D transform of one camera slot, thirteen values each
// driven by its own tween or shake channel, and the move requests through which scripts
// start those channels. The owner applies a request, advances the block by its frame
// time each frame and reads back the matrix plus the colour and shake terms that
// pictures and characters fold into their drawing. A shake channel is also used alone
// (the talk-window shake). All of it runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/Easing.h"

// The values of a block, in order.
enum : uint32_t {
    kAdvDispPositionX = 0,
    kAdvDispPositionY = 1,
    kAdvDispOffsetX = 2,
    kAdvDispOffsetY = 3,
    kAdvDispRotation = 4,  // degrees
    kAdvDispScaleX = 5,
    kAdvDispScaleY = 6,
    kAdvDispRed = 7,  // colour factors, 1.0 = unchanged
    kAdvDispGreen = 8,
    kAdvDispBlue = 9,
    kAdvDispShakeX = 10,
    kAdvDispShakeY = 11,
    kAdvDispShakeZ = 12,
    kAdvDispValueCount = 13,
};

constexpr uint32_t kAdvDispShakeCount = 3;

// The rotation: a tween in turns (one turn = 360 degrees) or, with a negative mode, a
// free run of one turn every |period| seconds (the sign gives the direction).
struct AdvRotationChannel {
    EaseCurve curve;  // turns
    float current;    // turns
    int32_t mode;     // 0 or more tweened, negative free-running
    float period;     // seconds per turn
    uint32_t reserved;
};

// Wave shapes of a shake channel.
enum : uint8_t {
    kAdvShakeCosine = 0,
    kAdvShakeRandom = 1,
};

// One shaking value: a wave of up to `amplitude` pixels on a 120-frame counter, scaled
// by the envelope; with `keep` set it goes on after the envelope has ended.
struct AdvShakeChannel {
    uint8_t wave;        // kAdvShake*
    int16_t period;      // frames of one cycle of the cosine wave
    float amplitude;     // pixels
    int32_t counter;     // 0..119
    float offset;        // the last output
    EaseCurve envelope;  // its last-value slot is not used
    uint8_t keep;
};

struct AdvDispParam {
    float value[kAdvDispValueCount];
    EaseCurve placement[4];  // values 0..3
    AdvRotationChannel rotation;  // value 4
    EaseCurve look[5];  // values 5..9
    AdvShakeChannel shake[kAdvDispShakeCount];  // values 10..12
    // Runs from 1 to 0 over the duration of the last shake started; while it runs the
    // block counts as moving.
    EaseCurve shakeTimer;
};

// ---- Move requests ----

// A value group of a request: the target, an easing type (kEase*) and a time in ms.
struct AdvDispGroup {
    int16_t value;
    int16_t type;
    int16_t time;
};

// Kinds and modes of a shake request.
enum : uint8_t {
    kAdvShakeRequestRandom = 2,      // kind: anything else is the cosine wave
    kAdvShakeRequestContinuous = 2,  // mode: grows in over the duration and goes on
    kAdvShakeRequestStop = 3,        // mode: fades out over the duration
};

struct AdvShakeRequest {
    uint8_t kind;
    uint8_t mode;      // anything but 2 and 3: full strength for the duration, then off
    int16_t period;    // frames
    float amplitude;   // pixels
    float duration;    // seconds
};

// Flag bits of a request: the groups it sets (flags) and those a batch waits for.
enum : uint32_t {
    kAdvMovePositionX = 0x1,
    kAdvMovePositionY = 0x2,
    kAdvMoveOffsetX = 0x4,
    kAdvMoveOffsetY = 0x8,
    kAdvMoveRotation = 0x10,
    kAdvMoveScaleX = 0x20,
    kAdvMoveScaleY = 0x40,
    kAdvMoveColour = 0x80,
    kAdvMoveShake0 = 0x100,
    kAdvMoveShake1 = 0x200,
    kAdvMoveShake2 = 0x400,
};

// A move request. In memory its fields lie at the offsets of its stored form (108 bytes,
// little-endian, see advDispMoveRead), which snapshots keep; it is still read and
// written field by field.
struct AdvDispMove {
    AdvDispGroup position[2];  // x, y: pixels
    AdvDispGroup offset[2];    // x, y: pixels
    AdvDispGroup rotation;     // the target angle in degrees
    int16_t turns;             // whole turns added to the target; negative: free run
    int8_t direction;          // negative turns the other way
    uint8_t reserved0;
    AdvDispGroup scale[3];  // x, y, z in percent (no channel applies z)
    uint16_t colour[3];     // red, green, blue 0..255
    int16_t colourType;
    int16_t colourTime;
    uint16_t reserved1;
    AdvShakeRequest shake[kAdvDispShakeCount];
    uint32_t flags;      // kAdvMove*: the groups that are set
    uint32_t waitFlags;  // kAdvMove*: the groups the batch waits for
};

constexpr size_t kAdvDispMoveSize = 108;
static_assert(sizeof(AdvDispMove) == kAdvDispMoveSize);
static_assert(offsetof(AdvDispMove, turns) == 30 && offsetof(AdvDispMove, scale) == 34);
static_assert(offsetof(AdvDispMove, colour) == 52 && offsetof(AdvDispMove, shake) == 64);
static_assert(offsetof(AdvDispMove, flags) == 100 && offsetof(AdvDispMove, waitFlags) == 104);

// ---- Blocks ----

// The start state: every value 0 except 5..9 (1.0), each channel at rest on its value.
// The shake timer is left as it is (owners' records are zero-filled).
void advDispInit(AdvDispParam* block);
// Every channel at rest on the block's present values (the rotation in turns, mode 0),
// the shakes cleared: what advDispInit does after setting the values.
void advDispResetChannels(AdvDispParam* block);
// Starts the channels whose flag bits are set, in bit order.
void advDispApplyMove(AdvDispParam* block, const AdvDispMove* request);
// Advances the running channels and every shake by delta seconds; refreshes the values.
void advDispUpdate(AdvDispParam* block, float deltaSeconds);
// Re-evaluates every channel at its present time (no time passes; the shake counters
// still move).
void advDispRefresh(AdvDispParam* block);
// Snaps every tween, the rotation, the shake envelopes and the shake timer to their
// ends; a continuous shake goes on.
void advDispFinishAll(AdvDispParam* block);
// The shake timer, a tween or the rotation is still running.
bool advDispIsMoving(const AdvDispParam* block);
// T x Ry x Rx x Rz x S of the present values: translation (position - offset), the
// rotation about z and scale x, y. Colour and shake are left to whoever draws.
void advDispBuildMatrix(const AdvDispParam* block, Matrix44* matrix);

// Advances a rotation channel; its angle in degrees.
float advDispRotationStep(AdvRotationChannel* channel, float deltaSeconds);
// Starts, retimes or stops a shake.
void advDispShakeStart(AdvShakeChannel* channel, const AdvShakeRequest* request);
// Advances a shake by delta seconds; its offset.
float advDispShakeStep(AdvShakeChannel* channel, float deltaSeconds);

// ---- Requests ----

// Makes a request blank: position, offset and the rotation target 0, scale values 100,
// colour 255, the shakes and both flag words 0. The easing types and times of the
// rotation, scale and colour, the turns and the direction keep what they held.
void advDispMoveBlank(AdvDispMove* request);
// Copies the source's flagged groups into the destination and ORs both flag words in.
void advDispMoveMerge(AdvDispMove* destination, const AdvDispMove* source);
// A request from its stored form: false (and a blank request) when fewer than 108 bytes
// are given. Only the 108 bytes are read.
bool advDispMoveRead(const uint8_t* data, size_t size, AdvDispMove* request);
// The stored form into 108 bytes; false when there is less room.
bool advDispMoveWrite(const AdvDispMove* request, uint8_t* data, size_t size);

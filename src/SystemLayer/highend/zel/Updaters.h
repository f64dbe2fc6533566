// The updaters that the actor commands and the frame-animation player's key events put
// into a joint layer's slots 1 to 6: two tweens towards a target (one with a vertical
// arc, one splitting in-out easing into two half tweens), an oscillator, a velocity
// ramp, a forward mover, two kinds of turning and a copier of the camera rotation. Each
// drives the channel its slot names (1 position, 2 rotation, 3 scale, 4 colour, 5 alpha,
// 6 UV offset). The timed ones step by 1.0 a frame when their joint ran in real time at
// attach, else by the game speed factor, and count frames exactly: a tween's clock
// starts at -1, so its first update only moves the clock to 0. A tween target component
// of 899990 or more leaves that component as the layer has it. Main thread only.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/JointSystem.h"

// A target component at or above this is left unchanged; relative targets store kTweenKeep.
constexpr float kTweenKeepThreshold = 899990.0f;
constexpr float kTweenKeep = 900000.0f;

// Ease codes of the tweens and EaseValue.
enum : uint32_t {
    kEaseCodeLinear = 0,
    kEaseCodeIn = 1,
    kEaseCodeOut = 2,
    kEaseCodeInOut = 4,
    kEaseCodeOutIn = 8,
};

// Oscillator shapes: cosine there and back, or a sawtooth from B towards A.
enum : uint32_t {
    kOscillateCosine = 0,
    kOscillateSawtooth = 1,
};

// Turn modes of face motion and face point: turn about y only, or also pitch.
enum : uint32_t {
    kTurnYawOnly = 0,
    kTurnAlsoPitch = 1,
};

// ---- Payloads (the controller's own record, cleared at attach) ----

struct CameraRotationPayload {
    uint32_t value;  // stored, not read
};

struct FaceMotionPayload {
    uint32_t turnMode;
    float rate;  // share of the remaining turn taken per update
    float pitchGoal;
    float yawGoal;
    float unused;
    float lastPosition[3];
    JointLayer* target;  // the layer of the same joint that turns
};

struct OscillatePayload {
    uint32_t shape;
    float a[3];
    float b[3];
    int32_t period;  // frames, at least 1
    float phase;     // starts at -1
    uint32_t realTime;
};

struct AdvancePayload {
    JointLayer* reference;  // the layer of the same joint whose rotation points the way
    float elapsed;
    int32_t duration;  // frames, at least 1
    float startSpeed;
    float endSpeed;
    uint32_t realTime;
};

struct VelocityPayload {
    float start[3];
    float end[3];
    int32_t duration;
    float elapsed;
    uint32_t realTime;
};

struct ArcTweenPayload {
    uint32_t reserved;
    uint32_t ease;
    uint32_t absolute;
    float elapsed;     // starts at -1
    int32_t duration;  // frames, at least 1
    uint32_t realTime;
    float arc;  // height of the hump added to the second component
    float start[3];
    float target[3];
};

struct TweenPayload {
    uint32_t reserved;
    uint32_t ease;
    uint32_t absolute;
    float elapsed;     // starts at -1
    int32_t duration;  // frames, at least 1
    uint32_t realTime;
    float start[3];
    float target[3];
};

struct FacePointPayload {
    float speed;  // degrees per update
    float pitchStep;
    float yawStep;
    float point[3];
    uint32_t pitchMode;
    float pitchGoal;  // degrees
    float yawGoal;
};

static_assert(sizeof(CameraRotationPayload) <= kJointPayloadSize);
static_assert(sizeof(FaceMotionPayload) <= kJointPayloadSize);
static_assert(sizeof(OscillatePayload) <= kJointPayloadSize);
static_assert(sizeof(AdvancePayload) <= kJointPayloadSize);
static_assert(sizeof(VelocityPayload) <= kJointPayloadSize);
static_assert(sizeof(ArcTweenPayload) <= kJointPayloadSize);
static_assert(sizeof(TweenPayload) <= kJointPayloadSize);
static_assert(sizeof(FacePointPayload) <= kJointPayloadSize);

// ---- Easing ----

// Progress 0..1 of elapsed within duration by ease code: 1 from the duration on, 0 at 0
// and before; other codes 0.
float EaseValue(uint32_t mode, float elapsed, float duration);
// The value at progress e from `from` to `to` with a half-sine hump of height arc; the
// in-out codes run in two straight-eased pieces through the midpoint raised by arc.
float EaseArcValue(uint32_t mode, float from, float to, float e, float arc);

// ---- Attach operations ----
// Each answers 1, or -1 when no controller can be had or an argument names no slot or
// layer (slots 1..6, layers 0..7); joint is an index of the pool.

// Slot 2: copies the camera rotation into the layer every update.
int32_t AttachCameraRotationController(int32_t joint, int32_t layer, uint32_t value);
// Slot 2: turns targetLayer of the same joint towards the direction the joint moves.
int32_t AttachFaceMotionController(int32_t joint, int32_t layer, uint32_t turnMode,
                                   int32_t targetLayer, float rate);
// Between A and B over period frames (below 1 counts as 1).
int32_t AttachOscillateController(int32_t joint, int32_t layer, int32_t slot, uint32_t shape,
                                  float ax, float ay, float az, float bx, float by, float bz,
                                  int32_t period);
// Slot 1: moves the layer forward along referenceLayer's facing, the speed ramping from
// start to end over frames (below 1 counts as 1), then held.
int32_t AttachAdvanceController(int32_t joint, int32_t layer, int32_t referenceLayer,
                                float startSpeed, float endSpeed, int32_t frames);
// Adds a velocity ramping from start to end over frames, then the end velocity.
int32_t AttachVelocityController(int32_t joint, int32_t layer, int32_t slot, float sx, float sy,
                                 float sz, float ex, float ey, float ez, int32_t frames);
// Tweens to (x, y, z) (absolute, or relative to the channel now) over frames, the second
// component raised by a half-sine of height arc.
int32_t AttachArcTweenController(int32_t joint, int32_t layer, int32_t slot, uint32_t reserved,
                                 uint32_t ease, uint32_t absolute, float x, float y, float z,
                                 float arc, int32_t frames);
// Tweens to (x, y, z); in-out and out-in easing run as two half tweens through the midpoint.
int32_t AttachTweenController(int32_t joint, int32_t layer, int32_t slot, uint32_t reserved,
                              uint32_t ease, uint32_t absolute, float x, float y, float z,
                              int32_t frames);
// Slot 2: turns the layer towards the point at speed degrees an update.
int32_t AttachFacePointController(int32_t joint, int32_t layer, float speed, float x, float y,
                                  float z, uint32_t pitchMode);

// ---- The updaters (the joint system's updater protocol) ----

int32_t CameraRotationUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                              JointLayer* layer);
int32_t FaceMotionUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                          JointLayer* layer);
int32_t OscillateUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                         JointLayer* layer);
int32_t AdvanceUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                       JointLayer* layer);
int32_t VelocityUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                        JointLayer* layer);
int32_t ArcTweenUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                        JointLayer* layer);
int32_t TweenUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                     JointLayer* layer);
int32_t FacePointUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                         JointLayer* layer);

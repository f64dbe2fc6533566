/*
 * Moves and turns joint layers over time. Each attach operation puts an updater function into a
 * slot of a joint's layer and fills its payload, returning 1, or -1 when nothing could be
 * attached. An updater then advances the state in its payload by one step per call and writes the
 * layer's channel, answering whether it is to be kept or has finished. Only the tweens finish by
 * themselves. The timed updaters share FrameStep, and both tweens share their setup and the
 * convention for components that are to be left alone.
 */
#include "SystemLayer/highend/zel/Updaters.h"

#include <cmath>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/GameSpeed.h"

namespace {

// Both are in radians. They scale the sine shapes of the tweens as well as the conversions between
// radians and degrees.
constexpr float kQuarterTurn = 1.570795f;
constexpr float kHalfTurn = 3.14159f;
// Face motion turns only once the target layer has moved this far since the last look.
constexpr float kFaceMotionMinStep = 0.05f;
// Face point holds still this close to its point.
constexpr float kFacePointMinDistance = 0.03f;

// The frame step of a timed updater: 1.0 for a joint that ran in real time at attach.
float FrameStep(uint32_t realTime) {
    // The word is the copy taken at attach, so a later change to the joint doesn't alter the pace
    // of an updater that is already running.
    return realTime != 0 ? 1.0f : GetGameSpeedFactor();
}

// A target component this large is a marker and not a value: the tween leaves that component of
// the channel as it finds it.
bool Kept(float component) {
    return component >= kTweenKeepThreshold;
}

// The ease codes 1 and 2 applied to t; other codes leave it as it is.
float ShapeProgress(uint32_t ease, float t) {
    // The sine shifted by a quarter turn is a cosine, so this is 1 - cos: 0 at t = 0, about 0.29
    // halfway and 1 at t = 1. The other code gives about 0.71 halfway.
    if (ease == kEaseCodeIn) return 1.0f - std::sin(t * kQuarterTurn + kQuarterTurn);
    if (ease == kEaseCodeOut) return std::sin(t * kQuarterTurn);
    return t;
}

// The easing record's shape of an ease code (the same curves under other codes); any
// other code has no shape, whose progress stays 0 and whose value runs straight.
uint32_t CurveShape(uint32_t ease) {
    switch (ease) {
        case kEaseCodeLinear:
            return kEaseLinear;
        case kEaseCodeIn:
            return kEaseSineIn;
        case kEaseCodeOut:
            return kEaseSineOut;
        case kEaseCodeInOut:
            return kEaseSineInOut;
        case kEaseCodeOutIn:
            return kEaseSineOutIn;
        default:
            return 0;
    }
}

// ShapeProgress has no curve for these two codes. The plain tween runs them as two halves, and the
// arc tween takes them from the easing record.
bool IsSplitEase(uint32_t ease) {
    return ease == kEaseCodeInOut || ease == kEaseCodeOutIn;
}

// A new updater in (joint, layer, slot), its payload cleared; null when none can be had.
JointController* AttachUpdater(int32_t joint, int32_t layer, int32_t slot, JointUpdaterFn fn) {
    // Slot 0 is refused along with the out-of-range ones. The test comes before the attach, so a
    // refused call leaves the joint as it was.
    if (slot < 1 || slot >= kJointSlotCount || layer < 0 || layer >= kJointLayerCount)
        return nullptr;
    const int32_t index = AttachController(joint, layer, slot, kJointControllerUpdater, fn, 0);
    return index >= 0 ? GetController(index) : nullptr;
}

// A joint without a record counts as not running in real time, so its updater would follow the
// game speed.
uint32_t RealTimeWord(int32_t joint) {
    const Joint* record = GetJoint(joint);
    return record != nullptr ? record->realTime : 0;
}

// Start and target of a tween: the channel now, and the target as given (absolute) or
// added to the start, with kept components stored as kTweenKeep.
void SetTweenEnds(const JointLayer* layer, int32_t channel, uint32_t absolute, const float* given,
                  float* start, float* target) {
    // The start has to be read first, because relative targets are built on it. With the channel
    // at 2, a given 3 becomes the target 5, or 3 when absolute. The keep test looks at the given
    // offset and not at the sum, since adding a negative start could bring the marker below the
    // threshold.
    GetLayerChannel(layer, channel, start);
    for (int32_t k = 0; k < 3; ++k) {
        if (absolute != 0)
            target[k] = given[k];
        else
            target[k] = Kept(given[k]) ? kTweenKeep : start[k] + given[k];
    }
}

// The fields both tweens share: the clock at -1, at least one frame, the real-time word
// of the joint now, and the ends from the channel as it stands.
template <typename Tween>
void FillTween(Tween* p, int32_t joint, int32_t layer, int32_t slot, uint32_t reserved,
               uint32_t ease, uint32_t absolute, float x, float y, float z, int32_t frames) {
    p->reserved = reserved;
    p->ease = ease;
    p->absolute = absolute;
    // With a step of 1 the first update only brings the clock to 0 and writes nothing; the
    // movement starts with the second.
    p->elapsed = -1.0f;
    // The updaters divide by the duration, so it must not be 0.
    p->duration = frames < 1 ? 1 : frames;
    p->realTime = RealTimeWord(joint);
    const float given[3] = {x, y, z};
    // The slot number doubles as the channel number, here and in the updaters that are passed
    // their slot.
    SetTweenEnds(GetJointLayer(joint, layer), slot, absolute, given, p->start, p->target);
}

// c folded into one turn either way of 0 in hundredths of a degree, back in degrees.
double FoldDegrees(double degrees) {
    // 270 becomes 27000, which is above 18000, and comes back as -90. Anything finer than a
    // hundredth of a degree is cut off, and fmod keeps the sign, hence the two corrections.
    double c = std::fmod(std::trunc(degrees * 100.0), 36000.0);
    if (c > 18000.0) c -= 36000.0;
    if (c < -18000.0) c += 36000.0;
    return c * 0.01;
}

// The goal and signed step that turn c towards target the short way round.
void ChooseTurn(double c, double target, double speed, float* goal, float* step) {
    // The goal may lie beyond 180 so that the way to it is a straight run of numbers. From 170 to
    // -170 the difference is 340, so the goal becomes 190 with a positive step: 20 degrees up in
    // place of 340 down. Equal angles give a step of 0.
    double g = target, s = 0.0;
    if (c > target) {
        const double diff = c - target;
        if (diff < 180.0)
            s = -speed;
        else
            g = c + 360.0 - diff, s = speed;
    } else if (c < target) {
        const double diff = target - c;
        if (diff < 180.0)
            s = speed;
        else
            g = c - (360.0 - diff), s = -speed;
    }
    *goal = static_cast<float>(g);
    *step = static_cast<float>(s);
}

// One step from c by step, stopping on the goal.
double TurnTowards(double c, float goal, float step) {
    // The comparison follows the sign of the step, so a step that would overshoot ends on the
    // goal: from 10 by -4 towards 8 gives 8, not 6.
    const double turned = c + step;
    if ((step < 0.0f && turned <= goal) || (step >= 0.0f && turned >= goal)) return goal;
    return turned;
}

// One update of a tween without the split; answers 1 once it reached its target.
int32_t StepTween(TweenPayload* tween, float dt, int32_t channel, JointLayer* layer);

// The in-out and out-in tweens as two half tweens through the midpoint, run on a copy
// of the payload so that the only lasting change is the clock's step.
int32_t StepSplitTween(TweenPayload* tween, float dt, int32_t channel, JointLayer* layer) {
    TweenPayload half = *tween;
    // StepTween has already advanced the clock and will do so again on the copy, so the step is
    // taken back here.
    const float old = half.elapsed - dt;
    const int32_t h = half.duration / 2;
    float mid[3];
    // A kept component carries its marker into the midpoint, so the first half leaves it alone
    // too; in the second half the target still holds the marker.
    for (int32_t k = 0; k < 3; ++k)
        mid[k] = Kept(half.target[k]) ? kTweenKeep : (half.start[k] + half.target[k]) * 0.5f;
    const bool odd = (half.duration % 2) != 0;
    // For a duration of 5, h is 2 and the second half starts once the old clock reaches 3. It then
    // runs from 1 in a half of 3 frames, so with steps of 1 it shows 2/3 and 3/3 and ends at 5.
    // The third frame still belongs to the first half, which is past its end and holds the
    // midpoint.
    const bool second = old >= static_cast<float>(odd ? h + 1 : h);
    const bool inOut = half.ease == kEaseCodeInOut;
    if (second) {
        // The halves get the plain codes 1 and 2, which are not split eases, so the nested
        // StepTween call can't come back here.
        half.ease = inOut ? kEaseCodeOut : kEaseCodeIn;
        for (int32_t k = 0; k < 3; ++k)
            half.start[k] = mid[k];
        half.elapsed = old - static_cast<float>(h);
        half.duration = odd ? h + 1 : h;
    } else {
        half.ease = inOut ? kEaseCodeIn : kEaseCodeOut;
        for (int32_t k = 0; k < 3; ++k)
            half.target[k] = mid[k];
        half.elapsed = old;
        half.duration = h;
    }
    const int32_t answer = StepTween(&half, dt, channel, layer);
    // The first half reports that it finished when it reaches the midpoint. Passing that on would
    // end the whole tween halfway.
    return second ? answer : kUpdaterKeep;
}

int32_t StepTween(TweenPayload* tween, float dt, int32_t channel, JointLayer* layer) {
    // This is the clock in the payload itself, or in the copy when a half is being run.
    tween->elapsed += dt;
    if (tween->elapsed <= 0.0f) return kUpdaterKeep;
    if (IsSplitEase(tween->ease)) return StepSplitTween(tween, dt, channel, layer);
    // A half of duration 0 (a 1-frame split tween) is at its end at once.
    const float duration = static_cast<float>(tween->duration);
    const float t = duration > 0.0f ? ShapeProgress(tween->ease, tween->elapsed / duration) : 1.0f;
    float v[3];
    // The channel is written as a whole, so it is read first and the kept components go back with
    // the value they have now, including changes made by others since the attach.
    GetLayerChannel(layer, channel, v);
    // From the duration onwards the target itself is written and not an interpolation, so the
    // tween ends exactly on it whatever the last step was.
    const bool running = tween->elapsed < duration;
    for (int32_t k = 0; k < 3; ++k) {
        if (Kept(tween->target[k])) continue;
        v[k] = running ? (1.0f - t) * tween->start[k] + t * tween->target[k] : tween->target[k];
    }
    SetLayerChannel(layer, channel, v[0], v[1], v[2]);
    return running ? kUpdaterKeep : kUpdaterFinished;
}

}  // namespace

// ---- Easing ----

float EaseValue(uint32_t mode, float elapsed, float duration) {
    return EaseCurveProgress(CurveShape(mode), elapsed, duration);
}

// Expects e to be the progress that EaseValue gives for the same mode, as ArcTweenUpdater passes
// it.
float EaseArcValue(uint32_t mode, float from, float to, float e, float arc) {
    return EaseCurveValue(CurveShape(mode), from, to, e, arc);
}

// ---- Attach operations ----

int32_t AttachCameraRotationController(int32_t joint, int32_t layer, uint32_t value) {
    JointController* c = AttachUpdater(joint, layer, kJointChannelRotation, CameraRotationUpdater);
    if (c == nullptr) return -1;
    GetControllerPayload<CameraRotationPayload>(c)->value = value;
    return 1;
}

int32_t AttachFaceMotionController(int32_t joint, int32_t layer, uint32_t turnMode,
                                   int32_t targetLayer, float rate) {
    // Tested before the attach, so that a bad target layer doesn't leave an updater behind with an
    // unfilled payload.
    if (targetLayer < 0 || targetLayer >= kJointLayerCount) return -1;
    JointController* c = AttachUpdater(joint, layer, kJointChannelRotation, FaceMotionUpdater);
    if (c == nullptr) return -1;
    auto* p = GetControllerPayload<FaceMotionPayload>(c);
    JointLayer* target = GetJointLayer(joint, targetLayer);
    p->turnMode = turnMode;
    p->rate = rate;
    // The payload holds a pointer to the layer, not a copy. The updater reads the position through
    // it and writes the rotation there, which need not be the layer it is attached to.
    p->target = target;
    for (int32_t k = 0; k < 3; ++k)
        p->lastPosition[k] = target->position[k];
    // Starting with the present rotation as the goal means there is nothing to turn until the
    // target has moved.
    p->pitchGoal = target->rotation[0];
    p->yawGoal = target->rotation[1];
    return 1;
}

int32_t AttachOscillateController(int32_t joint, int32_t layer, int32_t slot, uint32_t shape,
                                  float ax, float ay, float az, float bx, float by, float bz,
                                  int32_t period) {
    // The clock starts at -1 as in the tweens, and a period below 1 becomes 1 because the updater
    // divides by it.
    JointController* c = AttachUpdater(joint, layer, slot, OscillateUpdater);
    if (c == nullptr) return -1;
    auto* p = GetControllerPayload<OscillatePayload>(c);
    *p = {shape, {ax, ay, az}, {bx, by, bz}, period < 1 ? 1 : period, -1.0f, RealTimeWord(joint)};
    return 1;
}

int32_t AttachAdvanceController(int32_t joint, int32_t layer, int32_t referenceLayer,
                                float startSpeed, float endSpeed, int32_t frames) {
    // The reference layer supplies the direction of travel, while the position that moves is that
    // of the layer the updater is attached to.
    if (referenceLayer < 0 || referenceLayer >= kJointLayerCount) return -1;
    JointController* c = AttachUpdater(joint, layer, kJointChannelPosition, AdvanceUpdater);
    if (c == nullptr) return -1;
    auto* p = GetControllerPayload<AdvancePayload>(c);
    *p = {GetJointLayer(joint, referenceLayer),
          0.0f,
          frames < 1 ? 1 : frames,
          startSpeed,
          endSpeed,
          RealTimeWord(joint)};
    return 1;
}

int32_t AttachVelocityController(int32_t joint, int32_t layer, int32_t slot, float sx, float sy,
                                 float sz, float ex, float ey, float ez, int32_t frames) {
    JointController* c = AttachUpdater(joint, layer, slot, VelocityUpdater);
    if (c == nullptr) return -1;
    auto* p = GetControllerPayload<VelocityPayload>(c);
    // Below two frames there is no ramp: the clock starts past the duration, for instance at 2 for
    // 1 frame, so the end velocity applies from the first update and a duration of 0 is never
    // divided by.
    const float elapsed = frames < 2 ? static_cast<float>(frames) + 1.0f : 0.0f;
    *p = {{sx, sy, sz}, {ex, ey, ez}, frames, elapsed, RealTimeWord(joint)};
    return 1;
}

int32_t AttachArcTweenController(int32_t joint, int32_t layer, int32_t slot, uint32_t reserved,
                                 uint32_t ease, uint32_t absolute, float x, float y, float z,
                                 float arc, int32_t frames) {
    JointController* c = AttachUpdater(joint, layer, slot, ArcTweenUpdater);
    if (c == nullptr) return -1;
    auto* p = GetControllerPayload<ArcTweenPayload>(c);
    // The setup is that of the plain tween; only the height of the arc is added to it.
    FillTween(p, joint, layer, slot, reserved, ease, absolute, x, y, z, frames);
    p->arc = arc;
    return 1;
}

int32_t AttachTweenController(int32_t joint, int32_t layer, int32_t slot, uint32_t reserved,
                              uint32_t ease, uint32_t absolute, float x, float y, float z,
                              int32_t frames) {
    JointController* c = AttachUpdater(joint, layer, slot, TweenUpdater);
    if (c == nullptr) return -1;
    FillTween(GetControllerPayload<TweenPayload>(c), joint, layer, slot, reserved, ease, absolute,
              x, y, z, frames);
    return 1;
}

int32_t AttachFacePointController(int32_t joint, int32_t layer, float speed, float x, float y,
                                  float z, uint32_t pitchMode) {
    JointController* c = AttachUpdater(joint, layer, kJointChannelRotation, FacePointUpdater);
    if (c == nullptr) return -1;
    auto* p = GetControllerPayload<FacePointPayload>(c);
    // The goals and steps are not set here, since the updater works them out anew before it uses
    // them.
    p->speed = speed;
    p->point[0] = x;
    p->point[1] = y;
    p->point[2] = z;
    p->pitchMode = pitchMode;
    return 1;
}

// ---- The updaters ----

int32_t CameraRotationUpdater(int32_t, JointController*, const Matrix44*, JointLayer* layer) {
    JointGetCameraRotation(layer->rotation);
    return kUpdaterKeep;
}

int32_t FaceMotionUpdater(int32_t, JointController* controller, const Matrix44* matrix,
                          JointLayer* layer) {
    auto* p = GetControllerPayload<FaceMotionPayload>(controller);
    JointLayer* target = p->target;
    if (target == nullptr) return kUpdaterKeep;
    // Small movements leave the goals alone, because the direction of a tiny step would make the
    // yaw jump about.
    if (Distance3D(target->position, p->lastPosition) > kFaceMotionMinStep) {
        float w[4];
        Matrix44TransformXYZW(w, matrix, layer->position[0], layer->position[1], layer->position[2],
                              1.0f);
        const float dx = w[0] - p->lastPosition[0];
        const float dy = w[1] - p->lastPosition[1];
        const float dz = w[2] - p->lastPosition[2];
        // The half turn is there because a yaw of 0 faces down the negative z axis: a move with dx
        // = 0 and dz = -1 gives half a turn from atan2 and a full turn, the same as 0, in all.
        p->yawGoal = std::atan2(dx, dz) + kHalfTurn;
        if (p->turnMode == kTurnAlsoPitch) {
            const float a = -p->yawGoal;
            // This projects the move onto the heading, which gives its horizontal length: dx = 0
            // and dz = -1 give 1. The pitch is then the angle of the climb over that length.
            const float h = std::sin(a) * dx - std::cos(a) * dz;
            p->pitchGoal = std::atan2(dy, h);
        }
        for (int32_t k = 0; k < 3; ++k)
            p->lastPosition[k] = w[k];
    }
    float& yaw = target->rotation[1];
    // Runs on every update, moved or not, so the turn goes on towards the last goal while the
    // target stands still. The change is the remaining difference times rate, which slows down
    // near the goal and is not scaled by the frame step.
    yaw = WrapAngle(yaw + AngleDifference(yaw, p->yawGoal) * p->rate);
    if (p->turnMode == kTurnAlsoPitch) {
        float& pitch = target->rotation[0];
        pitch = WrapAngle(pitch + AngleDifference(pitch, p->pitchGoal) * p->rate);
    }
    return kUpdaterKeep;
}

int32_t OscillateUpdater(int32_t slot, JointController* controller, const Matrix44*,
                         JointLayer* layer) {
    auto* p = GetControllerPayload<OscillatePayload>(controller);
    p->phase += FrameStep(p->realTime);
    if (p->phase <= 0.0f) return kUpdaterKeep;
    const float period = static_cast<float>(p->period < 1 ? 1 : p->period);
    // The phase restarts at 0 and drops any excess. A period of 4 with steps of 1 gives f = 0.25,
    // 0.5, 0.75, 0 and over again.
    if (p->phase >= period) p->phase = 0.0f;
    float f = p->phase / period;
    // The cosine makes the movement go both ways: f is 1 at phase 0, so the value is a, near 0 at
    // half the period, which gives b, and then back. Without it the value runs from b towards a
    // and jumps back to b.
    if (p->shape == kOscillateCosine) f = (std::cos(f * 6.28f) + 1.0f) * 0.5f;
    float v[3];
    for (int32_t k = 0; k < 3; ++k)
        v[k] = p->b[k] * (1.0f - f) + p->a[k] * f;
    SetLayerChannel(layer, slot, v[0], v[1], v[2]);
    return kUpdaterKeep;
}

int32_t AdvanceUpdater(int32_t, JointController* controller, const Matrix44*, JointLayer* layer) {
    auto* p = GetControllerPayload<AdvancePayload>(controller);
    const float dt = FrameStep(p->realTime);
    const float duration = static_cast<float>(p->duration < 1 ? 1 : p->duration);
    // The ramp counts whole frames only. Over 4 frames from speed 0 to 8 the updates move at 0, 2,
    // 4, 6 and then 8 for steps of 1.
    const float t = std::trunc(p->elapsed) / duration;
    const float speed = p->endSpeed * t + p->startSpeed * (1.0f - t);
    const float* r = p->reference != nullptr ? p->reference->rotation : layer->rotation;
    Matrix44 rotation;
    BuildTransformMatrixInto(&rotation, 0, 0, 0, r[0], r[1], r[2], 1, 1, 1);
    float direction[4];
    // The movement goes along the negative z axis of the rotation, and the fourth component of 0
    // marks a direction, which a translation doesn't affect.
    Matrix44TransformXYZW(direction, &rotation, 0.0f, 0.0f, -speed, 0.0f);
    for (int32_t k = 0; k < 3; ++k)
        layer->position[k] += direction[k] * dt;
    // The clock stops at the duration, so t stays 1 and the layer goes on at the end speed until
    // the updater is removed.
    p->elapsed = std::fmin(p->elapsed + dt, duration);
    return kUpdaterKeep;
}

int32_t VelocityUpdater(int32_t slot, JointController* controller, const Matrix44*,
                        JointLayer* layer) {
    auto* p = GetControllerPayload<VelocityPayload>(controller);
    const float dt = FrameStep(p->realTime);
    float v[3];
    GetLayerChannel(layer, slot, v);
    const float duration = static_cast<float>(p->duration);
    if (p->elapsed >= duration) {
        // The clock is pinned just past the end, so it doesn't grow while the end velocity goes on
        // being added.
        p->elapsed = duration + 1.0f;
        for (int32_t k = 0; k < 3; ++k)
            v[k] += p->end[k] * dt;
    } else {
        // The velocity is taken before the clock advances, so the first update of a ramp uses the
        // start velocity unmixed.
        const float t = std::trunc(p->elapsed) / duration;
        for (int32_t k = 0; k < 3; ++k)
            v[k] += (p->end[k] * t + p->start[k] * (1.0f - t)) * dt;
        p->elapsed += dt;
    }
    SetLayerChannel(layer, slot, v[0], v[1], v[2]);
    return kUpdaterKeep;
}

int32_t ArcTweenUpdater(int32_t slot, JointController* controller, const Matrix44*,
                        JointLayer* layer) {
    auto* p = GetControllerPayload<ArcTweenPayload>(controller);
    p->elapsed += FrameStep(p->realTime);
    if (p->elapsed <= 0.0f) return kUpdaterKeep;
    const float duration = static_cast<float>(p->duration);
    const float t = ShapeProgress(p->ease, p->elapsed / duration);
    float v[3];
    GetLayerChannel(layer, slot, v);
    int32_t answer;
    if (IsSplitEase(p->ease)) {
        // Split eases get their progress from the easing record and are not run as two halves. The
        // arc is passed for the second component alone, as in the branch below.
        const float e = EaseValue(p->ease, p->elapsed, duration);
        for (int32_t k = 0; k < 3; ++k)
            if (!Kept(p->target[k]))
                v[k] = EaseArcValue(p->ease, p->start[k], p->target[k], e, k == 1 ? p->arc : 0.0f);
        answer = p->elapsed >= duration ? kUpdaterFinished : kUpdaterKeep;
    } else if (p->elapsed < duration) {
        for (int32_t k = 0; k < 3; ++k) {
            if (Kept(p->target[k])) continue;
            v[k] = (1.0f - t) * p->start[k] + t * p->target[k];
            // The arc is a half sine over the eased progress: nothing at either end and full
            // height at t = 0.5. From 0 to 10 with an arc of 4, the middle is 5 + 4 = 9.
            if (k == 1) v[k] += std::sin(t * kHalfTurn) * p->arc;
        }
        answer = kUpdaterKeep;
    } else {
        // The targets are written without the arc, so no remainder of the sine is left in the
        // second component.
        for (int32_t k = 0; k < 3; ++k)
            if (!Kept(p->target[k])) v[k] = p->target[k];
        answer = kUpdaterFinished;
    }
    SetLayerChannel(layer, slot, v[0], v[1], v[2]);
    return answer;
}

int32_t TweenUpdater(int32_t slot, JointController* controller, const Matrix44*,
                     JointLayer* layer) {
    auto* p = GetControllerPayload<TweenPayload>(controller);
    return StepTween(p, FrameStep(p->realTime), slot, layer);
}

int32_t FacePointUpdater(int32_t, JointController* controller, const Matrix44* matrix,
                         JointLayer* layer) {
    auto* p = GetControllerPayload<FacePointPayload>(controller);
    float w[4];
    Matrix44TransformXYZW(w, matrix, layer->position[0], layer->position[1], layer->position[2],
                          1.0f);
    const double pitchNow = layer->rotation[0] * 180.0 / kHalfTurn;
    const double yawNow = layer->rotation[1] * 180.0 / kHalfTurn;
    // So near the point the direction is unreliable, so the whole rotation stays as it is, its
    // third component included.
    if (Distance3D(p->point, w) <= kFacePointMinDistance) return kUpdaterKeep;
    // The difference runs from the point to the joint, the reverse of the direction to face. That
    // is why the yaw needs no added half turn here, unlike in FaceMotionUpdater.
    const float dx = w[0] - p->point[0];
    const float dz = w[2] - p->point[2];
    const float dy = p->point[1] - w[1];
    const float yawRadians = std::atan2(dx, dz);
    const double yawTarget = yawRadians * 360.0 / 6.28;
    // The target from atan2 lies within half a turn of 0, and ChooseTurn needs the present angle
    // in the same range to find the shorter way.
    const double yaw = FoldDegrees(yawNow);
    ChooseTurn(yaw, yawTarget, p->speed, &p->yawGoal, &p->yawStep);
    double pitch = pitchNow;
    if (p->pitchMode == kTurnAlsoPitch) {
        // This is the horizontal distance to the point: dx = 3 and dz = 4 give 3.2 + 1.8 = 5.
        const float h = dz * std::cos(yawRadians) + dx * std::sin(yawRadians);
        const double pitchTarget = std::atan2(dy, h) * 360.0 / 6.28;
        pitch = FoldDegrees(pitchNow);
        ChooseTurn(pitch, pitchTarget, p->speed, &p->pitchGoal, &p->pitchStep);
        pitch = TurnTowards(pitch, p->pitchGoal, p->pitchStep);
    }
    // The result can pass 180 when the short way crosses it; the next update folds it back before
    // choosing again. The speed is in degrees per update and is not scaled by the frame step.
    const double yawNew = TurnTowards(yaw, p->yawGoal, p->yawStep);
    layer->rotation[2] = 0.0f;
    // Without the pitch mode this writes back the pitch that was read, converted to degrees and
    // back.
    layer->rotation[0] = static_cast<float>(pitch * kHalfTurn / 180.0);
    layer->rotation[1] = static_cast<float>(yawNew * kHalfTurn / 180.0);
    return kUpdaterKeep;
}

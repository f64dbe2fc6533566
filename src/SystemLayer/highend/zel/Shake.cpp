/*
 * Runs a shake as three phase oscillators, one per axis, with three amplitudes, one per channel.
 * ShakeStart sets the targets, ShakeTick moves speeds and amplitudes towards them and then
 * advances the phases, and ShakeGetOffset turns the current state into an offset without changing
 * it. Time is counted in frames scaled by the game speed factor. The whole state lives in the
 * caller's ShakeEffect, and kShakeActive decides whether ticks and reads do anything.
 */
#include "SystemLayer/highend/zel/Shake.h"

#include <cmath>
#include <cstring>

#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Random.h"

namespace {

constexpr float kQuarterTurn = 1.570795f;
constexpr float kHalfTurn = 3.14159f;
// Twice kHalfTurn, so the remainder in AdvancePhase lands within one half turn of zero.
constexpr float kTurn = 6.28318f;
// Amplitudes below this on every axis give no offset.
constexpr float kVisibleAmplitude = 0.001f;

// u x maximum + (1 - u) x minimum with u uniform on [0, 1] in steps of 1/32767.
float DrawRandomFactor(const ShakeEffect* shake) {
    // With maximum 1.5, minimum 0.5 and u = 0.25 the factor is 0.375 + 0.375 = 0.75.
    const float u = static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax);
    return u * shake->randomMaximum + (1.0f - u) * shake->randomMinimum;
}

// The shake's joint is gone: it was destroyed, or its index was taken again.
bool ShakeJointGone(const ShakeEffect* shake) {
    // A negative index means the shake is tied to no joint, so it can't end this way.
    if (shake->joint < 0) return false;
    return !IsJointLive(shake->joint) || GetJointGeneration(shake->joint) != shake->jointGeneration;
}

// Moves the phase by d and keeps it within one half turn either way. The remainder takes
// off every whole turn at once, so any speed keeps the phase bounded without a loop; the
// axis's random factor is drawn again whenever the phase wrapped.
void AdvancePhase(ShakeEffect* shake, int32_t axis, float d) {
    float& phase = shake->phase[axis];
    phase += d;
    // An infinite or NaN phase would stay that way through every later addition, so the axis
    // restarts from 0.
    if (!std::isfinite(phase)) {
        phase = 0.0f;
        return;
    }
    const bool wrapsUp = d >= 0.0f && phase > kHalfTurn;
    const bool wrapsDown = d < 0.0f && phase < -kHalfTurn;
    if (!wrapsUp && !wrapsDown) return;
    // For example, phase 3.0 moved by 0.5 gives 3.5, past 3.14159, and becomes 3.5 - 6.28318 =
    // -2.78318.
    phase =
        static_cast<float>(std::remainder(static_cast<double>(phase), static_cast<double>(kTurn)));
    shake->randomFactor[axis] = DrawRandomFactor(shake);
}

}  // namespace

void ShakeStart(ShakeEffect* shake, uint32_t flags, int32_t frames, float speedX, float speedY,
                float speedZ, float amplitude0, float amplitude1, float amplitude2,
                float randomMaximum, float randomMinimum, int32_t joint) {
    if (shake == nullptr) return;
    shake->joint = joint;
    if (joint >= 0 && IsJointLive(joint)) shake->jointGeneration = GetJointGeneration(joint);
    const float speeds[3] = {speedX * kQuarterTurn, speedY * kQuarterTurn, speedZ * kQuarterTurn};
    const float amplitudes[3] = {amplitude0, amplitude1, amplitude2};
    if (frames > 0) {
        shake->total = frames;
        shake->remaining = static_cast<float>(frames);
        for (int32_t k = 0; k < 3; ++k) {
            // The transition starts from the values in force now, so a start in the middle of
            // another transition doesn't jump. The phases are left alone for the same reason.
            shake->speedFrom[k] = shake->speed[k];
            shake->amplitudeFrom[k] = shake->amplitude[k];
            shake->speedTo[k] = speeds[k];
            shake->amplitudeTo[k] = amplitudes[k];
        }
    } else {
        shake->total = 0;
        shake->remaining = 0.0f;
        for (int32_t k = 0; k < 3; ++k) {
            shake->speed[k] = speeds[k];
            shake->amplitude[k] = amplitudes[k];
        }
    }
    // Replaces the old flags instead of adding to them, so an end action of the previous shake
    // does not carry over.
    shake->flags = flags | kShakeActive;
    shake->randomMaximum = randomMaximum;
    shake->randomMinimum = randomMinimum;
    // Drawn now because AdvancePhase renews a factor only when its axis wraps; until then an old
    // factor would apply.
    if ((flags & kShakeRandomAxes) != 0)
        for (float& factor : shake->randomFactor)
            factor = DrawRandomFactor(shake);
}

void ShakeTick(ShakeEffect* shake) {
    if (shake == nullptr || (shake->flags & kShakeActive) == 0) return;
    if (ShakeJointGone(shake)) {
        std::memset(shake, 0, sizeof *shake);
        shake->joint = -1;
        return;
    }
    const float speed = GetGameSpeedFactor();
    if (shake->remaining > 0.0f) {
        shake->remaining -= speed;
        // r is the share still to go: with 4 frames at factor 1 it reads 0.75, 0.5, 0.25 and 0, so
        // the fourth tick lands on the targets. The end flags are looked at on the tick after
        // that.
        const float r =
            shake->total != 0 ? shake->remaining / static_cast<float>(shake->total) : 1.0f;
        for (int32_t k = 0; k < 3; ++k) {
            shake->speed[k] = shake->speedTo[k] * (1.0f - r) + shake->speedFrom[k] * r;
            shake->amplitude[k] = shake->amplitudeTo[k] * (1.0f - r) + shake->amplitudeFrom[k] * r;
        }
    } else if ((shake->flags & kShakeStopAtEnd) != 0) {
        shake->flags = 0;
        return;
    } else if ((shake->flags & kShakeFadeAtEnd) != 0) {
        // Joint -1 unties the fade from the joint, so it runs to its end even if the joint goes
        // away.
        ShakeStart(shake, kShakeFadeFlags, kShakeFadeFrames, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    }
    for (int32_t k = 0; k < 3; ++k)
        AdvancePhase(shake, k, shake->speed[k] * speed);
}

void ShakeUpdate(ShakeEffect* shake) {
    ShakeTick(shake);
}

void ShakeFadeOut(ShakeEffect* shake, int32_t frames) {
    ShakeStart(shake, kShakeFadeFlags, frames, 0, 0, 0, 0, 0, 0, 0, 0, -1);
}

int32_t ShakeGetOffset(const ShakeEffect* shake, int32_t channel, float* out) {
    // Zeroed before any test, so each early return leaves a zero offset; out itself must not be
    // null.
    out[0] = out[1] = out[2] = 0.0f;
    if (shake == nullptr || (shake->flags & kShakeActive) == 0 || channel < 0 || channel > 2)
        return 0;
    const float a = shake->amplitude[channel];
    float axes[3] = {a, a, a};
    if ((shake->flags & kShakeRandomAxes) != 0)
        for (int32_t k = 0; k < 3; ++k)
            axes[k] = shake->randomFactor[k] * a;
    if (axes[0] < kVisibleAmplitude && axes[1] < kVisibleAmplitude && axes[2] < kVisibleAmplitude)
        return 0;
    if (channel == kShakeChannelLevel) {
        // No sine here: this channel is a steady level, so an amplitude of 1.5 reads as 1.
        out[0] = std::fmin(std::fmax(axes[0], 0.0f), 1.0f);
        return 1;
    }
    // Channels 0 and 1 share the same phases, so they swing in step and differ only in size.
    for (int32_t k = 0; k < 3; ++k)
        out[k] = std::sin(shake->phase[k]) * axes[k];
    return 1;
}

/*
 * Turns scripted move requests into running curves and steps those curves into the block's value
 * array, from which the matrix is built. advDispApplyMove only arms channels; block->value follows
 * when advDispUpdate steps the running ones, or when advDispRefresh or advDispFinishAll evaluates
 * them. A group with no time is never running, so it needs a refresh or a finish before its target
 * shows in the values. Rotation is kept in turns inside its channel and in degrees in the values.
 * The read and write functions at the end carry requests to and from their 108-byte form and must
 * keep the same field order.
 */
#include "Game/scene/AdvDisplayBlock.h"

#include <cmath>
#include <cstring>

#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/Random.h"
#include "platform/base/ByteReader.h"

namespace {

// The wave position is the counter modulo the period, so a period that divides 120 repeats without
// a jump when the counter wraps from 119 to 0.
constexpr int32_t kShakeCounterCycle = 120;
constexpr float kDegreesToRadians = 0.017453292f;
// The cosine wave turns 18 radians per unit of phase (180 x 0.1), not pi.
constexpr float kShakeWaveAngle = 180.0f * 0.1f;

// A time step that is not a number moves nothing.
float FiniteOr0(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// The comparison is strict: a curve at rest has time 0 and duration 0 and therefore does not count
// as running.
bool Running(const EaseCurve& curve) {
    return curve.time < curve.duration;
}

// A curve standing at a value.
void RestAt(EaseCurve* curve, float value) {
    *curve = EaseCurve{kEaseLinear, value, value, 0.0f, 0.0f, 0.0f, value};
}

// Turns brought down into one turn: above 1, whole turns are taken off until the
// value lies in (0, 1], so exactly 2 turns become 1 as subtracting one by one would.
// A value that is not a number counts as 0, and a huge one ends at once.
float ReduceTurns(float turns) {
    if (!std::isfinite(turns)) return 0.0f;
    // Zero and negative turns pass through unchanged, which is why WrapFreeTurns mirrors its
    // negative side before calling. For example 2.25 turns become 0.25 here, while -2.25 would
    // stay -2.25.
    if (turns <= 1.0f) return turns;
    const float rest = std::fmod(turns, 1.0f);
    return rest == 0.0f ? 1.0f : rest;
}

// The free run's turns kept within -1..1 the same way on both sides.
float WrapFreeTurns(float turns) {
    if (!std::isfinite(turns)) return 0.0f;
    if (turns > 1.0f) return ReduceTurns(turns);
    if (turns < -1.0f) return -ReduceTurns(-turns);
    return turns;
}

// The tween channel that drives value i (0..3, 5..9).
EaseCurve* Channel(AdvDispParam* block, uint32_t i) {
    // Index 4 is the rotation and has no plain curve. Callers must leave it out, because i - 5
    // would wrap around and index far outside the look array.
    return i < 4 ? &block->placement[i] : &block->look[i - 5];
}

// A tween group restarts from the channel's last value towards the target.
void StartTween(EaseCurve* curve, float target, uint32_t type, float seconds) {
    curve->to = target;
    curve->time = 0.0f;
    curve->extra = 0.0f;
    if (seconds > 0.0f) {
        curve->type = type;
        // Starting from the last evaluated value lets a tween that interrupts another one carry on
        // from where the value stands, without a jump.
        curve->from = curve->value;
        curve->duration = seconds;
    } else {
        // With no time, or a negative one, the curve is put at rest on the target. It does not
        // run, so advDispUpdate passes it by and the block's value changes at the next refresh or
        // finish.
        curve->type = kEaseLinear;
        curve->from = target;
        curve->duration = 0.0f;
        curve->value = target;
    }
}

float Seconds(int16_t ms) {
    return static_cast<float>(ms) * 0.001f;
}

// The tween target is an absolute angle, not a distance from the present one. With turns 1, value
// 90 and a positive direction the target is 450 degrees, stored as 1.25 turns; a negative
// direction makes it -1.25.
void StartRotation(AdvRotationChannel* rotation, const AdvDispMove& request) {
    // Whole turns left over from an earlier move are dropped first, so a channel standing at 2.25
    // turns starts from 0.25 and does not unwind two extra turns.
    rotation->current = ReduceTurns(rotation->current);
    const float from = rotation->current * 360.0f;
    const float seconds = Seconds(request.rotation.time);
    // A negative turn count selects the free run. Only the sign of the mode is tested later, and
    // the direction ends up as the sign of the period.
    if (request.turns < 0) {
        rotation->mode = request.turns;
        rotation->period = request.direction < 0 ? -seconds : seconds;
        return;
    }
    float to = static_cast<float>(request.turns) * 360.0f + request.rotation.value;
    if (request.direction < 0) to = -to;
    EaseCurve& curve = rotation->curve;
    curve.from = from / 360.0f;
    curve.to = to / 360.0f;
    curve.time = 0.0f;
    curve.extra = 0.0f;
    if (seconds > 0.0f) {
        curve.type = static_cast<uint16_t>(request.rotation.type);
        curve.duration = seconds;
        // The last-value slot gets the starting angle, so it is already right before the first
        // step evaluates the curve.
        curve.value = curve.from;
    } else {
        curve.type = kEaseLinear;
        curve.from = curve.to;
        curve.duration = 0.0f;
        curve.value = curve.to;
    }
    // Mode 0 hands the angle back to the curve, also when the channel was running free before.
    rotation->mode = 0;
}

// The shake timer runs from 1 to 0 over the started shake's duration.
void StartShakeTimer(EaseCurve* timer, float duration) {
    // A shake without a positive duration leaves the timer at rest on 0, so it does not make the
    // block count as moving.
    const bool timed = duration > 0.0f;
    *timer = EaseCurve{kEaseLinear, timed ? 1.0f : 0.0f, 0.0f, 0.0f, timed ? duration : 0.0f,
                       0.0f, timed ? 1.0f : 0.0f};
}

// Time moves only within -10000..10000 s, as every curve of the scene.
void AdvanceTime(EaseCurve* curve, float delta) {
    if (curve->time >= -10000.0f && curve->time <= 10000.0f) curve->time += delta;
}

// The fade begins at the old envelope's target, not at its present strength. After a started shake
// that is 1, so it falls from 1 to 0; stopping again gives a curve from 0 to 0, which stays
// silent. Wave, period and amplitude are kept because the fading shake still needs them.
void FadeShakeOut(AdvShakeChannel* channel, float duration) {
    channel->keep = 0;
    EaseCurve& envelope = channel->envelope;
    envelope.type = kEaseLinear;
    envelope.from = envelope.to;
    envelope.to = 0.0f;
    envelope.time = 0.0f;
    envelope.duration = duration;
    envelope.extra = 0.0f;
}

// The cosine branch works out to -amplitude x cos(phase x 18), so it stays within
// -amplitude..amplitude. With amplitude 10 and period 20, counter 10 gives steps 0, phase 0 and
// offset -10; counter 5 gives steps -5, phase 0.5 and about 9.1.
float WaveValue(const AdvShakeChannel& channel) {
    const float amplitude = channel.amplitude;
    if (channel.wave == kAdvShakeRandom) return RandomFloatRange(-amplitude, amplitude);
    const int32_t period = channel.period;
    // This also guards the modulo and the division below against a period of 0.
    if (period <= 0) return 0.0f;
    const int32_t steps = channel.counter % period - period / 2;
    const float phase = std::fabs(static_cast<float>(2 * steps) / static_cast<float>(period));
    return amplitude * (1.0f - std::cos(phase * kShakeWaveAngle)) - amplitude;
}

void CountFrame(AdvShakeChannel* channel) {
    // The double modulo brings a counter from outside the range back into 0..119: 119 goes to 0,
    // and so does -1.
    channel->counter = (channel->counter % kShakeCounterCycle + kShakeCounterCycle + 1) %
                       kShakeCounterCycle;
}

// The walk of update and refresh: each tween channel, the rotation, the shakes.
void Walk(AdvDispParam* block, float delta, bool runningOnly) {
    // The running test comes before the step, so the step on which a curve reaches its end still
    // writes the final value; from the next frame on the channel is skipped. The shakes are
    // stepped in both cases, as a kept shake goes on after its envelope has ended.
    for (uint32_t i = 0; i < 10; ++i) {
        if (i == kAdvDispRotation) {
            if (!runningOnly || Running(block->rotation.curve))
                block->value[i] = advDispRotationStep(&block->rotation, delta);
            continue;
        }
        EaseCurve* curve = Channel(block, i);
        if (!runningOnly || Running(*curve)) block->value[i] = EaseCurveStepBy(curve, delta);
    }
    for (uint32_t i = 0; i < kAdvDispShakeCount; ++i)
        block->value[kAdvDispShakeX + i] = advDispShakeStep(&block->shake[i], delta);
}

// ---- The stored form of a request ----

AdvDispGroup ReadGroup(ByteReader& in) {
    AdvDispGroup group;
    group.value = in.s16();
    group.type = in.s16();
    group.time = in.s16();
    return group;
}

// Writes low byte first whatever the machine's own order, so 0x1234 becomes 34 12. It does not
// check for room: the caller must have made sure that the buffer holds everything it writes.
class LittleWriter {
public:
    explicit LittleWriter(uint8_t* out) : out_(out) {}
    void u8(uint8_t value) { out_[at_++] = value; }
    void u16(uint16_t value) {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value) {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    void s16(int16_t value) { u16(static_cast<uint16_t>(value)); }
    void f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    void group(const AdvDispGroup& group) {
        s16(group.value);
        s16(group.type);
        s16(group.time);
    }
    size_t written() const { return at_; }

private:
    uint8_t* out_;
    size_t at_ = 0;
};

}  // namespace

void advDispInit(AdvDispParam* block) {
    if (!block) return;
    for (uint32_t i = 0; i < kAdvDispValueCount; ++i)
        block->value[i] = (i >= kAdvDispScaleX && i <= kAdvDispBlue) ? 1.0f : 0.0f;
    // The values have to be set before this call, because each channel is put at rest on the value
    // it finds.
    advDispResetChannels(block);
}

void advDispResetChannels(AdvDispParam* block) {
    if (!block) return;
    for (uint32_t i = 0; i < 10; ++i)
        if (i != kAdvDispRotation) RestAt(Channel(block, i), block->value[i]);
    // The block holds degrees and the channel holds turns: 90 degrees become 0.25.
    const float turns = block->value[kAdvDispRotation] / 360.0f;
    block->rotation = AdvRotationChannel{};
    RestAt(&block->rotation.curve, turns);
    block->rotation.current = turns;
    for (AdvShakeChannel& shake : block->shake) {
        shake = AdvShakeChannel{};
        shake.envelope.type = kEaseLinear;
    }
}

void advDispApplyMove(AdvDispParam* block, const AdvDispMove* request) {
    if (!block || !request) return;
    const uint32_t flags = request->flags;
    // The cast through uint16_t keeps a negative type from being sign-extended: -1 arrives as
    // 65535. The loops below shift the x bit left by one to get the y bit, so the flag bits of a
    // pair must stay next to each other.
    const auto tween = [&](uint32_t bit, uint32_t value, float target, int16_t type,
                           int16_t time) {
        if (flags & bit)
            StartTween(Channel(block, value), target, static_cast<uint16_t>(type), Seconds(time));
    };
    for (uint32_t i = 0; i < 2; ++i) {
        const AdvDispGroup& position = request->position[i];
        tween(kAdvMovePositionX << i, kAdvDispPositionX + i, position.value, position.type,
              position.time);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        const AdvDispGroup& offset = request->offset[i];
        tween(kAdvMoveOffsetX << i, kAdvDispOffsetX + i, offset.value, offset.type, offset.time);
    }
    if (flags & kAdvMoveRotation) StartRotation(&block->rotation, *request);
    for (uint32_t i = 0; i < 2; ++i) {
        const AdvDispGroup& scale = request->scale[i];
        tween(kAdvMoveScaleX << i, kAdvDispScaleX + i, scale.value * 0.01f, scale.type,
              scale.time);
    }
    // One flag bit starts all three colour channels with a shared type and time. A component of
    // 128 becomes a factor of about 0.502.
    for (uint32_t i = 0; i < 3; ++i)
        tween(kAdvMoveColour, kAdvDispRed + i, request->colour[i] / 255.0f, request->colourType,
              request->colourTime);
    // Shake 2 is carried and merged but never started from a request.
    for (uint32_t i = 0; i < 2; ++i) {
        if (!(flags & (kAdvMoveShake0 << i))) continue;
        advDispShakeStart(&block->shake[i], &request->shake[i]);
        // There is a single timer for all shakes, so the later one decides: with 2 s for shake 0
        // and 0.5 s for shake 1 in one request, it runs for 0.5 s. A stop request restarts it as
        // well, with the fade's duration.
        StartShakeTimer(&block->shakeTimer, request->shake[i].duration);
    }
}

void advDispUpdate(AdvDispParam* block, float deltaSeconds) {
    if (!block) return;
    const float delta = FiniteOr0(deltaSeconds);
    Walk(block, delta, true);
    EaseCurveStepBy(&block->shakeTimer, delta);
}

void advDispRefresh(AdvDispParam* block) {
    if (block) Walk(block, 0.0f, false);
}

void advDispFinishAll(AdvDispParam* block) {
    if (!block) return;
    for (uint32_t i = 0; i < 10; ++i)
        if (i != kAdvDispRotation) block->value[i] = EaseCurveFinish(Channel(block, i));
    EaseCurveFinish(&block->shakeTimer);
    AdvRotationChannel& rotation = block->rotation;
    rotation.current = EaseCurveFinish(&rotation.curve);
    // The curve may end beyond one turn, so the angle is reduced for the block: an end at 1.25
    // turns is stored as 90 degrees.
    block->value[kAdvDispRotation] = ReduceTurns(rotation.current) * 360.0f;
    for (uint32_t i = 0; i < kAdvDispShakeCount; ++i) {
        AdvShakeChannel& shake = block->shake[i];
        // The envelope is frozen at its end strength with no duration. A channel with keep set
        // then goes on at that strength on its next step, while one without it gives 0.
        const float end = EaseCurveEvaluateAt(&shake.envelope, 1.0f);
        shake.envelope.from = shake.envelope.to = end;
        shake.envelope.time = shake.envelope.duration = shake.envelope.extra = 0.0f;
        shake.offset = 0.0f;
        block->value[kAdvDispShakeX + i] = 0.0f;
    }
}

// Shakes count only through the shake timer, so a continuous shake does not hold the block in
// motion once its starting duration has passed.
bool advDispIsMoving(const AdvDispParam* block) {
    if (!block) return false;
    if (Running(block->shakeTimer) || Running(block->rotation.curve)) return true;
    for (const EaseCurve& curve : block->placement)
        if (Running(curve)) return true;
    for (const EaseCurve& curve : block->look)
        if (Running(curve)) return true;
    return false;
}

void advDispBuildMatrix(const AdvDispParam* block, Matrix44* matrix) {
    if (!block || !matrix) return;
    const float* v = block->value;
    // The offset is subtracted: position 100 with offset 30 places the block at 70, so a growing
    // offset moves the picture the opposite way.
    BuildTransformMatrixInto(matrix, v[kAdvDispPositionX] - v[kAdvDispOffsetX],
                             v[kAdvDispPositionY] - v[kAdvDispOffsetY], 0.0f, 0.0f, 0.0f,
                             v[kAdvDispRotation] * kDegreesToRadians, v[kAdvDispScaleX],
                             v[kAdvDispScaleY], 1.0f);
}

float advDispRotationStep(AdvRotationChannel* channel, float deltaSeconds) {
    if (!channel) return 0.0f;
    const float delta = FiniteOr0(deltaSeconds);
    if (channel->mode >= 0) {
        // The unreduced turns are stored and only the returned angle is brought into one turn. In
        // the free run below, a period of 2 s and a step of 0.5 s add 0.25 turn, or 90 degrees;
        // with a period of -2 s the result is -90.
        channel->current = EaseCurveStepBy(&channel->curve, delta);
    } else {
        // A period of 0 stands still, but the turns are still brought within -1..1.
        if (channel->period != 0.0f) channel->current += delta / channel->period;
        channel->current = WrapFreeTurns(channel->current);
    }
    return ReduceTurns(channel->current) * 360.0f;
}

void advDispShakeStart(AdvShakeChannel* channel, const AdvShakeRequest* request) {
    if (!channel || !request) return;
    const bool random = request->kind == kAdvShakeRequestRandom;
    if (request->mode == kAdvShakeRequestStop) {
        FadeShakeOut(channel, request->duration);
        return;
    }
    float start = 1.0f;
    if (request->mode == kAdvShakeRequestContinuous) {
        // Set before the amplitude is checked, but a request with no usable amplitude does not
        // stay continuous, as FadeShakeOut clears the mark again.
        channel->keep = 1;
        start = 0.0f;
    }
    // An amplitude that is not a finite number stops the shake like one of 0.
    if (!(request->amplitude > 0.0f) || !std::isfinite(request->amplitude)) {
        FadeShakeOut(channel, request->duration);
        return;
    }
    // The counter is not reset, so a restarted cosine shake picks up the wave at its present
    // position.
    channel->wave = random ? kAdvShakeRandom : kAdvShakeCosine;
    channel->period = request->period;
    channel->amplitude = std::fabs(request->amplitude);
    channel->envelope.type = kEaseLinear;
    // A continuous shake rises from 0 to 1; any other mode runs from 1 to 1, which is full
    // strength for the whole duration.
    channel->envelope.from = start;
    channel->envelope.to = 1.0f;
    channel->envelope.time = 0.0f;
    channel->envelope.duration = request->duration;
    channel->envelope.extra = 0.0f;
}

float advDispShakeStep(AdvShakeChannel* channel, float deltaSeconds) {
    if (!channel) return 0.0f;
    const float delta = FiniteOr0(deltaSeconds);
    EaseCurve& envelope = channel->envelope;
    float offset = 0.0f;
    if (Running(envelope)) {
        AdvanceTime(&envelope, delta);
        const float strength = EaseCurveEvaluate(&envelope);
        CountFrame(channel);
        offset = WaveValue(*channel) * strength;
        // The step that ends the envelope already gives 0. Without this a timed shake, whose
        // strength is still 1 at its end, would show one more displaced frame.
        if (!Running(envelope) && channel->keep == 0) offset = 0.0f;
    } else if (channel->keep != 0) {
        CountFrame(channel);
        offset = WaveValue(*channel);
        // Past its end the envelope's time moves by a fixed 1.0 per call, whatever the delta, and
        // stops moving once it is above 10000.
        AdvanceTime(&envelope, 1.0f);
        offset *= EaseCurveEvaluate(&envelope);
    }
    channel->offset = FiniteOr0(offset);
    return channel->offset;
}

void advDispMoveBlank(AdvDispMove* request) {
    if (!request) return;
    for (AdvDispGroup& group : request->position)
        group = AdvDispGroup{};
    for (AdvDispGroup& group : request->offset)
        group = AdvDispGroup{};
    request->rotation.value = 0;
    // Scale is in percent, so 100 turns into the neutral factor 1.0 when the request is applied.
    for (AdvDispGroup& group : request->scale)
        group.value = 100;
    for (uint16_t& colour : request->colour)
        colour = 255;
    for (AdvShakeRequest& shake : request->shake)
        shake = AdvShakeRequest{};
    request->flags = 0;
    request->waitFlags = 0;
}

// For each flagged group the source wins, and its easing type and time come along with the value.
// Groups without a flag keep what the destination had: merging flags 0x80 into 0x1 leaves both
// groups set, 0x81. Scale z has no flag bit and is not copied.
void advDispMoveMerge(AdvDispMove* destination, const AdvDispMove* source) {
    if (!destination || !source) return;
    const uint32_t flags = source->flags;
    for (uint32_t i = 0; i < 2; ++i) {
        if (flags & (kAdvMovePositionX << i)) destination->position[i] = source->position[i];
        if (flags & (kAdvMoveOffsetX << i)) destination->offset[i] = source->offset[i];
        if (flags & (kAdvMoveScaleX << i)) destination->scale[i] = source->scale[i];
    }
    if (flags & kAdvMoveRotation) {
        destination->rotation = source->rotation;
        destination->turns = source->turns;
        destination->direction = source->direction;
        destination->reserved0 = source->reserved0;
    }
    if (flags & kAdvMoveColour) {
        for (uint32_t i = 0; i < 3; ++i)
            destination->colour[i] = source->colour[i];
        destination->colourType = source->colourType;
        destination->colourTime = source->colourTime;
        destination->reserved1 = source->reserved1;
    }
    for (uint32_t i = 0; i < kAdvDispShakeCount; ++i)
        if (flags & (kAdvMoveShake0 << i)) destination->shake[i] = source->shake[i];
    destination->flags |= flags;
    destination->waitFlags |= source->waitFlags;
}

bool advDispMoveRead(const uint8_t* data, size_t size, AdvDispMove* request) {
    if (!request) return false;
    *request = AdvDispMove{};
    ByteReader in(data, size < kAdvDispMoveSize ? size : kAdvDispMoveSize);
    if (!in.has(kAdvDispMoveSize)) {
        advDispMoveBlank(request);
        return false;
    }
    // The fields are gathered in a local request, so the caller's one is never left half filled
    // when reading fails.
    AdvDispMove read{};
    // The order here is the stored form: position and offset take 24 bytes, the rotation with
    // turns and direction 10, scale 18, colour 12, the three shakes 36 and the flag words 8, which
    // makes 108.
    for (AdvDispGroup& group : read.position)
        group = ReadGroup(in);
    for (AdvDispGroup& group : read.offset)
        group = ReadGroup(in);
    read.rotation = ReadGroup(in);
    read.turns = in.s16();
    read.direction = in.s8();
    read.reserved0 = in.u8();
    for (AdvDispGroup& group : read.scale)
        group = ReadGroup(in);
    for (uint16_t& colour : read.colour)
        colour = in.u16();
    read.colourType = in.s16();
    read.colourTime = in.s16();
    read.reserved1 = in.u16();
    for (AdvShakeRequest& shake : read.shake) {
        shake.kind = in.u8();
        shake.mode = in.u8();
        shake.period = in.s16();
        shake.amplitude = in.f32();
        shake.duration = in.f32();
    }
    read.flags = in.u32();
    read.waitFlags = in.u32();
    if (in.failed()) {
        advDispMoveBlank(request);
        return false;
    }
    *request = read;
    return true;
}

bool advDispMoveWrite(const AdvDispMove* request, uint8_t* data, size_t size) {
    if (!request || !data || size < kAdvDispMoveSize) return false;
    // The size check above is what allows the unchecked writer. Each field must follow the order
    // of advDispMoveRead, or stored requests would come back with their fields mixed up.
    LittleWriter out(data);
    for (const AdvDispGroup& group : request->position)
        out.group(group);
    for (const AdvDispGroup& group : request->offset)
        out.group(group);
    out.group(request->rotation);
    out.s16(request->turns);
    out.u8(static_cast<uint8_t>(request->direction));
    out.u8(request->reserved0);
    for (const AdvDispGroup& group : request->scale)
        out.group(group);
    for (uint16_t colour : request->colour)
        out.u16(colour);
    out.s16(request->colourType);
    out.s16(request->colourTime);
    out.u16(request->reserved1);
    for (const AdvShakeRequest& shake : request->shake) {
        out.u8(shake.kind);
        out.u8(shake.mode);
        out.s16(shake.period);
        out.f32(shake.amplitude);
        out.f32(shake.duration);
    }
    out.u32(request->flags);
    out.u32(request->waitFlags);
    // A field added or dropped above without a matching size makes this false, although the bytes
    // have been written by then.
    return out.written() == kAdvDispMoveSize;
}

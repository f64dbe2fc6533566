// The shake: one global oscillation, kept in the joint system's global state, whose
// offsets the frame-animation player adds to its parts. It moves its oscillator speeds
// and amplitudes over a timed transition, can fade itself to rest or stop when the
// transition ends, and ends at once when the joint it was started for goes away (the
// joint is kept with its generation, so a recycled index does not keep it alive).
// Main thread only.
#pragma once

#include <cstdint>

// Flag bits of the shake.
enum : uint32_t {
    kShakeActive = 0x1,
    kShakeFadeAtEnd = 0x2,    // a 60-frame fade to rest follows the transition
    kShakeStopAtEnd = 0x8,    // the shake stops, keeping its values, when the transition ends
    kShakeRandomAxes = 0x10,  // each axis's amplitude times its own random factor
};

// The flags of a fade to rest (ShakeFadeOut and the fade at the end of a transition).
constexpr uint32_t kShakeFadeFlags = kShakeFadeAtEnd | kShakeStopAtEnd;
// Frames of the fade that follows a transition with kShakeFadeAtEnd.
constexpr int32_t kShakeFadeFrames = 60;
// The channel whose offset is its x amplitude alone, clamped to [0, 1].
constexpr int32_t kShakeChannelLevel = 2;

struct ShakeEffect {
    float remaining;     // frames left of the current timed transition
    int32_t total;       // frames of the current timed transition
    uint32_t flags;      // kShake* bits
    float speed[3];      // phase speed of the x, y and z oscillators, radians per frame
    float amplitude[3];  // of channels 0, 1 and 2
    float speedFrom[3];
    float amplitudeFrom[3];
    float speedTo[3];
    float amplitudeTo[3];
    float phase[3];  // kept within [-3.14159, 3.14159]
    float randomMaximum;
    float randomMinimum;
    float randomFactor[3];  // per-axis amplitude factors with kShakeRandomAxes
    int32_t joint;          // the shake ends when this joint goes away; -1 for none
    uint32_t jointGeneration;
};

// Starts a transition to the given speeds (in quarter turns per frame) and amplitudes
// over frames, or jumps to them when frames is 0 or less. joint is -1 for none.
void ShakeStart(ShakeEffect* shake, uint32_t flags, int32_t frames, float speedX, float speedY,
                float speedZ, float amplitude0, float amplitude1, float amplitude2,
                float randomMaximum, float randomMinimum, int32_t joint);
// One frame: the transition, its end, and the phases. Nothing while not active.
void ShakeTick(ShakeEffect* shake);
// A second entry of the step; nothing calls it.
void ShakeUpdate(ShakeEffect* shake);
// A fade of every speed and amplitude to 0 over frames, then a stop.
void ShakeFadeOut(ShakeEffect* shake, int32_t frames);
// The offset of channel 0 or 1 (the three axes' sines times their amplitudes), or of
// channel 2 (its x amplitude clamped to [0, 1] in out[0]). 0 with zeros when the shake is
// at rest or too small to see, else 1. A channel outside 0..2 reads as at rest.
int32_t ShakeGetOffset(const ShakeEffect* shake, int32_t channel, float* out);

// The frame timing that the graphics device measures at the end of every frame. The
// engine's timers and tweens advance by these values, never by the wall clock.
#pragma once

#include <cstdint>

// The frames per second averaged over the last 16 frames; 0.0 while no device exists.
float gfxGetFrameRate();
// The last frame's length in 16 ms units; 0.0 while no device exists.
float gfxGetFrameDelta();

// Microseconds in units of one 16 ms frame, as every UpdateMicroseconds converts them.
inline float MicrosecondsToFrames(uint32_t microseconds) {
    return static_cast<float>(microseconds) * (1.0f / 16000.0f);
}

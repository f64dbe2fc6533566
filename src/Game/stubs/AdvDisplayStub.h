// Stand-in for the display blocks until they land: the tweened position, rotation,
// scale and shake channels that pictures, characters and cameras move by.
#pragma once

#include <cstddef>
#include <cstdint>

// One tween channel of a display block.
struct AdvDisplayChannel {
    float value;
    float from;
    float to;
    int32_t time;
    int32_t duration;
    int32_t easing;
};

constexpr uint32_t kAdvDisplayChannelCount = 10;

// A display block; channels 5 to 9 start at 1.0.
struct AdvDisplayBlock {
    AdvDisplayChannel channels[kAdvDisplayChannelCount];
};

// Starts the block's tweens from a move request ({target, easing, time in ms} per channel).
void advDispApplyMove(AdvDisplayBlock* block, const int16_t* request, uint32_t channelBits);
// The block's 2-D matrix (16 floats).
void advDispBuildMatrix(const AdvDisplayBlock* block, float* matrix);
bool advDispIsMoving(const AdvDisplayBlock* block);
// Advances a rotation channel; its value in degrees.
float advDispRotationStep(AdvDisplayChannel* channel);
// Advances a shake channel; its offset.
float advDispShakeStep(AdvDisplayChannel* channel);

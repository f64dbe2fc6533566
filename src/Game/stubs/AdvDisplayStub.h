// Stand-in for the display blocks' animation steps until they land: applying a move
// request, the 2-D matrix, and the rotation and shake steps of the records that
// pictures, characters and cameras move by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDisplayParam.h"

// Starts the block's tweens from a move request ({target, easing, time in ms} per channel).
void advDispApplyMove(AdvDispParam* block, const int16_t* request, uint32_t channelBits);
// The block's 2-D matrix (16 floats).
void advDispBuildMatrix(const AdvDispParam* block, float* matrix);
// Advances a rotation channel; its value in degrees.
float advDispRotationStep(AdvRotationTween* channel);
// Advances a shake channel; its offset.
float advDispShakeStep(AdvShakeChannel* channel);

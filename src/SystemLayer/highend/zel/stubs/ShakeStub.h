// Stand-in for the shake until its module lands: the one record that lives in the
// joint system's global state, and the per-frame step that the joint system's tick
// calls. The step only records its call.
#pragma once

#include <cstdint>

// The global oscillation whose offsets the frame-animation player reads for its parts.
struct ShakeEffect {
    float remaining;  // frames left of the current timed transition
    int32_t total;    // frames of the current timed transition
    uint32_t flags;   // bit 0 active, 1 fade to rest at the end, 3 stop at the end, 4 random amplitude
    float speed[3];   // phase speed of the x, y and z oscillators, radians per frame
    float amplitude[3];
    float speedFrom[3];
    float amplitudeFrom[3];
    float speedTo[3];
    float amplitudeTo[3];
    float phase[3];  // kept within [-3.14159, 3.14159]
    float randomMaximum;
    float randomMinimum;
    float randomFactor[3];
    int32_t joint;               // the shake ends when this joint goes away; -1 for none
    uint32_t jointGeneration;
};

// One frame of the shake.
void ShakeTick(ShakeEffect* shake);

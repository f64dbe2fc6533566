// The game speed: the factor by which every joint controller, the script's scaled waits
// and the frame-animation player advance per frame. A change is requested, counted down
// and then applied at the start of a frame, so that the waits can see that the factor
// changed this frame and what it was before. Nothing in this game requests a change, so
// the factor stays 1.0; tests change the record through GetGameSpeed. Main thread only.
#pragma once

#include <cstdint>

// State bits of the game speed.
enum : uint32_t {
    kGameSpeedChangeDue = 0x1,  // the requested factor takes effect at the next step
    kGameSpeedChanged = 0x2,    // the factor changed at the start of this frame
    kGameSpeedNowZero = 0x4,    // the new factor is 0
    kGameSpeedLeftZero = 0x8,   // the factor left 0 this frame
};

struct GameSpeed {
    float factor;
    float requested;
    float previous;     // the factor before the last change
    int32_t countdown;  // frames until the requested factor is due
    uint32_t state;     // kGameSpeed* bits
    float limit;        // what a countdown that runs out requests, when below 1.0
};

// The one record (tests write its fields directly).
GameSpeed* GetGameSpeed();
// The factor of the current frame.
float GetGameSpeedFactor();
// factor, requested and previous 1.0, countdown and state 0, the limit stored.
void InitGameSpeed(float limit);
// Applies a change that fell due and counts the countdown down; run first in every frame.
void UpdateGameSpeed();

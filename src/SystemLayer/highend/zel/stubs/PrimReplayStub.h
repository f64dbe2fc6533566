// Stand-in for the primitive renderer's layer replay until it lands: the call is
// recorded with its layer ("PrimReplayLayer 2").
#pragma once

#include <cstdint>

// Runs the commands recorded into one layer (0 to 4) in recording order; a layer of 5
// or more does nothing.
void PrimReplayLayer(uint32_t layer);

// The frame timing that the graphics device measures at the end of every frame. The
// engine's timers and tweens advance by these values, never by the wall clock.
#pragma once

// The frames per second averaged over the last 16 frames; 0.0 while no device exists.
float gfxGetFrameRate();
// The last frame's length in 16 ms units; 0.0 while no device exists.
float gfxGetFrameDelta();

// Stand-in for the graphics device's frame timing until the device exists. It reports the
// values of a device that has just been initialised (60 frames a second, delta 1.0), so
// that timers run; tests set other values. Delete this pair when the device lands.
#pragma once

void FrameRateStubSet(float rate, float delta);

/*
 * Keeps one rate and one delta for the whole process; FrameRateStubSet replaces both and the
 * getters return them unchanged.
 */
#include "SystemLayer/highend/zel/FrameRateStub.h"

#include "SystemLayer/highend/zel/FrameRate.h"

namespace {
float gStubRate = 60.0f;
float gStubDelta = 1.0f;
}  // namespace

void FrameRateStubSet(float rate, float delta) {
    gStubRate = rate;
    gStubDelta = delta;
}

float gfxGetFrameRate() {
    return gStubRate;
}

float gfxGetFrameDelta() {
    return gStubDelta;
}

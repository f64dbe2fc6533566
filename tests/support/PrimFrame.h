// Test helpers for GL suites that draw through the primitive renderer: the frame's
// 2D layer replayed into the device's offscreen target over black and read back, and
// colour probes on the result.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ApplicationLayer/Win32/GraphicsFacade.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "support/GlTestEnvironment.h"

namespace testprim {

using Rgb = std::array<int, 3>;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

struct Frame {
    std::vector<uint8_t> rgba;  // top row first
    Rgb At(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * kFrameWidth + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
};

// A fresh recording in the 2D layer with the state the draw phases start with.
inline void BeginRecording() {
    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptResetViewMatrix();
    gptSetCullMode(kPrimCullOff);
    gptSetDepthState(kPrimDepthLessEqual, 1);
    gptSetBlendMode(kPrimBlendMix);
}

// Flushes the recording, replays layer 3 over black and reads the frame back; the
// recording is then discarded.
inline Frame ReplayFrame() {
    gptFlush();
    EXPECT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    gfxSetClearColor(0, 0, 0, 1);
    gfxClear(0);
    PrimReplayLayer(3);
    Frame frame{velmora::test::ReadFrameRgba(0, 0, kFrameWidth, kFrameHeight)};
    gfxEndRenderTarget();
    PrimResetFrame();
    return frame;
}

inline void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance, const char* what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(actual[c] - expected[c]), tolerance)
            << what << " channel " << c << ": " << actual[c] << " against " << expected[c];
}

}  // namespace testprim

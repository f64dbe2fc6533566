// Test helpers for GL suites that draw through the primitive renderer: the frame's
// 2D layer replayed into the device's offscreen target over black and read back, and
// colour probes on the result.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/GptTexture.h"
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

// A white 4 x 4 texture, ready as the pool makes it; null when it cannot be made. The
// caller destroys the device texture (texture->descriptor.texture) with
// CTexture::Destroy.
inline CTexture* MakeWhiteTexture(GptTexture* texture) {
    CTexture* white = CTexture::CreateColor("white", nullptr, 1);
    if (white == nullptr) return nullptr;
    const uint8_t anything = 0;
    auto* pixels = white->CreateSurface(&anything, 6, 4, 4, 1) ? static_cast<uint8_t*>(white->LockLayer(0, 1)) : nullptr;
    if (pixels == nullptr) {
        CTexture::Destroy(&white);
        return nullptr;
    }
    std::fill(pixels, pixels + 64, uint8_t{255});
    white->UnlockLayer(0);
    *texture = GptTexture{};
    texture->descriptor.width = 4;
    texture->descriptor.height = 4;
    texture->descriptor.texture = white;
    texture->descriptor.created = 1;
    std::snprintf(texture->descriptor.name, sizeof texture->descriptor.name, "white");
    return white;
}

}  // namespace testprim

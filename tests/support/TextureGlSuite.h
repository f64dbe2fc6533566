// A GL suite that draws with one pool texture made from an RGBA picture: the device
// and the 1920 x 1080 frame started once for the suite with no window left, the
// texture built as a ".tid" file and loaded ready, and a fresh 2D recording before
// each test (read back with testprim::ReplayFrame).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"
#include "tid/TidWriter.h"

namespace testprim {

constexpr Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255},
              kWhite = {255, 255, 255}, kBlack = {0, 0, 0};

class TextureGlSuite : public ::testing::Test {
protected:
    // Called from the suite's SetUpTestSuite with the picture, rows top first.
    static void StartWithTexture(const char* name, uint32_t width, uint32_t height,
                                 const std::vector<uint8_t>& rgba) {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        velmora::test::WindowsReset();
        tid::Image image;
        image.name = name;
        image.picture = {width, height, rgba};
        const std::vector<uint8_t> data = tid::Build({image}, tid::Options{});
        texture_ = gptCreateTextureDataTid(nullptr, data.data(), data.size());
        ASSERT_NE(texture_, nullptr);
        gptUpdateTexturePool();
        ASSERT_TRUE(gptIsTextureReady(texture_));
    }
    static void TearDownTestSuite() {
        gptReleaseTexture(texture_);
        gptUpdateTexturePool();
    }
    void SetUp() override { BeginRecording(); }
    static inline GptTexture* texture_ = nullptr;
};

}  // namespace testprim

// Sprites and quads drawn with pool textures, replayed into the offscreen target and
// read back: a 2 x 2 texture of four colours shows where each corner of the source
// landed on the screen.
#include "SystemLayer/highend/zel/GptDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/Surface.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"
#include "tid/TidWriter.h"

namespace {

using testprim::ExpectNear;
using testprim::Frame;
using testprim::Rgb;

constexpr Rgb kRed = {254, 0, 0}, kGreen = {0, 254, 0}, kBlue = {0, 0, 254},
              kWhite = {254, 254, 254};
constexpr Rgb kBlack = {0, 0, 0};

class GptDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        velmora::test::WindowsReset();  // the screen width that mirrored quads turn about
        // Red, green / blue, white; nearest filtering keeps each quarter one colour.
        tid::Image image;
        image.name = "corners";
        image.picture = {
            2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
        const std::vector<uint8_t> data = tid::Build({image}, tid::Options{});
        corners_ = gptCreateTextureDataTid(nullptr, data.data(), data.size());
        ASSERT_NE(corners_, nullptr);
        gptUpdateTexturePool();
    }
    static void TearDownTestSuite() {
        gptReleaseTexture(corners_);
        gptUpdateTexturePool();
    }
    void SetUp() override { testprim::BeginRecording(); }

    // The four quarters of a square from (x, y) of side `side`.
    static void ExpectQuarters(const Frame& frame, int x, int y, int side, Rgb tl, Rgb tr, Rgb bl,
                               Rgb br, const char* what) {
        SCOPED_TRACE(what);
        const int near = side / 4, far = side * 3 / 4;
        ExpectNear(frame.At(x + near, y + near), tl, 3, "top left");
        ExpectNear(frame.At(x + far, y + near), tr, 3, "top right");
        ExpectNear(frame.At(x + near, y + far), bl, 3, "bottom left");
        ExpectNear(frame.At(x + far, y + far), br, 3, "bottom right");
    }
    static GptTexture* corners_;
};
GptTexture* GptDrawTest::corners_ = nullptr;

// A sprite whose texture has no device texture yet draws nothing and says so; once
// the device texture exists but the descriptor is not complete, it draws untextured.
TEST_F(GptDrawTest, ASpriteWaitsForItsTextureThenDrawsUntexturedUntilItIsNamed) {
    GptTexture loading{};
    loading.descriptor.width = 2;
    loading.descriptor.height = 2;
    GptSprite sprite;
    gptSpriteInit(&sprite, 100, 100);
    sprite.g = sprite.b = 0;
    gptSpriteSetTexture(&sprite, &loading, 0, 0, 0, 0);
    EXPECT_FALSE(gptDrawSprite(&sprite, 150, 150, 0));

    GptTexture unnamed = *corners_;
    unnamed.node = AdvListNode{};
    unnamed.descriptor.name[0] = '\0';
    gptSpriteSetTexture(&sprite, &unnamed, 0, 0, 0, 0);
    EXPECT_TRUE(gptDrawSprite(&sprite, 350, 150, 0));
    // Texel coordinates over a descriptor without a size divide by nothing.
    unnamed.descriptor.width = unnamed.descriptor.height = 0;
    gptSpriteSetTexture(&sprite, &unnamed, 0, 0, 1, 1);
    EXPECT_TRUE(gptDrawSprite(&sprite, 550, 150, 0));
    const Frame frame = testprim::ReplayFrame();
    ExpectNear(frame.At(150, 150), kBlack, 0, "the loading texture");
    ExpectQuarters(frame, 300, 100, 100, kRed, kRed, kRed, kRed, "untextured");
    ExpectQuarters(frame, 500, 100, 100, kRed, kRed, kRed, kRed, "untextured, texels");
}

TEST_F(GptDrawTest, ASpriteShowsTheWholeTextureOrATexelRectangle) {
    GptSprite sprite;
    gptSpriteInit(&sprite, 200, 200);
    EXPECT_EQ(sprite.pivotX, 100);
    EXPECT_EQ(sprite.blend, 1);
    gptSpriteSetTexture(&sprite, corners_, 0, 0, 0, 0);
    EXPECT_EQ(sprite.sourceMode, kGptSpriteSourceNormalised);
    EXPECT_TRUE(gptDrawSprite(&sprite, 200, 200, 0));
    gptSpriteSetTexture(&sprite, corners_, 1, 0, 1, 2);  // the right column
    EXPECT_EQ(sprite.sourceMode, kGptSpriteSourceTexels);
    EXPECT_TRUE(gptDrawSprite(&sprite, 500, 200, 0));
    // A quarter turn about Z: the right edge (green over white) comes to the bottom.
    gptSpriteSetTexture(&sprite, corners_, 0, 0, 0, 0);
    sprite.rotationZ = static_cast<float>(M_PI / 2);
    EXPECT_TRUE(gptDrawSprite(&sprite, 800, 200, 0));
    // A half turn about Y mirrors left and right.
    sprite.rotationZ = 0;
    sprite.rotationY = static_cast<float>(M_PI);
    EXPECT_TRUE(gptDrawSprite(&sprite, 1100, 200, 0));
    gptSpriteSetTexture(&sprite, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(sprite.sourceMode, kGptSpriteSourceNone);

    const Frame frame = testprim::ReplayFrame();
    ExpectQuarters(frame, 100, 100, 200, kRed, kGreen, kBlue, kWhite, "whole");
    ExpectQuarters(frame, 400, 100, 200, kGreen, kGreen, kWhite, kWhite, "right column");
    ExpectQuarters(frame, 700, 100, 200, kBlue, kRed, kWhite, kGreen, "turned about Z");
    ExpectQuarters(frame, 1000, 100, 200, kGreen, kRed, kWhite, kBlue, "turned about Y");
}

TEST_F(GptDrawTest, QuadFlagsTurnAndMirror) {
    GptQuad quad;
    gptQuadInit(&quad, 0, 0);
    EXPECT_EQ(quad.u1, 1.0f);
    EXPECT_EQ(quad.v1, 1.0f);
    gptQuadSetDstRect(&quad, 100, 100, 100, 100);
    gptQuadDraw(&quad, corners_, 0);
    gptQuadSetDstRect(&quad, 300, 100, 100, 100);
    gptQuadDraw(&quad, corners_, kGptQuadFlipU | kGptQuadFlipV);
    gptQuadSetDstRect(&quad, 100, 300, 100, 100);
    gptQuadDraw(&quad, corners_, kGptQuadMirror);
    // Texel coordinates, divided by the texture size given at initialisation.
    gptQuadInit(&quad, 2, 2);
    EXPECT_EQ(quad.u1, 2.0f);
    gptQuadSetSrcRect(&quad, 0, 1, 2, 1);  // the bottom row
    gptQuadSetDstRect(&quad, 500, 100, 100, 100);
    gptQuadSetColor(&quad, 1, 1, 0);
    gptQuadSetAlpha(&quad, 0.5f);
    gptQuadDraw(&quad, corners_, 0);
    GptTexture loading{};
    gptQuadDraw(&quad, &loading, 0);  // nothing while the texture is not made

    const Frame frame = testprim::ReplayFrame();
    ExpectQuarters(frame, 100, 100, 100, kRed, kGreen, kBlue, kWhite, "as it is");
    ExpectQuarters(frame, 300, 100, 100, kWhite, kBlue, kGreen, kRed, "flags 3");
    // Mirrored: x 100-200 lands at 1720-1820 and its left edge is on the right.
    ExpectQuarters(frame, 1720, 300, 100, kGreen, kRed, kWhite, kBlue, "flag 4");
    ExpectNear(frame.At(150, 350), kBlack, 0, "where the mirrored quad was set");
    ExpectQuarters(frame, 500, 100, 100, kBlack, {127, 127, 0}, kBlack, {127, 127, 0},
                   "bottom row, yellow at half alpha");
}

// The target's colour surface becomes the current draw target, an index past its
// colour buffers choosing the first; a target without a surface changes nothing.
TEST_F(GptDrawTest, ADrawTargetBeginsOnItsColourSurface) {
    const RenderTargetDesc desc = {64, 32, 6, 0, 0};
    CRenderTarget* target = CRenderTarget::Create(&desc);
    ASSERT_NE(target, nullptr);
    gptDrawTargetBegin(target, 5, true, 0xFFFFFFFF);
    EXPECT_EQ(CSurface::GetCurrentDrawTarget(), target->GetColorSurface());
    EXPECT_EQ(CSurface::GetCurrentDrawTargetIndex(), 0u);
    const RenderTargetDesc depthOnly = {64, 32, 0, 0, 0x10002};
    CRenderTarget* noColour = CRenderTarget::Create(&depthOnly);
    ASSERT_NE(noColour, nullptr);
    gptDrawTargetBegin(noColour, 0, false, 0);
    gptDrawTargetBegin(nullptr, 0, false, 0);
    EXPECT_EQ(CSurface::GetCurrentDrawTarget(), target->GetColorSurface());
    CRenderTarget::Destroy(&noColour);
    CRenderTarget::Destroy(&target);
}

TEST_F(GptDrawTest, TheMonotoneFilterChangesNoPixel) {
    auto draw = [] {
        GptSprite sprite;
        gptSpriteInit(&sprite, 300, 300);
        gptSpriteSetTexture(&sprite, corners_, 0, 0, 0, 0);
        gptDrawSprite(&sprite, 400, 400, 0);
    };
    draw();
    const Frame plain = testprim::ReplayFrame();
    testprim::BeginRecording();
    EXPECT_TRUE(SetMonotoneFilter(0.5f, 0.4f, 0.3f, 1.0f, 1.0f));
    draw();
    const Frame filtered = testprim::ReplayFrame();
    EXPECT_TRUE(plain.rgba == filtered.rgba);
}

}  // namespace

// A mesh model drawn through the whole pipeline (primitive layer 3, the 2D order, the
// window) and read back: a textured quad on the virtual screen whose texture, red on
// the left and blue on the right, has scrolled by half at frame 30, and whose right
// corners lie far away and are pulled towards the screen centre with depth scaling.
// The frames are left as zkn2-frame0.png, zkn2-frame30.png and zkn2-depth.png.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "SystemLayer/highend/zel/Zkn2Model.h"
#include "support/GlTestEnvironment.h"
#include "zkn2/Zkn2Writer.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr RenderTargetDesc kMainTarget = {1920, 1080, 6, 2, 0x10002};
constexpr RenderTargetDesc kShadowTarget = {1024, 1024, 0, 0, 0};

// The quad 400..1400 x 200..800; its right corners at stored z 1000 (far once the
// load has negated it), which only the depth scaling shows.
std::string Model(bool depthScale) {
    return std::string(
               "position 400 200 0\nposition 1400 200 1000\nposition 1400 800 1000\nposition 400 "
               "800 0\n"
               "mesh textured depthalways scroll 1 0\n"
               "triangle 0 1 2 uv 0 0 1 0 1 1\ntriangle 0 2 3 uv 0 0 1 1 0 1\n") +
           (depthScale ? "flags 1\n" : "");
}

Rgb At(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 1920 + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

void ExpectNear(const Rgb& actual, const Rgb& expected, const std::string& what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], 3) << what << " channel " << c;
}

TEST(Zkn2GlTest, AModelScrollsItsTextureAndPullsFarCornersTowardsTheCentre) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(CreateSceneGraph());
    ASSERT_TRUE(gptInit(1920, 1080));
    ASSERT_TRUE(RenderEnvInitialize(&kMainTarget, &kShadowTarget));

    // A 4 x 4 texture: two red columns, two blue ones, nearest and repeating.
    CTexture* picture = CTexture::CreateColor("halves", nullptr, 1);
    ASSERT_NE(picture, nullptr);
    const uint8_t anything = 0;
    ASSERT_TRUE(picture->CreateSurface(&anything, 6, 4, 4, 1));
    auto* pixels = static_cast<uint8_t*>(picture->LockLayer(0, 1));
    ASSERT_NE(pixels, nullptr);
    for (int texel = 0; texel < 16; ++texel) {
        const bool left = texel % 4 < 2;
        const uint8_t rgba[4] = {static_cast<uint8_t>(left ? 255 : 0), 0,
                                 static_cast<uint8_t>(left ? 0 : 255), 255};
        std::copy(rgba, rgba + 4, pixels + 4 * texel);
    }
    picture->UnlockLayer(0);
    GptTexture texture{};
    texture.descriptor.width = texture.descriptor.height = 4;
    texture.descriptor.texture = picture;
    texture.descriptor.created = 1;
    std::snprintf(texture.descriptor.name, sizeof texture.descriptor.name, "halves");
    ASSERT_TRUE(PrimSetTextureFilter(&texture.descriptor, 0, 0));
    ASSERT_TRUE(PrimSetTextureWrap(&texture.descriptor, 2, 2));

    const Rgb red = {254, 0, 0}, blue = {0, 0, 254}, black = {0, 0, 0};
    struct Case {
        const char* png;
        bool depthScale;
        float frame;
        Rgb left, right;  // at (600, 500) and (1300, 500)
    };
    for (const Case& c : {Case{"zkn2-frame0.png", false, 0.0f, red, blue},
                          Case{"zkn2-frame30.png", false, 30.0f, blue, red},
                          Case{"zkn2-depth.png", true, 0.0f, red, black}}) {
        const std::vector<uint8_t> image = zkn2::Build(zkn2::Parse(Model(c.depthScale)));
        Zkn2Handle* handle = Zkn2Create(1, image.data(), image.size());
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(Zkn2SetMeshTexture(handle, 0, &texture));
        Zkn2Instance instance;
        Zkn2InstanceInit(&instance, handle);
        Zkn2SetFlags(&instance, kZkn2InstanceScreenSpace, 1);
        Zkn2AdvanceFrame(&instance, c.frame);

        PrimBeginFrame();
        PrimSetMode(1, 3);
        Zkn2Draw(&instance);
        gptFlush();
        SceneGraphUpdate();
        RenderEnvSwap();
        SceneGraphRender();
        gfxEndFrame();
        std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
        Zkn2Destroy(handle);

        ExpectNear(At(frame, 100, 100), black, std::string(c.png) + " outside");
        ExpectNear(At(frame, 600, 500), c.left, std::string(c.png) + " left");
        ExpectNear(At(frame, 1300, 500), c.right, std::string(c.png) + " right");
        if (c.depthScale) {
            // The right edge at 1180, 370..670; the left one where it was.
            ExpectNear(At(frame, 1170, 520), blue, "the pulled-in right edge");
            ExpectNear(At(frame, 1170, 330), black, "above the pulled-in corner");
            ExpectNear(At(frame, 410, 210), red, "the near corner");
        }
        for (size_t at = 3; at < frame.size(); at += 4)
            frame[at] = 255;
        EXPECT_TRUE(velmora::test::WritePng(c.png, frame, 1920, 1080));
    }
    CTexture::Destroy(&picture);
}

}  // namespace

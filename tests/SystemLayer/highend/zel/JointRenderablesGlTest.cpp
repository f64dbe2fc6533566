// The joint renderables on the real device: a rectangle, a sprite, a ribbon and a layout
// page on actor joints, recorded by the joint update into the primitive layers, replayed
// into the offscreen target and read back against the pixels expected (within a small
// tolerance for the software rasteriser). The picture is left as renderables.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ApplicationLayer/Win32/GraphicsFacade.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/Texture.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "support/GlTestEnvironment.h"
#include "ti/TiWriter.h"

namespace {

using Rgb = std::array<int, 3>;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void ExpectNear(const std::vector<uint8_t>& rgba, int x, int y, const Rgb& expected,
                const char* what) {
    const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(rgba[at + c] - expected[c]), 4)
            << what << " at " << x << "," << y << " channel " << c << ": " << int(rgba[at + c]);
}

void Tint(int32_t joint, float r, float g, float b) {
    SetLayerChannel(GetJointLayer(joint, 0), kJointChannelColour, r, g, b);
}

void Place(int32_t joint, float x, float y) {
    SetLayerChannel(GetJointLayer(joint, 0), kJointChannelPosition, x, y, 0.0f);
}

TEST(JointRenderablesGl, FourRenderablesDrawOnTheirJoints) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(kWidth, kHeight));
    ASSERT_TRUE(InitJointSystem({16, 64}));
    InitGameSpeed(1.0f);

    // A white 4 x 4 texture, ready as the pool makes it, for the layout's entry 0.
    CTexture* white = CTexture::CreateColor("white", nullptr, 1);
    ASSERT_NE(white, nullptr);
    const uint8_t anything = 0;
    ASSERT_TRUE(white->CreateSurface(&anything, 6, 4, 4, 1));
    auto* pixels = static_cast<uint8_t*>(white->LockLayer(0, 1));
    ASSERT_NE(pixels, nullptr);
    std::fill(pixels, pixels + 64, uint8_t{255});
    white->UnlockLayer(0);
    GptTexture texture{};
    texture.descriptor.width = 4;
    texture.descriptor.height = 4;
    texture.descriptor.texture = white;
    texture.descriptor.created = 1;
    std::snprintf(texture.descriptor.name, sizeof texture.descriptor.name, "white");
    const uint32_t id = ObjectIdFor(&texture, kObjectTexture);

    // The layout: a 200 x 100 quad of the texture at (-760, 260) from the centre, page 0.
    ti::File file;
    file.textures = {{"white.tid", id}};
    ti::Part part;
    part.itemCount = 1;
    part.x = -760.0f;
    part.y = 260.0f;
    file.parts = {part};
    ti::Item item;
    item.texture = 0;
    const int32_t texel[8] = {0, 0, 200, 0, 200, 100, 0, 100};
    std::copy(texel, texel + 8, item.texel);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::copy(uv, uv + 8, item.uv);
    file.items = {item};
    std::vector<uint8_t> layout = ti::Build(file);
    ASSERT_TRUE(TI_AcceptImage(layout.data(), layout.size()));

    for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(ActorCreateJoint(j, 0), j);
    // A red rectangle at (100, 100), 200 x 100.
    ASSERT_EQ(AttachRectQuad(0, 0, 0, 0, 0, 200, 100, nullptr, 0, 0, 0, 1, 1, false), 1);
    Place(0, 100, 100);
    Tint(0, 1, 0, 0);
    // A green sprite of 100 x 100 centred at (650, 150).
    ASSERT_EQ(AttachSpriteQuad(1, 0, nullptr, 0, 0, 0, 1, 1), 1);
    Place(1, 650, 150);
    SetLayerChannel(GetJointLayer(1, 0), kJointChannelScale, 100, 100, 1);
    Tint(1, 0, 1, 0);
    // A blue ribbon 40 wide, its head moved from x = 1000 to 1200 after its first update.
    const float a[3] = {0, -20, 0}, b[3] = {0, 20, 0};
    ASSERT_EQ(AttachRibbonRenderable(2, 0, nullptr, 0, 1, 4, a, b), 1);
    Place(2, 1000, 150);
    Tint(2, 0, 0, 1);
    ASSERT_EQ(AttachLayoutRenderable(3, 0, layout.data(), 0, 1.0f, 1.0f), 1);
    Tint(3, 1, 1, 0);

    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptResetViewMatrix();
    UpdateJoint(2);  // the ribbon's first update lays it on its edge
    Place(2, 1200, 150);
    UpdateJoint(2);  // its head moves on, the tail stays at 1000 (interval 1)
    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptResetViewMatrix();
    for (int32_t j = 0; j < 4; ++j) UpdateJoint(j);
    gptFlush();

    ASSERT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    gfxSetClearColor(0, 0, 0, 1);
    gfxSetClearDepth(1.0f);
    gfxClear(0);
    PrimReplayLayer(3);
    std::vector<uint8_t> rgba = velmora::test::ReadFrameRgba(0, 0, kWidth, kHeight);
    gfxEndRenderTarget();
    PrimResetFrame();
    for (size_t at = 3; at < rgba.size(); at += 4) rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("renderables.png", rgba, kWidth, kHeight));

    ExpectNear(rgba, 200, 150, {254, 0, 0}, "rectangle");
    ExpectNear(rgba, 310, 150, {0, 0, 0}, "right of the rectangle");
    ExpectNear(rgba, 650, 150, {0, 254, 0}, "sprite");
    ExpectNear(rgba, 705, 150, {0, 0, 0}, "right of the sprite");
    // The ribbon spans the head's step: its segment 0 from 1200 back to the chased point.
    ExpectNear(rgba, 1150, 150, {0, 0, 254}, "ribbon");
    ExpectNear(rgba, 1150, 175, {0, 0, 0}, "below the ribbon");
    ExpectNear(rgba, 300, 850, {254, 254, 0}, "layout item");
    ExpectNear(rgba, 300, 955, {0, 0, 0}, "below the layout item");

    TI_ForgetImage(layout.data());
    ObjectIdRelease(&texture);
    CTexture::Destroy(&white);
    ShutdownJointSystem();
}

}  // namespace

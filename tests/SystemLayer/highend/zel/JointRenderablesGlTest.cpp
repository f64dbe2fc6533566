// The joint renderables on the real device: a rectangle, a sprite, a ribbon and a layout
// page on actor joints, recorded by the joint update into the primitive layers, replayed
// into the offscreen target and read back against the pixels expected (within a small
// tolerance for the software rasteriser). The picture is left as renderables.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "support/GlTestEnvironment.h"
#include "support/PrimFrame.h"
#include "ti/TiWriter.h"

namespace {

// The frame's pixel at (x, y) against the expected colour.
void ExpectNear(const testprim::Frame& frame, int x, int y, const testprim::Rgb& expected,
                const char* what) {
    testprim::ExpectNear(frame.At(x, y), expected, 4, what);
}

void Tint(int32_t joint, float r, float g, float b) {
    SetLayerChannel(GetJointLayer(joint, 0), kJointChannelColour, r, g, b);
}

void Place(int32_t joint, float x, float y) {
    SetLayerChannel(GetJointLayer(joint, 0), kJointChannelPosition, x, y, 0.0f);
}

TEST(JointRenderablesGl, FourRenderablesDrawOnTheirJoints) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    ASSERT_TRUE(InitJointSystem({16, 64}));
    InitGameSpeed(1.0f);

    // A white 4 x 4 texture, ready as the pool makes it, for the layout's entry 0.
    GptTexture texture;
    CTexture* white = testprim::MakeWhiteTexture(&texture);
    ASSERT_NE(white, nullptr);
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

    for (int32_t j = 0; j < 4; ++j)
        ASSERT_EQ(ActorCreateJoint(j, 0), j);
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

    UpdateJoint(2);  // the ribbon's first update lays it on its edge
    Place(2, 1200, 150);
    UpdateJoint(2);  // its head moves on, the tail stays at 1000 (interval 1)
    testprim::BeginRecording();
    for (int32_t j = 0; j < 4; ++j)
        UpdateJoint(j);
    testprim::Frame frame = testprim::ReplayFrame();
    for (size_t at = 3; at < frame.rgba.size(); at += 4)
        frame.rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("renderables.png", frame.rgba, testprim::kFrameWidth,
                                        testprim::kFrameHeight));

    ExpectNear(frame, 200, 150, {254, 0, 0}, "rectangle");
    ExpectNear(frame, 310, 150, {0, 0, 0}, "right of the rectangle");
    ExpectNear(frame, 650, 150, {0, 254, 0}, "sprite");
    ExpectNear(frame, 705, 150, {0, 0, 0}, "right of the sprite");
    // The ribbon spans the head's step: its segment 0 from 1200 back to the chased point.
    ExpectNear(frame, 1150, 150, {0, 0, 254}, "ribbon");
    ExpectNear(frame, 1150, 175, {0, 0, 0}, "below the ribbon");
    ExpectNear(frame, 300, 850, {254, 254, 0}, "layout item");
    ExpectNear(frame, 300, 955, {0, 0, 0}, "below the layout item");

    TI_ForgetImage(layout.data());
    ObjectIdRelease(&texture);
    CTexture::Destroy(&white);
    ShutdownJointSystem();
}

}  // namespace

/*
 * Draws a 2x2 texture through a CScreenShotNode into a private 16x16 framebuffer and reads pixels
 * back to prove the result is opaque and fills the target. The node is initialized first, which
 * gives it its shader set, and then takes the texture the test has filled. OwnTarget comes last
 * before the draw because its constructor leaves its framebuffer bound, so BeginDraw and Draw
 * render into it.
 */
#include "SystemLayer/highend/zel/ScreenShotNode.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "SceneTestNodes.h"
#include "support/GlTestEnvironment.h"

namespace {

using namespace scenetest;

// A 16x16 RGBA target of its own, so the alpha read back is the alpha drawn.
class OwnTarget {
public:
    // Blending is off so the source alpha is written as it is, and the clear to alpha 0 means that
    // a 255 read later can only come from the draw.
    OwnTarget() {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glViewport(0, 0, 16, 16);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Binds framebuffer 0, whatever was bound before; the viewport, blend and clear state stay as
    // the constructor set them.
    ~OwnTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &color_);
        glDeleteFramebuffers(1, &framebuffer_);
    }
    bool Complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

private:
    GLuint framebuffer_ = 0;
    GLuint color_ = 0;
};

TEST(ScreenShotNodeTest, DrawsAHalfTransparentTextureOpaqueOverTheWholeTarget) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    CScreenShotNode node;
    ASSERT_TRUE(node.Initialize());
    ASSERT_NE(node.GetShaderSet(), nullptr);
    EXPECT_EQ(node.GetShaderSet()->GetId(), 0x1001u);
    EXPECT_STREQ(node.GetShaderSet()->GetName(), "PostEffectReductionShaderSet");

    CTexture* texture = CTexture::CreateColor("shot", nullptr, 1);
    ASSERT_NE(texture, nullptr);
    const uint8_t anything = 0;
    ASSERT_TRUE(texture->CreateSurface(&anything, 6, 2, 2, 1));
    uint8_t* pixels = static_cast<uint8_t*>(texture->LockLayer(0, 1));
    ASSERT_NE(pixels, nullptr);
    // One texel per step, 4 bytes each. All four texels are equal, so filtering cannot change the
    // colour at any sample point.
    for (int i = 0; i < 16; i += 4) {
        pixels[i] = 200;
        pixels[i + 1] = 100;
        pixels[i + 2] = 50;
        pixels[i + 3] = 128;  // half transparent
    }
    texture->UnlockLayer(0);
    node.SetTexture(texture);

    OwnTarget target;
    ASSERT_TRUE(target.Complete());
    ASSERT_TRUE(node.BeginDraw(nullptr));
    node.Draw(nullptr);
    // Opposite corners and an inner point show full coverage. Colour scaled by the alpha would
    // give about 100 instead of 200 in red.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 15}, std::pair{8, 3}}) {
        const std::vector<uint8_t> pixel = velmora::test::ReadFrameRgba(x, y, 1, 1);
        ASSERT_EQ(pixel.size(), 4u);
        EXPECT_NEAR(pixel[0], 200, 2) << x << "," << y;
        EXPECT_NEAR(pixel[1], 100, 2) << x << "," << y;
        EXPECT_NEAR(pixel[2], 50, 2) << x << "," << y;
        EXPECT_EQ(pixel[3], 255) << x << "," << y;
    }
    CTexture::Destroy(&texture);
}

}  // namespace

// The post-effect chain on the real context: the targets it holds only while switched
// on, sized after the 3D target, what it leaves bound, its programs, and the whole pass
// sequence when a test switches it on.
#include "DeviceLayer/PostEffect.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/Surface.h"
#include "support/GlTestEnvironment.h"

namespace {

// A render target of the size, for its colour surface.
class Target {
public:
    // Create reads the descriptor through a pointer during the call, so a local one is enough
    // here.
    Target(uint32_t width, uint32_t height) {
        const RenderTargetDesc desc = {width, height, 6, 0, 0};
        target_ = CRenderTarget::Create(&desc);
    }
    ~Target() { CRenderTarget::Destroy(&target_); }
    CSurface* Surface() const { return target_ ? target_->GetColorSurface() : nullptr; }
    // Dereferences target_ unchecked, unlike Surface and Bind, so call it only on a target whose
    // creation succeeded.
    GLuint Framebuffer() const {
        return static_cast<IWin32RenderTarget*>(target_->GetNative())->GetFramebuffer();
    }
    // Attaches the colour and binds the target's framebuffer.
    bool Bind() { return target_ && target_->Bind(nullptr, nullptr); }

private:
    CRenderTarget* target_ = nullptr;
};

class PostEffectTest : public ::testing::Test {
protected:
    // A failed assert returns before Initialize; gtest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        chain_.Initialize();
    }
    // Runs after the test body's locals are destroyed, so the chain is finalized after the Targets
    // whose surfaces it was given.
    void TearDown() override { chain_.Finalize(); }
    SPFX chain_;
};

// Reads the size of level 0 through the active unit's 2D binding, then puts the earlier texture
// back so that measuring does not disturb the state under test.
std::array<GLint, 2> TextureSize(GLuint texture) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::array<GLint, 2> size{};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return size;
}

GLint BoundFramebuffer() {
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

// The order matters: index 0 is the framebuffer and 1 to 4 are textures. The checks below use
// glIsFramebuffer on the first and start their glIsTexture loops at 1.
std::vector<GLuint> Names(const SPFX& chain) {
    return {chain.GetFramebuffer(), chain.GetColorTexture(), chain.GetDepthTexture(),
            chain.GetQuarterTexture(0), chain.GetQuarterTexture(1)};
}

// The programs are made when the chain is first switched on, not before.
TEST_F(PostEffectTest, EveryProgramLinksOnceTheChainIsSwitchedOn) {
    Target full(64, 32);
    for (int i = 0; i < SPFX::kProgramCount; ++i) EXPECT_EQ(chain_.GetProgram(static_cast<SPFX::Program>(i)), 0u);
    // A Begin while switched off must refuse and still leave the programs unmade.
    EXPECT_FALSE(chain_.Begin(full.Surface()));
    EXPECT_EQ(chain_.GetProgram(SPFX::kProgramComposite), 0u);
    chain_.enabled = true;
    ASSERT_TRUE(chain_.Begin(full.Surface()));
    for (int i = 0; i < SPFX::kProgramCount; ++i) {
        const GLuint program = chain_.GetProgram(static_cast<SPFX::Program>(i));
        ASSERT_NE(program, 0u) << i;
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << "program " << i;
    }
}

// Takes one chain through off, on, same size, new size, no surface and off again. Each step starts
// from what the one before left, so their order cannot be changed freely.
TEST_F(PostEffectTest, TargetsExistOnlyWhileSwitchedOnAndFollowTheSurface) {
    Target full(1920, 1080);
    // Binding a framebuffer other than 0 lets the check below tell an untouched binding from one
    // that was reset.
    glBindFramebuffer(GL_FRAMEBUFFER, full.Framebuffer());
    // Off, as the game leaves it: no targets, nothing bound.
    EXPECT_FALSE(chain_.Begin(full.Surface()));
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(full.Framebuffer()));
    EXPECT_EQ(chain_.GetWidth(), 0);
    EXPECT_EQ(Names(chain_), (std::vector<GLuint>(5, 0)));

    chain_.enabled = true;
    EXPECT_TRUE(chain_.Begin(full.Surface()));
    EXPECT_EQ(chain_.GetWidth(), 1920);
    EXPECT_EQ(chain_.GetHeight(), 1080);
    EXPECT_EQ(TextureSize(chain_.GetColorTexture()), (std::array<GLint, 2>{1920, 1080}));
    EXPECT_EQ(TextureSize(chain_.GetDepthTexture()), (std::array<GLint, 2>{1920, 1080}));
    // Each side is a quarter of the full one: 1920 / 4 = 480 and 1080 / 4 = 270.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(TextureSize(chain_.GetQuarterTexture(i)), (std::array<GLint, 2>{480, 270}));
    // Begin has left the chain's own framebuffer bound, so this is the status of the chain's
    // attachments.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // The same size again makes nothing.
    const std::vector<GLuint> first = Names(chain_);
    EXPECT_TRUE(chain_.Begin(full.Surface()));
    EXPECT_EQ(Names(chain_), first);

    // A new size releases the old targets first: each old name is gone or reused.
    Target narrower(1918, 1080);
    // 1918 does not divide by four: 479.5 is cut to 479, while the height stays at 270.
    EXPECT_TRUE(chain_.Begin(narrower.Surface()));
    EXPECT_EQ(chain_.GetQuarterWidth(), 479);
    EXPECT_EQ(chain_.GetQuarterHeight(), 270);
    const std::vector<GLuint> second = Names(chain_);
    // GL may hand a deleted name out again, so an old name that is still a texture proves a leak
    // only when the new set does not hold it.
    for (size_t i = 1; i < first.size(); ++i) {
        const bool reused = std::find(second.begin(), second.end(), first[i]) != second.end();
        EXPECT_TRUE(reused || !glIsTexture(first[i])) << "texture " << first[i];
    }
    EXPECT_TRUE(!glIsFramebuffer(first[0]) || first[0] == second[0]);
    EXPECT_EQ(TextureSize(chain_.GetColorTexture()), (std::array<GLint, 2>{1918, 1080}));
    EXPECT_FALSE(chain_.Begin(nullptr));

    // Switched off again, the targets go.
    glBindFramebuffer(GL_FRAMEBUFFER, full.Framebuffer());
    chain_.enabled = false;
    EXPECT_FALSE(chain_.Begin(narrower.Surface()));
    EXPECT_EQ(chain_.GetWidth(), 0);
    // No allowance for reuse is needed here, because the chain makes no new textures when it is
    // switched off.
    for (size_t i = 1; i < second.size(); ++i)
        EXPECT_FALSE(glIsTexture(second[i])) << "texture " << second[i];
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(full.Framebuffer()));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Calls Resize directly, so the targets are made without switching the chain on. For 3x2 both
// quarters would divide to 0 and are held at 1, since an attachment with a zero side leaves a
// framebuffer incomplete.
TEST_F(PostEffectTest, SizesWithoutATargetAndBelowFourPixels) {
    struct Case {
        int32_t width, height;
        bool made;
        int32_t quarterWidth, quarterHeight;
    };
    for (const Case& c : {Case{0, 1080, false, 0, 0}, Case{1920, -1, false, 0, 0},
                          Case{1918, 1080, true, 479, 270}, Case{3, 2, true, 1, 1}}) {
        EXPECT_EQ(chain_.Resize(c.width, c.height), c.made) << c.width << "x" << c.height;
        // A refused size must read back as 0 by 0, not as the size that was asked for.
        EXPECT_EQ(chain_.GetWidth(), c.made ? c.width : 0);
        EXPECT_EQ(chain_.GetHeight(), c.made ? c.height : 0);
        if (!c.made) continue;
        EXPECT_EQ(chain_.GetQuarterWidth(), c.quarterWidth);
        EXPECT_EQ(chain_.GetQuarterHeight(), c.quarterHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, chain_.GetFramebuffer());
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// The bindings and settings the chain would touch.
struct GlState {
    GLint framebuffer, program, arrayBuffer, activeTexture, texture;
    std::array<GLint, 4> viewport;
    // The defaulted comparison covers every member, so a new field joins the check by itself but
    // must also be filled in ReadState.
    bool operator==(const GlState&) const = default;
};

GlState ReadState() {
    GlState state{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &state.framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
    // This covers only the texture on the active unit; bindings on other units are not compared.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    glGetIntegerv(GL_VIEWPORT, state.viewport.data());
    return state;
}

TEST_F(PostEffectTest, ApplyWhileOffChangesNoGlState) {
    Target full(1920, 1080);
    glBindFramebuffer(GL_FRAMEBUFFER, full.Framebuffer());
    // An offset viewport unlike the target's size makes any reset to the full area show up.
    glViewport(10, 20, 300, 200);
    chain_.Begin(full.Surface());
    // Taken after Begin, so the comparison measures Apply alone.
    const GlState before = ReadState();
    chain_.Apply();
    EXPECT_EQ(ReadState(), before);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(PostEffectTest, SwitchedOnItRedirectsAndWritesThePictureBack) {
    Target target(64, 32);
    ASSERT_TRUE(target.Bind());
    // Scissoring or blending would clip or mix the passes, and GL_ALWAYS keeps a depth comparison
    // from rejecting them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthFunc(GL_ALWAYS);
    glViewport(0, 0, 64, 32);
    chain_.enabled = true;
    ASSERT_TRUE(chain_.Begin(target.Surface()));
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(chain_.GetFramebuffer()));
    // The "scene": a flat colour below the bloom's threshold, so the bloom adds nothing.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // Begin has redirected drawing, so this clear lands in the chain's colour texture and not in
    // the target.
    glClear(GL_COLOR_BUFFER_BIT);
    chain_.Apply();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The test itself never draws into the target, so the expected colour can only be there if
    // Apply wrote it back.
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    // The first pixel, the middle and the last pixel of 64x32, so a picture that is shifted or
    // covers only part of the target fails.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 16}, std::pair{63, 31}}) {
        const std::vector<uint8_t> pixel = velmora::test::ReadFrameRgba(x, y, 1, 1);
        // The clear colour in bytes: 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 * 255 =
        // 191.25, with 2 steps of room for rounding between passes.
        EXPECT_NEAR(pixel[0], 64, 2) << x << "," << y;
        EXPECT_NEAR(pixel[1], 128, 2) << x << "," << y;
        EXPECT_NEAR(pixel[2], 191, 2) << x << "," << y;
    }
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL_LESS is GL's default, put back because this test changed it.
    glDepthFunc(GL_LESS);
}

}  // namespace

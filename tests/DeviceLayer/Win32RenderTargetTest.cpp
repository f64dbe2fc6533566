/*
 * Checks how render targets attach their surfaces, resolve their samples, give back memory and
 * delay their storage, by binding them and asking OpenGL what happened. Some tests bind through
 * the device, which also sets the scissor and tracks the target, and others call Bind and Resolve
 * on the target directly. The read-back helpers bind textures and leave texture 0 bound, so a test
 * that cares about bindings checks them first. Asking a surface for its image name counts as a use
 * and can create its storage.
 */
#include "DeviceLayer/Win32RenderTarget.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32Surface.h"
#include "support/BuiltInShaderSets.h"
#include "support/GlTestEnvironment.h"
#include "support/RecordingAllocHooks.h"

namespace {

using velmora::test::GlTest;
using velmora::test::QuadVertex;

// For names with a single value only: GL would write past this one integer for a box such as
// GL_VIEWPORT. The -1 shows a query that wrote nothing.
GLint Binding(GLenum which) {
    GLint value = -1;
    glGetIntegerv(which, &value);
    return value;
}

// Asks about the framebuffer bound at the time, so the target has to be bound first. GL_NONE means
// that nothing is attached at that point, GL_TEXTURE and GL_RENDERBUFFER tell the two kinds of
// storage apart.
GLint AttachmentType(GLenum attachment) {
    GLint type = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    return type;
}

// Not a passive getter: the first request for the name gives the surface its storage. Use
// NativeSurface to ask whether storage exists.
GLuint ImageOf(CSurface* surface) {
    return static_cast<IWin32Surface*>(surface->GetNative())->GetImageName();
}

// Level 0 of a GL texture as RGBA bytes, bottom row first.
std::vector<uint8_t> ReadColor(GLuint texture, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // With a pack buffer bound, the pointer given to glGetTexImage would be an offset into that
    // buffer, and the vector would stay zero.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Reads level 0 as floats, bottom row first. It doesn't unbind a pack buffer as ReadColor does, so
// none may be bound when it is called.
std::vector<float> ReadDepth(GLuint texture, int width, int height) {
    std::vector<float> depth(static_cast<size_t>(width) * height);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return depth;
}

TEST_F(GlTest, AColourOnlyTargetBindsWithoutDepthOrStencilWrites) {
    // The third value selects the colour format, the fourth the sample count and the fifth the
    // depth format. A zero format leaves that surface out, so this target has colour and no depth.
    const RenderTargetDesc desc = {64, 32, 6, 0, 0};
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    CRenderTarget* target = CRenderTarget::Create(&desc);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetDepthTexture(), nullptr);
    // Depth and stencil writes are set to the opposite of what the checks below expect, so the
    // values found there must come from binding the target.
    gfxSetDepthFunc(kDepthLess);
    gfxSetDepthWrite(1);
    glStencilMask(0xFF);

    // Through the device, which binds a target with its scissor in pixels.
    ASSERT_TRUE(gfxSetRenderTarget(target, nullptr, nullptr, 0));
    EXPECT_EQ(static_cast<GLuint>(Binding(GL_FRAMEBUFFER_BINDING)),
              static_cast<IWin32RenderTarget*>(target->GetNative())->GetFramebuffer());
    EXPECT_EQ(AttachmentType(GL_COLOR_ATTACHMENT0), GL_TEXTURE);
    EXPECT_EQ(AttachmentType(GL_DEPTH_ATTACHMENT), GL_NONE);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(Binding(GL_STENCIL_WRITEMASK), 0);
    EXPECT_EQ(Binding(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Binding(GL_DEPTH_WRITEMASK), GL_FALSE);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // The viewport and the scissor both take the target's own 64 x 32 and not the size of the
    // window.
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 64, 32}));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 64, 32}));

    gfxEndRenderTarget();
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), 0) << "resolve without samples only unbinds";
    CRenderTarget::Destroy(&target);
    // Destroy takes the address of the pointer and sets it to null, so the caller isn't left with
    // the old address.
    EXPECT_EQ(target, nullptr);
}

TEST_F(GlTest, ADepthOnlyTargetIsSizedByItsDepthSurface) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    // Without a colour format there is no colour surface to take the size from, and the viewport
    // of 128 x 64 has to come from the depth surface.
    const RenderTargetDesc desc = {128, 64, 0, 0, 0x10002};
    CRenderTarget* target = CRenderTarget::Create(&desc);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetColorSurface(), nullptr);
    ASSERT_NE(target->GetDepthSurface(), nullptr);
    ASSERT_TRUE(target->Bind(nullptr, nullptr));
    EXPECT_EQ(AttachmentType(GL_COLOR_ATTACHMENT0), GL_NONE);
    EXPECT_EQ(AttachmentType(GL_DEPTH_ATTACHMENT), GL_TEXTURE);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 128, 64}));
    // The target was bound directly and not through the device, so the test returns to framebuffer
    // 0 itself before it destroys the target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CRenderTarget::Destroy(&target);
}

// A target with neither surface can be created, but Bind refuses it and returns false.
TEST_F(GlTest, BindWithNothingToAttachChangesNoBinding) {
    const RenderTargetDesc desc = {64, 64, 0, 0, 0};
    CRenderTarget* target = CRenderTarget::Create(&desc);
    ASSERT_NE(target, nullptr);
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    // A framebuffer of the test's own is bound first. A Bind that switched to its own framebuffer,
    // or fell back to 0, would both show as a change.
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    EXPECT_FALSE(target->Bind(nullptr, nullptr));
    EXPECT_EQ(static_cast<GLuint>(Binding(GL_FRAMEBUFFER_BINDING)), other);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);
    CRenderTarget::Destroy(&target);
}

TEST(RenderTargetPairs, NullAllocatesNothingAndFailuresGiveBack) {
    velmora::test::RecordingAllocHooks hooks;
    EXPECT_EQ(CRenderTarget::Create(nullptr), nullptr);
    EXPECT_TRUE(hooks.Allocations().empty());
    const RenderTargetDesc desc = {64, 64, 0, 0, 0};
    // Creation makes two allocations, the native part and then the target. Failing the second one
    // has to free the first, which the count of live blocks shows.
    for (size_t failing : {0u, 1u}) {
        hooks.FailAllocation(failing);
        EXPECT_EQ(CRenderTarget::Create(&desc), nullptr);
        EXPECT_EQ(hooks.Live(), 0u);
    }
    // Failed requests are recorded too. The first round stops at its first request and the second
    // round makes two, which gives three records, with the native part at index 1 and the target
    // at index 2.
    ASSERT_EQ(hooks.Allocations().size(), 3u);
    EXPECT_EQ(hooks.Allocations()[1].name, "RenderTargetNativeInstance");
    EXPECT_EQ(hooks.Allocations()[1].size, sizeof(IWin32RenderTarget));
    EXPECT_EQ(hooks.Allocations()[2].name, "RenderTargetGlobalInstance");
}

// A quad rotated by a few degrees over a black target, drawn with the flat set.
void DrawRotatedQuad(CShaderSet* set) {
    // The scissor test would limit the clear to its box, so it goes off first. The depth mask is
    // set before the clear for the same reason: a masked depth buffer isn't cleared.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL writes depth only while the depth test is enabled. With GL_ALWAYS the quad passes
    // everywhere and leaves its depth behind, which gives the resolve test something that could
    // wrongly be copied.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    const float angle = 0.2f;
    QuadVertex corners[4];
    const float unit[4][2] = {{-0.6f, -0.6f}, {0.6f, -0.6f}, {0.6f, 0.6f}, {-0.6f, 0.6f}};
    for (int i = 0; i < 4; ++i) {
        const float x = unit[i][0], y = unit[i][1];
        // The ordinary rotation by 0.2 radians. Corner (-0.6, -0.6) goes to about (-0.47, -0.71),
        // so the quad stays inside the picture and its slanted edges cut through pixels. The four
        // values of 255 make it white.
        corners[i] = {x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle), 0.0f,
                      0, 0, 255, 255, 255, 255};
    }
    velmora::test::DrawQuad(set, corners);
    glDisable(GL_DEPTH_TEST);
}

// Pixels that are neither the quad nor the background: the smoothed edge.
int PartialPixels(const std::vector<uint8_t>& rgba) {
    int partial = 0;
    // Red is enough, since the quad is white on black. An edge pixel with 1, 2 or 3 of its 4
    // samples covered comes to roughly 64, 128 or 191, well inside the limits.
    for (size_t i = 0; i < rgba.size(); i += 4) partial += rgba[i] > 16 && rgba[i] < 240;
    return partial;
}

TEST_F(GlTest, AFourSampleTargetResolvesItsColourButNotItsDepth) {
    CShaderContainer* container = CShaderContainer::Create();
    CShaderSet* set = velmora::test::MakeDraw2DSet(container, false);
    ASSERT_NE(set, nullptr);
    constexpr int kSize = 96;
    std::vector<uint8_t> pictures[2];
    // Code 0 draws straight into the textures and serves as the reference. Code 2 gives four
    // samples and needs the resolve.
    for (uint32_t sampleCode : {0u, 2u}) {
        const RenderTargetDesc desc = {kSize, kSize, 6, sampleCode, 0x10002};
        CRenderTarget* target = CRenderTarget::Create(&desc);
        ASSERT_NE(target, nullptr) << sampleCode;
        const GLuint colour = ImageOf(target->GetColorSurface());
        const GLuint depth = ImageOf(target->GetDepthSurface());
        // The depth is captured before the drawing, so the later comparison doesn't depend on what
        // a new depth texture holds.
        const std::vector<float> depthBefore = ReadDepth(depth, kSize, kSize);

        ASSERT_TRUE(target->Bind(nullptr, nullptr));
        glViewport(0, 0, kSize, kSize);
        if (sampleCode) {
            const auto* native = static_cast<IWin32RenderTarget*>(target->GetNative());
            // With samples, drawing goes to a second framebuffer backed by renderbuffers. The
            // colour texture gets the picture when Resolve copies it over.
            EXPECT_EQ(static_cast<GLuint>(Binding(GL_FRAMEBUFFER_BINDING)), native->GetMultisampleFramebuffer());
            EXPECT_EQ(AttachmentType(GL_COLOR_ATTACHMENT0), GL_RENDERBUFFER);
        }
        DrawRotatedQuad(set);
        target->Resolve();
        EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), 0);

        pictures[sampleCode ? 1 : 0] = ReadColor(colour, kSize, kSize);
        const std::vector<uint8_t>& picture = pictures[sampleCode ? 1 : 0];
        // The red byte of pixel (48, 48), at (48 x 96 + 48) x 4 = 18624. It lies inside the quad,
        // while byte 0 belongs to the bottom left corner outside it.
        const size_t centre = (kSize / 2 * kSize + kSize / 2) * 4;
        EXPECT_EQ(picture[centre], 255) << "the quad reached the colour texture";
        EXPECT_EQ(picture[0], 0) << "the corner stays background";
        // Checked for the multisample target only, because with one sample the quad writes its
        // depth directly into this texture.
        if (sampleCode) {
            EXPECT_EQ(ReadDepth(depth, kSize, kSize), depthBefore) << "depth is not resolved";
        }
        CRenderTarget::Destroy(&target);
    }
    EXPECT_EQ(PartialPixels(pictures[0]), 0);
    // Each edge is 1.2 x 48 = 57.6 pixels long, about 230 in all, so more than 96 smoothed pixels
    // is a modest demand that still rules out a stray few.
    EXPECT_GT(PartialPixels(pictures[1]), kSize) << "the resolved edge is smoothed";
    // Top row first for the pictures.
    for (int which = 0; which < 2; ++which) {
        std::vector<uint8_t> flipped(pictures[which].size());
        for (int y = 0; y < kSize; ++y) {
            // GL returns the bottom row first, so output row 0 comes from row 95.
            std::copy_n(pictures[which].begin() + (kSize - 1 - y) * kSize * 4, kSize * 4,
                        flipped.begin() + y * kSize * 4);
        }
        EXPECT_TRUE(velmora::test::WritePng(which ? "rendertarget-4-samples.png" : "rendertarget-1-sample.png",
                                            flipped, kSize, kSize));
    }
    CShaderContainer::Destroy(&container);
}

// Reaches the native surface without asking for its image, so HasStorage can be checked without
// causing the storage to be made.
IWin32Surface* NativeSurface(CSurface* surface) {
    return static_cast<IWin32Surface*>(surface->GetNative());
}

// Width of level 0 as GL knows it, which shows that the image really was allocated. It unbinds the
// texture of the active unit.
GLint LevelWidth(GLuint texture) {
    GLint width = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    return width;
}

// A target's images get their storage at their first use only: one that is never
// bound or sampled holds none, one that is drawn into reads back what was drawn, and
// one that is first sampled reads zero, as if it had been allocated at creation. The
// storage may be made in the middle of a frame, so the texture and unpack buffer
// bindings it borrows are left as they were.
TEST_F(GlTest, TargetsGetTheirStorageAtTheirFirstUse) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    const RenderTargetDesc desc = {64, 32, 6, 0, 0x10002};
    CRenderTarget* drawn = CRenderTarget::Create(&desc);
    CRenderTarget* unused = CRenderTarget::Create(&desc);
    CRenderTarget* sampled = CRenderTarget::Create(&desc);
    ASSERT_TRUE(drawn && unused && sampled);
    for (CRenderTarget* target : {drawn, unused, sampled}) {
        EXPECT_FALSE(NativeSurface(target->GetColorSurface())->HasStorage());
        EXPECT_FALSE(NativeSurface(target->GetDepthSurface())->HasStorage());
    }

    // Real objects are bound because a binding of 0 would look the same whether it was restored or
    // simply cleared. The unpack buffer matters most: while one is bound, a null pixel pointer
    // means offset 0 in that buffer and not an image without data.
    GLuint bound = 0, unpack = 0;
    glGenTextures(1, &bound);
    glGenBuffers(1, &unpack);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, bound);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    ASSERT_TRUE(gfxSetRenderTarget(drawn, nullptr, nullptr, 0));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(static_cast<GLuint>(Binding(GL_TEXTURE_BINDING_2D)), bound);
    EXPECT_EQ(static_cast<GLuint>(Binding(GL_PIXEL_UNPACK_BUFFER_BINDING)), unpack);
    // Asking for the name is the first use of this image, as if it were about to be sampled, and
    // it happens while another target is bound for drawing.
    const GLuint sampledImage = ImageOf(sampled->GetColorSurface());
    EXPECT_EQ(static_cast<GLuint>(Binding(GL_TEXTURE_BINDING_2D)), bound);
    EXPECT_EQ(static_cast<GLuint>(Binding(GL_PIXEL_UNPACK_BUFFER_BINDING)), unpack);
    // The bindings are checked by now, and the test's objects are taken off before the read-back
    // helpers bind textures of their own.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gfxEndRenderTarget();
    const std::vector<uint8_t> picture = ReadColor(ImageOf(drawn->GetColorSurface()), 64, 32);
    for (size_t i = 0; i < picture.size(); i += 4) {
        // The clear colour comes out exact in bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and
        // 153.
        ASSERT_EQ(std::vector<uint8_t>(picture.begin() + i, picture.begin() + i + 4),
                  (std::vector<uint8_t>{51, 102, 153, 255}))
            << "pixel " << i / 4;
    }
    EXPECT_TRUE(NativeSurface(drawn->GetDepthSurface())->HasStorage());
    EXPECT_EQ(LevelWidth(sampledImage), 64);
    EXPECT_EQ(ReadColor(sampledImage, 64, 32), std::vector<uint8_t>(64 * 32 * 4, 0));
    // Storage is made per surface and not per target: sampling the colour leaves the depth of the
    // same target without any.
    EXPECT_FALSE(NativeSurface(sampled->GetDepthSurface())->HasStorage());
    EXPECT_FALSE(NativeSurface(unused->GetColorSurface())->HasStorage());
    EXPECT_FALSE(NativeSurface(unused->GetDepthSurface())->HasStorage());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glDeleteBuffers(1, &unpack);
    glDeleteTextures(1, &bound);
    // The loop variable is a copy, so Destroy clears that copy while drawn, unused and sampled
    // keep their old addresses. They must not be used after this line.
    for (CRenderTarget* target : {drawn, unused, sampled}) CRenderTarget::Destroy(&target);
}

}  // namespace

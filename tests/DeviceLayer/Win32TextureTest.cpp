/*
 * Checks textures at two levels: IWin32Texture, which owns layers, their surfaces and a sampler,
 * and CTexture, which wraps it and keeps a global list. Layer builds descriptions and
 * SamplerParameter reads back what GL holds. Setters on a layer record values that reach the
 * shared sampler when a shader set binds that layer, so those tests need a set and a Begin,
 * SetTexture, End sequence. Other tests cover partial failure, palette limits, allocation names
 * and a mipmapped draw.
 */
#include "DeviceLayer/Win32Texture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "support/BuiltInShaderSets.h"
#include "support/GlTestEnvironment.h"
#include "support/RecordingAllocHooks.h"

namespace {

using velmora::test::GlTest;
using velmora::test::QuadVertex;
using velmora::test::RecordingAllocHooks;

// Any kind other than depth gets format 6, including the invalid kinds some tests pass, so that
// the kind is the one thing wrong with the description.
TextureLayerDesc Layer(uint32_t kind, uint32_t width, uint32_t height, int32_t wrap = kWrapRepeat) {
    TextureLayerDesc desc{};
    desc.kind = kind;
    desc.width = width;
    desc.height = height;
    desc.format = kind == kTextureLayerDepth ? 0x10002 : 6;
    desc.minFilter = desc.magFilter = kFilterNearest;
    desc.wrapS = desc.wrapT = wrap;
    return desc;
}

// Returns 0 if the query fails and writes nothing.
GLint SamplerParameter(GLuint sampler, GLenum name) {
    GLint value = 0;
    glGetSamplerParameteriv(sampler, name, &value);
    return value;
}

TEST_F(GlTest, InitializeNeedsLayersAndStopsAtTheFirstBadOne) {
    IWin32Texture none;
    EXPECT_FALSE(none.Initialize("none", nullptr, 0));
    EXPECT_EQ(none.GetLayerCount(), 0u);
    EXPECT_EQ(none.GetLayer(0), nullptr);
    EXPECT_EQ(none.GetScaleU(), 0.0f);

    IWin32Texture texture;
    // The second layer has an invalid kind, so Initialize fails after the first layer has been
    // built.
    TextureLayerDesc layers[2] = {Layer(kTextureLayerColor, 8, 4), Layer(2, 8, 4)};
    layers[0].pitch = 99;
    EXPECT_FALSE(texture.Initialize("half", layers, 2));
    EXPECT_STREQ(texture.GetName(), "half");
    // The count stays at 2 after the failure although layer 1 has no surface, so a layer index
    // within the count can still yield a null surface. Release must cope with this half-built
    // state.
    EXPECT_EQ(texture.GetLayerCount(), 2u);
    ASSERT_NE(texture.GetLayerSurface(0), nullptr);
    EXPECT_EQ(texture.GetLayerSurface(1), nullptr);
    // The pitch changed from 99 to the width, 8, which shows that the first description was
    // processed before the failure.
    EXPECT_EQ(layers[0].pitch, 8u);
    EXPECT_EQ(texture.GetLayerWidth(1), 0u);
    EXPECT_EQ(texture.LockLayer(1, 1), nullptr);
    texture.Release();
    EXPECT_EQ(texture.GetLayerCount(), 0u);
}

TEST_F(GlTest, PalettesAreCopiedNoFurtherThanTheirSize) {
    IWin32Texture texture;
    // A null description array with a count of 1 is accepted and gives a layer without a surface,
    // which CreateSurface supplies afterwards.
    ASSERT_TRUE(texture.Initialize("indexed", nullptr, 1));
    const uint8_t anything = 0;
    // One byte stands behind the pointer, so this relies on CreateSurface not reading a 4x4 image
    // from it. A null pointer is refused, as checked further down.
    ASSERT_TRUE(texture.CreateSurface(&anything, 19, 4, 4, 1));  // a 16-entry palette
    // 256 entries are 1024 bytes, offered to a palette with room for 16 entries, or 64 bytes. The
    // call still reports success and drops the rest.
    std::vector<uint32_t> entries(256, 0xFF0000FFu);
    EXPECT_TRUE(texture.SetPalette(256, entries.data()));  // the sanitiser sees an overrun
    EXPECT_FALSE(texture.SetPalette(0, entries.data()));
    EXPECT_FALSE(texture.SetLayerPalette(1, 16, entries.data()));
    EXPECT_FALSE(texture.CreateSurface(nullptr, 6, 4, 4, 1));
    texture.Release();
}

TEST_F(GlTest, LayersShareOneSamplerThatTakesPendingSettingsOnlyAtABind) {
    CShaderContainer* container = CShaderContainer::Create();
    CShaderSet* set = velmora::test::MakeDraw2DSet(container, true);
    ASSERT_NE(set, nullptr);
    TextureLayerDesc layers[2] = {Layer(kTextureLayerColor, 4, 4, kWrapRepeat),
                                  Layer(kTextureLayerColor, 4, 4, kWrapMirroredRepeat)};
    CTexture* texture = CTexture::CreateColor("two", layers, 2);
    ASSERT_NE(texture, nullptr);
    IWin32Texture* native = static_cast<IWin32Texture*>(texture->GetNative());
    const GLuint sampler = native->GetSampler();
    ASSERT_NE(sampler, 0u);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT) << "the last layer's settings";

    // Wrap T is left alone on purpose, to see later which layer's value the bind applies.
    texture->SetLayerWrapS(0, kWrapClamp);
    texture->SetLayerMinFilter(0, kFilterLinear);
    texture->SetLayerMagFilter(0, 3);  // no GL filter: the sampler keeps its own
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT) << "pending until a bind";

    ASSERT_TRUE(set->Begin(0));
    set->SetTexture(kSemanticTexture, "AlbedoTexture", texture, 0);
    set->End();
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_S), GL_CLAMP);
    // Layer 0's own repeat replaces the mirrored repeat left by layer 1, so a bind applies the
    // layer's full settings and not just the ones that were changed.
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Binding layer 1, whose settings are not pending, leaves the sampler alone.
    ASSERT_TRUE(set->Begin(0));
    set->SetTexture(kSemanticTexture, "AlbedoTexture", texture, 1);
    set->End();
    // Layer 1 asks for mirrored repeat, so an unwanted update would show here as a change from
    // GL_CLAMP.
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_S), GL_CLAMP);
    CTexture::Destroy(&texture);
    EXPECT_FALSE(glIsSampler(sampler));
    CShaderContainer::Destroy(&container);
}

TEST_F(GlTest, TexturePairsAreNamedAfterTheirTextureAndListed) {
    // Installed before the first texture is created, so the list of names and the live count cover
    // all allocations of this test.
    RecordingAllocHooks hooks;
    TextureLayerDesc color = Layer(7, 8, 8);  // CreateColor makes the first layer colour
    CTexture* texture = CTexture::CreateColor("Glyphs", &color, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(color.kind, kTextureLayerColor);
    TextureLayerDesc depth = Layer(0, 8, 8);
    // Set by hand because Layer chooses the depth format from the kind, and this one is given as
    // 0.
    depth.format = 0x10002;
    CTexture* depthTexture = CTexture::CreateDepth("ignored", &depth);
    ASSERT_NE(depthTexture, nullptr);
    // The order is part of the check. The colour texture allocates its surface's global instance
    // before the native one, the depth texture the other way round, and the depth names carry no
    // suffix, so the name passed in is not used there.
    const std::vector<std::string> expected = {
        "ColorTextureGlobalInstance_Glyphs", "ColorTextureNativeInstance_Glyphs", "TextureLayer",
        "ColorSurfaceGlobalInstance",        "ColorSurfaceNativeInstance",        "DepthTextureGlobalInstance",
        "DepthTextureNativeInstance",        "TextureLayer",                      "DepthSurfaceNativeInstance",
        "DepthSurfaceGlobalInstance"};
    EXPECT_EQ(hooks.Names(), expected);
    EXPECT_EQ(CTexture::List().First(), texture);
    EXPECT_EQ(CTexture::List().Next(texture), depthTexture);

    CTexture::Destroy(&texture);
    EXPECT_EQ(CTexture::List().First(), depthTexture);
    CTexture::Destroy(&depthTexture);
    EXPECT_TRUE(CTexture::List().IsEmpty());
    EXPECT_EQ(hooks.Live(), 0u);
    EXPECT_EQ(CTexture::CreateColor(nullptr, &color, 1), nullptr);
    EXPECT_EQ(CTexture::CreateDepth("d", nullptr), nullptr);

    // Creation fails late here, on the format, after valid arguments were accepted. The texture
    // must be off the list and all its allocations returned.
    TextureLayerDesc bad = Layer(0, 8, 8);
    bad.format = 0x100003;
    EXPECT_EQ(CTexture::CreateColor("bad", &bad, 1), nullptr);
    EXPECT_TRUE(CTexture::List().IsEmpty());
    EXPECT_EQ(hooks.Live(), 0u);
}

TEST_F(GlTest, TwoLevelsGiveAMipmappedFilterOnATextureThatStillSamples) {
    CShaderContainer* container = CShaderContainer::Create();
    CShaderSet* set = velmora::test::MakeDraw2DSet(container, true);
    ASSERT_NE(set, nullptr);
    CTexture* texture = CTexture::CreateColor("mipmapped", nullptr, 1);
    ASSERT_NE(texture, nullptr);
    const uint8_t anything = 0;
    // Two levels for a 2x2 image are the full chain, 2x2 and 1x1.
    ASSERT_TRUE(texture->CreateSurface(&anything, 6, 2, 2, 2));
    IWin32Texture* native = static_cast<IWin32Texture*>(texture->GetNative());
    EXPECT_EQ(SamplerParameter(native->GetSampler(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(SamplerParameter(native->GetSampler(), GL_TEXTURE_WRAP_S), GL_REPEAT);

    uint8_t* pixels = static_cast<uint8_t*>(texture->LockLayer(0, 1));
    ASSERT_NE(pixels, nullptr);
    // Byte 1 of each texel, green, is cleared and the others are full. All four texels match, so
    // filtering between them cannot alter the colour.
    for (int i = 0; i < 16; ++i) pixels[i] = i % 4 == 1 ? 0 : 255;  // magenta
    texture->UnlockLayer(0);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A 2x2 texture spread over 16x16 pixels is magnified, yet completeness is judged by the
    // minifying filter, so a missing second level would still spoil the result.
    glViewport(0, 0, 16, 16);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // Black is also what an incomplete texture gives, so a quad that was not drawn fails the check
    // as well.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const QuadVertex corners[4] = {{-1, -1, 0, 0, 0, 255, 255, 255, 255}, {1, -1, 0, 1, 0, 255, 255, 255, 255},
                                   {1, 1, 0, 1, 1, 255, 255, 255, 255},   {-1, 1, 0, 0, 1, 255, 255, 255, 255}};
    velmora::test::DrawQuad(set, corners, texture);
    const std::vector<uint8_t> centre = velmora::test::ReadFrameRgba(8, 8, 1, 1);
    EXPECT_EQ(centre, (std::vector<uint8_t>{255, 0, 255, 255})) << "an incomplete texture samples black";
    CTexture::Destroy(&texture);
    CShaderContainer::Destroy(&container);
}

}  // namespace

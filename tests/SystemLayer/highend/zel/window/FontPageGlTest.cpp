// The font slots' page textures on the real device: one CPU copy of each page, which
// costs resident memory only where glyphs were written, and from which the written
// band goes straight into the texture with no pixel buffer between them.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32Surface.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowFontTexture.h"
#include "support/GlTestEnvironment.h"

namespace {

IWin32Surface* SurfaceOf(GptTexture* page) {
    CTexture* device = page->descriptor.texture;
    CSurface* surface = device != nullptr ? device->GetLayerSurface(0) : nullptr;
    return surface != nullptr ? static_cast<IWin32Surface*>(surface->GetNative()) : nullptr;
}

std::vector<uint8_t> ReadTexture(const IWin32Surface& surface) {
    std::vector<uint8_t> pixels(size_t{surface.GetWidth()} * surface.GetHeight() * 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, surface.GetImageName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Memory pages of [data, data + size) that are resident.
size_t ResidentPages(const uint8_t* data, size_t size) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(pageSize - 1);
    const uintptr_t end =
        (reinterpret_cast<uintptr_t>(data) + size + pageSize - 1) & ~(pageSize - 1);
    std::vector<unsigned char> map((end - begin) / pageSize);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, map.data()) != 0) return SIZE_MAX;
    size_t resident = 0;
    for (unsigned char page : map)
        resident += page & 1;
    return resident;
}

void FillRows(uint8_t* pixels, uint32_t width, uint32_t top, uint32_t bottom, uint8_t value) {
    std::memset(pixels + size_t{top} * width * 4, value, size_t{bottom - top} * width * 4);
}

class FontPageGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        ASSERT_NE(gptGetTexturePool(), nullptr);  // made by gptInit
    }
};

// The first upload writes the whole page, zeros included; later ones only the band
// the unlock names, read from the same copy; no pixel buffer is ever made or locked.
TEST_F(FontPageGlTest, TextureIsWrittenFromThePagesOneCopy) {
    constexpr uint32_t kWidth = 64, kHeight = 32;
    GptTexture* page = FontTextureCreate("TexFullFont", kWidth, kHeight);
    ASSERT_NE(page, nullptr);
    IWin32Surface* surface = SurfaceOf(page);
    ASSERT_NE(surface, nullptr);

    uint8_t* pixels = FontTextureLock(page);
    ASSERT_NE(pixels, nullptr);
    FillRows(pixels, kWidth, 4, 6, 0xA0);
    FontTextureUnlock(page, 4, 6);
    std::vector<uint8_t> expected(pixels, pixels + size_t{kWidth} * kHeight * 4);
    EXPECT_EQ(ReadTexture(*surface), expected);

    // The cache keeps its pixels from one lock to the next; a write outside the band
    // named at the unlock does not reach the texture.
    ASSERT_EQ(FontTextureLock(page), pixels);
    FillRows(pixels, kWidth, 20, 22, 0x5C);
    FillRows(expected.data(), kWidth, 20, 22, 0x5C);
    FillRows(pixels, kWidth, 0, 1, 0x33);
    FontTextureUnlock(page, 20, 22);
    EXPECT_EQ(ReadTexture(*surface), expected);

    EXPECT_EQ(surface->GetPixelBufferName(), 0u);
    EXPECT_EQ(surface->GetLockedSize(), 0u);
    FontTextureRelease(page);
}

// A page of white glyphs on clear texels is kept as grey and alpha, two bytes a texel,
// and reads back (as it samples) texel for texel what was written; a page that may hold
// colours keeps its 32 bits.
TEST_F(FontPageGlTest, AGreyPageIsKeptInTwoBytesAndReadsBackAsWritten) {
    constexpr uint32_t kWidth = 16, kHeight = 8;
    struct Case {
        FontPageColours colours;
        GLint internalFormat, luminanceBits, redBits;
    };
    for (const Case& c : {Case{FontPageColours::GreyAlpha, GL_LUMINANCE8_ALPHA8, 8, 0},
                          Case{FontPageColours::Any, GL_RGBA, 0, 8}}) {
        GptTexture* page = FontTextureCreate("TexFullFont", kWidth, kHeight, c.colours);
        ASSERT_NE(page, nullptr);
        IWin32Surface* surface = SurfaceOf(page);
        ASSERT_NE(surface, nullptr);
        uint8_t* pixels = FontTextureLock(page);
        ASSERT_NE(pixels, nullptr);
        // Coverage ramps of white texels beside clear ones, as the rasteriser writes.
        for (uint32_t y = 2; y < 6; ++y) {
            for (uint32_t x = 0; x < kWidth; x += 2) {
                uint8_t* texel = pixels + (size_t{y} * kWidth + x) * 4;
                texel[0] = texel[1] = texel[2] = 255;
                texel[3] = static_cast<uint8_t>(x * 17);
            }
        }
        FontTextureUnlock(page, 2, 6);
        const std::vector<uint8_t> written(pixels, pixels + size_t{kWidth} * kHeight * 4);
        if (c.colours == FontPageColours::Any) {
            EXPECT_EQ(ReadTexture(*surface), written);
        } else {
            // Read back as what it stores (a grey texture samples its grey in all three
            // colour channels): the grey and the alpha of every texel written.
            std::vector<uint8_t> stored(size_t{kWidth} * kHeight * 2), expected;
            for (size_t k = 0; k < written.size(); k += 4) expected.insert(expected.end(), {written[k], written[k + 3]});
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glBindTexture(GL_TEXTURE_2D, surface->GetImageName());
            glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, stored.data());
            EXPECT_EQ(stored, expected);
        }
        GLint internalFormat = 0, luminance = -1, red = -1;
        glBindTexture(GL_TEXTURE_2D, surface->GetImageName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_LUMINANCE_SIZE, &luminance);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(internalFormat, c.internalFormat);
        EXPECT_EQ(luminance, c.luminanceBits);
        EXPECT_EQ(red, c.redBits);
        FontTextureRelease(page);
    }
}

// A fresh page holds no resident memory until glyphs are written into it, and then
// only where they were.
TEST_F(FontPageGlTest, UnwrittenRowsOfAPageCostNoMemory) {
    constexpr uint32_t kWidth = 2048, kHeight = 1024;
    GptTexture* page = FontTextureCreate("TexFullFont", kWidth, kHeight);
    ASSERT_NE(page, nullptr);
    const FontTextureInfo* info = FontTextureInspect(page);
    ASSERT_NE(info, nullptr);
    const size_t bytes = size_t{kWidth} * kHeight * 4;
    EXPECT_LE(ResidentPages(info->pixels, bytes), 2u);

    uint8_t* pixels = FontTextureLock(page);
    FillRows(pixels, kWidth, 100, 116, 0xFF);  // 16 rows of 8 KiB
    const size_t bandPages = 16 * kWidth * 4 / static_cast<size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_LE(ResidentPages(info->pixels, bytes), bandPages + 2);
    FontTextureUnlock(page, 100, 116);
    FontTextureRelease(page);
}

}  // namespace

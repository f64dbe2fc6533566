/*
 * Checks IWin32Surface against a live GL context: what Create accepts and writes back, how large a
 * lock is per format, when an unlock sends data to the texture, and which GL objects remain
 * afterwards. A typical test fills a SurfaceDesc with Desc, calls Create, writes through
 * LockAndWrite or WritePalette, then compares ReadTexture's bytes with values worked out on the
 * CPU. The direct-colour test runs Gradient through Encode and allows Tolerance for lost
 * precision; compressed data is drawn and read from the window instead. Indexed surfaces need both
 * a pixel and a palette cycle before their texture changes.
 */
#include "DeviceLayer/Win32Surface.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/GlTestEnvironment.h"

namespace {

using velmora::test::GlTest;

// Zero-initialisation matters: pitch, name, sampleCode and renderbuffer stay zero unless a test
// sets them, so a plain call describes a single-sampled colour surface.
SurfaceDesc Desc(uint32_t format, uint32_t width, uint32_t height, uint32_t kind = kSurfaceColor) {
    SurfaceDesc desc{};
    desc.kind = kind;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    return desc;
}

// Level 0 of a surface's texture as RGBA bytes, read into client memory.
std::vector<uint8_t> ReadTexture(const IWin32Surface& surface) {
    // The cast comes first so that the product is formed in size_t rather than in 32 bits. Four
    // bytes per texel and no row padding is what the read below fills.
    std::vector<uint8_t> pixels(static_cast<size_t>(surface.GetWidth()) * surface.GetHeight() * 4);
    // With a pack buffer bound, glGetTexImage would take the pointer as an offset into that buffer
    // and leave the vector untouched.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, surface.GetImageName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// A compressed texture drawn with the fixed-function pipeline into the window and
// read back; reading it with glGetTexImage makes the software rasteriser leave a
// thread behind that the leak checker trips over at exit.
std::vector<uint8_t> DrawTexture(const IWin32Surface& surface) {
    // The viewport has the texture's own size and the quad covers it, so with nearest filtering
    // one window pixel shows one texel. The window must be at least as large as the texture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(surface.GetWidth()), static_cast<GLsizei>(surface.GetHeight()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, surface.GetImageName());
    // GL's default minifying filter wants mipmaps, and a texture with a single level would then be
    // incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default texture environment multiplies texel by current colour, so white lets the texel
    // through unchanged.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    return velmora::test::ReadFrameRgba(0, 0, static_cast<int>(surface.GetWidth()),
                                        static_cast<int>(surface.GetHeight()));
}

// Writes bytes through a lock and unlocks.
void LockAndWrite(IWin32Surface& surface, const std::vector<uint8_t>& bytes) {
    void* pixels = surface.Lock(kLockWriteOnly);
    // A failed ASSERT returns from this helper and not from the test that called it, so the caller
    // goes on running after the failure is recorded.
    ASSERT_NE(pixels, nullptr);
    // Fewer bytes than the lock holds are accepted, and the rest of the buffer is then left
    // unwritten. Tests that need a full image compare the sizes themselves.
    ASSERT_LE(bytes.size(), surface.GetLockedSize());
    std::memcpy(pixels, bytes.data(), bytes.size());
    surface.Unlock();
}

// For an indexed surface this is half of an upload: the texture changes once the pixels have been
// unlocked too, so a test pairs it with LockAndWrite, in either order.
void WritePalette(IWin32Surface& surface, const std::vector<uint8_t>& entries) {
    void* palette = surface.LockPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_LE(entries.size(), surface.GetPaletteSize());
    std::memcpy(palette, entries.data(), entries.size());
    surface.UnlockPalette();
}

// Sizes are tightly packed and round up to whole bytes or blocks. A 3x3 four-bit image has 9
// nibbles, so 5 bytes; a 2x2 DXT1 image still takes one 8-byte block; a 5x1 DXT3 image spans two
// 16-byte blocks, so 32; three half-float pixels of 8 bytes make 24.
TEST_F(GlTest, LockSizesFollowTheFormat) {
    struct Case {
        uint32_t format;
        uint32_t width, height;
        uint32_t size;
    } cases[] = {
        {kPixelFormatRgba8, 256, 128, 131072},  {kPixelFormatBgra4Rev, 256, 128, 65536},
        {kPixelFormatIndex4A, 256, 128, 16384}, {kPixelFormatDxt1A, 256, 128, 16384},
        {kPixelFormatDxt5A, 256, 128, 32768},   {kPixelFormatIndex4B, 3, 3, 5},
        {kPixelFormatDxt1B, 2, 2, 8},           {kPixelFormatDxt3A, 5, 1, 32},
        {kPixelFormatRgba16FFirst, 3, 1, 24},
    };
    for (const Case& c : cases) {
        IWin32Surface surface;
        SurfaceDesc desc = Desc(c.format, c.width, c.height);
        ASSERT_TRUE(surface.Create(&desc)) << std::hex << c.format;
        EXPECT_NE(surface.Lock(kLockWriteOnly), nullptr);
        // The size is read while the lock is held, since it describes the buffer that Lock has
        // just handed out.
        EXPECT_EQ(surface.GetLockedSize(), c.size) << std::hex << c.format;
        surface.Unlock();
        surface.Release();
    }
}

TEST_F(GlTest, CreateRecordsTheDescription) {
    IWin32Surface surface;
    SurfaceDesc desc = Desc(kPixelFormatRgba8, 512, 64);
    desc.name = "a name that is longer than the field it goes into, so that it has to be cut short at one "
                "hundred and twenty-seven characters exactly";
    // A wrong pitch on purpose: Create must overwrite it in the caller's description. The result
    // is 512 for a width of 512, so the pitch here counts pixels and not bytes.
    desc.pitch = 7;
    ASSERT_TRUE(surface.Create(&desc));
    EXPECT_EQ(desc.pitch, 512u);
    EXPECT_EQ(surface.GetPitch(), surface.GetWidth());
    EXPECT_FLOAT_EQ(surface.GetScaleU(), 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(surface.GetScaleV(), 1.0f / 64.0f);
    // The name has 132 characters, so five are dropped. A strlen of exactly 127 also shows that
    // the stored copy is terminated.
    EXPECT_EQ(std::strlen(surface.GetName()), 127u);
    EXPECT_EQ(std::strncmp(surface.GetName(), desc.name, 127), 0);
    surface.Release();
}

// A refused Create must leave nothing behind: no image name and no pending GL error that a later
// check would blame on something else. The oversized width is built from the limit queried at run
// time, so the case follows the driver. The huge case asks for nearly 2^64 pixels of 8 bytes,
// which does not fit in 64 bits, so a wrapped size must not pass for a small one.
TEST_F(GlTest, CreateRefusesWhatCannotBeStored) {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    struct Case {
        const char* what;
        SurfaceDesc desc;
    } cases[] = {
        {"an unsupported handheld code", Desc(0x100003, 16, 16)},
        {"a code outside the table", Desc(0x7777, 16, 16)},
        {"zero width", Desc(kPixelFormatRgba8, 0, 16)},
        {"zero height", Desc(kPixelFormatRgba8, 16, 0)},
        {"an unknown kind", Desc(kPixelFormatRgba8, 16, 16, 3)},
        {"wider than the driver allows", Desc(kPixelFormatRgba8, static_cast<uint32_t>(limit) + 1, 1)},
        {"a huge texture file size", Desc(kPixelFormatRgba16FFirst, 0xFFFFFFFFu, 0xFFFFFFFFu)},
        {"stencil on the depth path", Desc(kPixelFormatStencil8, 16, 16, kSurfaceDepth)},
    };
    for (Case& c : cases) {
        // A fresh surface for each case keeps one refusal from influencing the next.
        IWin32Surface surface;
        EXPECT_FALSE(surface.Create(&c.desc)) << c.what;
        EXPECT_EQ(surface.GetImageName(), 0u) << c.what;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    }
    IWin32Surface surface;
    EXPECT_FALSE(surface.Create(nullptr));
}

// --- Direct-colour formats ---------------------------------------------------------

constexpr int kStripWidth = 129;  // odd, so 2-byte rows are not 4-byte aligned
// Also the number of blue and alpha steps, since both depend on the row. The sixteen strips
// stacked in the picture come to 192 rows.
constexpr int kStripHeight = 12;

// The gradient every format is written with, as RGBA8.
std::vector<uint8_t> Gradient() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kStripHeight; ++y) {
        for (int x = 0; x < kStripWidth; ++x) {
            // Red rises from 0 to 255 along the row while green falls, so swapped channels show
            // up. At x = 64 red is 64 * 255 / 128 = 127 and green is 128.
            const int r = x * 255 / (kStripWidth - 1);
            rgba.push_back(static_cast<uint8_t>(r));
            rgba.push_back(static_cast<uint8_t>(255 - r));
            rgba.push_back(static_cast<uint8_t>(y * 255 / (kStripHeight - 1)));
            // Alpha runs from 136 to 255 and so stays at or above 128, which means the formats
            // with one alpha bit store a 1 in all rows.
            rgba.push_back(static_cast<uint8_t>(136 + y * 119 / (kStripHeight - 1)));
        }
    }
    return rgba;
}

// Scales 0..255 to 0..2^bits - 1, with the 127 rounding to the nearest step. Bits(128, 5) is (128
// * 31 + 127) / 255 = 16, and 255 gives 31.
uint32_t Bits(uint8_t value, int bits) {
    return (value * ((1u << bits) - 1) + 127) / 255;
}

uint16_t Half(float value) {
    // Values in [0, 1]: normal halves, or zero.
    if (value <= 0.0f) return 0;
    int exponent;
    // For 0.5 frexp gives mantissa 0.5 and exponent 0, so the result is 14 << 10 = 0x3800; for 1.0
    // the exponent is 1 and the result 0x3C00.
    const float mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    const uint32_t fraction = static_cast<uint32_t>(std::lround((mantissa * 2.0f - 1.0f) * 1024.0f));
    // The fraction is added and not OR-ed in: if it rounds up to 1024, the carry moves into the
    // exponent, which is the correct next half. The smallest non-zero input here, 1/255, is far
    // above the smallest normal half.
    return static_cast<uint16_t>(((exponent - 1 + 15) << 10) + fraction);
}

// Low byte first, so 0xF800 becomes 00 F8, which a little-endian machine reads back as the same
// 16-bit value.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// One RGBA8 pixel in the memory form of a format.
void Encode(uint32_t format, const uint8_t* p, std::vector<uint8_t>& out) {
    // Bytes are appended, so calling this pixel by pixel builds a tightly packed image. A format
    // outside 1 to 16 appends nothing, which the size check in the gradient test would catch.
    const uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
    switch (format) {
        case 1: case 2: case 3: case 4:
            for (int i = 0; i < 4; ++i) Put16(out, Half(p[i] / 255.0f));
            break;
        case 5: case 8:  // B, G, R, A in memory
            out.insert(out.end(), {b, g, r, a});
            break;
        case 6: case 7:
            out.insert(out.end(), {r, g, b, a});
            break;
        // The packed cases name fields from the top bits down. The gradient's first pixel (0, 255,
        // 0, 136) gives 63 << 5 = 0x07E0 here, and 0x80F0 in format 12, where alpha 136 becomes 8.
        case 9: Put16(out, Bits(r, 5) << 11 | Bits(g, 6) << 5 | Bits(b, 5)); break;
        case 10: Put16(out, Bits(b, 5) << 11 | Bits(g, 6) << 5 | Bits(r, 5)); break;
        case 11: Put16(out, Bits(a, 4) << 12 | Bits(r, 4) << 8 | Bits(g, 4) << 4 | Bits(b, 4)); break;
        case 12: Put16(out, Bits(a, 4) << 12 | Bits(b, 4) << 8 | Bits(g, 4) << 4 | Bits(r, 4)); break;
        case 13: Put16(out, Bits(r, 4) << 12 | Bits(g, 4) << 8 | Bits(b, 4) << 4 | Bits(a, 4)); break;
        case 14: Put16(out, Bits(b, 4) << 12 | Bits(g, 4) << 8 | Bits(r, 4) << 4 | Bits(a, 4)); break;
        case 15: Put16(out, Bits(b, 5) << 11 | Bits(g, 5) << 6 | Bits(r, 5) << 1 | (a >= 128)); break;
        case 16: Put16(out, Bits(r, 5) << 11 | Bits(g, 5) << 6 | Bits(b, 5) << 1 | (a >= 128)); break;
    }
}

// How far a read-back channel may stand from the gradient: half a step of the
// storage's precision, and one for rounding.
int Tolerance(uint32_t format) {
    // A 5-bit channel has steps of 255 / 31, about 8.2, so half a step plus one is 5.1 and rounds
    // up to 6. A 4-bit channel has steps of 17, giving 9.5 and so 10. The 6-bit green shares the
    // looser 5-bit bound.
    if (format <= 8) return 1;
    if (format >= 11 && format <= 14) return 10;
    return 6;
}

TEST_F(GlTest, EveryDirectFormatReadsBackAsTheGradient) {
    const std::vector<uint8_t> gradient = Gradient();
    std::vector<uint8_t> picture;
    for (uint32_t format = 1; format <= 16; ++format) {
        IWin32Surface surface;
        SurfaceDesc desc = Desc(format, kStripWidth, kStripHeight);
        ASSERT_TRUE(surface.Create(&desc)) << format;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < gradient.size(); i += 4) Encode(format, &gradient[i], bytes);
        LockAndWrite(surface, bytes);
        // LockAndWrite accepts a short write, so equality is checked here. It also shows that rows
        // are not padded: a 16-bit row is 129 * 2 = 258 bytes, and an upload assuming 4-byte
        // alignment would step 260 and skew the rows.
        EXPECT_EQ(bytes.size(), surface.GetLockedSize()) << format;
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << format;

        const std::vector<uint8_t> back = ReadTexture(surface);
        const bool opaque = format == 9 || format == 10;  // 5-6-5 has no alpha
        // The largest error is collected first so that a broken format reports one failure instead
        // of one for every byte.
        int worst = 0;
        for (size_t i = 0; i < back.size(); ++i) {
            // Alpha reads as 255 in two cases: 5-6-5 stores none, and in formats 15 and 16 the
            // single bit is set because the gradient's alpha starts at 136.
            const int expected = opaque && i % 4 == 3 ? 255 : (format >= 15 && i % 4 == 3 ? 255 : gradient[i]);
            worst = std::max(worst, std::abs(back[i] - expected));
        }
        EXPECT_LE(worst, Tolerance(format)) << "format " << format;
        // Strips are appended in format order, so the picture's height in the final call has to
        // match the number of formats in the loop.
        picture.insert(picture.end(), back.begin(), back.end());
        surface.Release();
    }
    EXPECT_TRUE(velmora::test::WritePng("surface-formats.png", picture, kStripWidth, kStripHeight * 16));
}

// A band of rows written from client memory lands where it is meant to, read through
// its pitch: the bytes between rows are never taken, the rows outside the band keep
// what they held, and a pitch that is shorter than a row or not of whole pixels
// writes nothing.
TEST_F(GlTest, UploadRowsWritesABandOfRowsAPitchApart) {
    // The pitch is 12 bytes of pixels plus 8 of padding, 20 in all.
    constexpr uint32_t kWidth = 3, kHeight = 4, kPitch = kWidth * 4 + 8;
    IWin32Surface surface;
    SurfaceDesc desc = Desc(5, kWidth, kHeight);  // B, G, R, A in memory
    ASSERT_TRUE(surface.Create(&desc));
    // A known background makes it visible if a row outside the band is touched.
    LockAndWrite(surface, std::vector<uint8_t>(kWidth * kHeight * 4, 0x11));
    // Rows 1 and 2, each followed by padding that must not reach the texture.
    std::vector<uint8_t> rows(kPitch * 2, 0xEE);
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* bgra = &rows[row * kPitch + x * 4];
            // Blue and red encode the column and green the source row, so a misplaced pixel can be
            // identified. Source row 0, column 2 holds 20, 100, 202, 255 and must read back as
            // 202, 100, 20, 255 in texture row 1.
            bgra[0] = static_cast<uint8_t>(10 * x);
            bgra[1] = static_cast<uint8_t>(100 + row);
            bgra[2] = static_cast<uint8_t>(200 + x);
            bgra[3] = 255;
        }
    ASSERT_TRUE(surface.UploadRows(rows.data(), 1, 2, kPitch));
    const std::vector<uint8_t> back = ReadTexture(surface);  // RGBA
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* rgba = &back[(y * kWidth + x) * 4];
            const bool band = y == 1 || y == 2;
            const uint8_t expected[4] = {band ? uint8_t(200 + x) : uint8_t(0x11), band ? uint8_t(100 + y - 1) : uint8_t(0x11),
                                         band ? uint8_t(10 * x) : uint8_t(0x11), band ? uint8_t(255) : uint8_t(0x11)};
            EXPECT_EQ(std::memcmp(rgba, expected, 4), 0) << "pixel " << x << "," << y;
        }
    // The two pitches are 8, less than the 12 bytes of a row, and 14, long enough but not a
    // multiple of the 4-byte pixel.
    for (const uint32_t pitch : {kWidth * 4 - 4, kWidth * 4 + 2})
        EXPECT_FALSE(surface.UploadRows(rows.data(), 0, 1, pitch)) << "pitch " << pitch;
    EXPECT_FALSE(surface.UploadRows(rows.data(), 3, 2, kPitch));  // past the last row
    // Compared with the snapshot taken before the refused calls, so a partial write by one of them
    // would show.
    EXPECT_EQ(ReadTexture(surface), back);
    // Starts at -1 so that a query that wrote nothing could not pass for the expected 0.
    GLint rowLength = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);  // the unpack state is left as it was
    surface.Release();
}

// --- Indexed formats ----------------------------------------------------------------

// A palette entry in memory order: alpha, blue, green, red.
std::vector<uint8_t> Entry(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Taken as a little-endian 32-bit value, this puts red in the top byte and alpha in the bottom
    // one.
    return {a, b, g, r};
}

std::vector<uint8_t> TwoEntryPalette() {
    std::vector<uint8_t> palette = Entry(255, 0, 0, 255);
    const std::vector<uint8_t> second = Entry(0, 0, 255, 255);
    palette.insert(palette.end(), second.begin(), second.end());
    // 1024 bytes are 256 entries of 4, a full eight-bit palette. Index 0 is red, index 1 blue, and
    // the rest are transparent black.
    palette.resize(1024, 0);
    return palette;
}

TEST_F(GlTest, EightBitImagesUploadAtTheSecondUnlockInEitherOrder) {
    const std::vector<uint8_t> indices = {0, 1, 1, 0, 1, 0};  // 3x2
    for (const bool paletteFirst : {true, false}) {
        IWin32Surface surface;
        SurfaceDesc desc = Desc(kPixelFormatIndex8A, 3, 2);
        ASSERT_TRUE(surface.Create(&desc));
        // A snapshot of the new texture, whatever it holds, is the reference for showing that the
        // first unlock changes nothing.
        const std::vector<uint8_t> before = ReadTexture(surface);

        // Both buffers are locked together, so at the first unlock the other one is still being
        // written and an upload would use unfinished data.
        uint8_t* pixels = static_cast<uint8_t*>(surface.Lock(kLockWriteOnly));
        uint8_t* palette = static_cast<uint8_t*>(surface.LockPalette());
        ASSERT_TRUE(pixels && palette);
        ASSERT_EQ(surface.GetPaletteSize(), 1024u);
        std::memcpy(pixels, indices.data(), indices.size());
        std::memcpy(palette, TwoEntryPalette().data(), 1024);
        if (paletteFirst) {
            surface.UnlockPalette();
        } else {
            surface.Unlock();
        }
        EXPECT_EQ(ReadTexture(surface), before) << "uploaded at the first unlock";
        if (paletteFirst) {
            surface.Unlock();
        } else {
            surface.UnlockPalette();
        }
        EXPECT_EQ(surface.GetPixelState(), kSurfaceUploaded);
        EXPECT_EQ(surface.GetPaletteState(), kSurfaceUploaded);

        // 255 / 255.9 comes back as 254.
        const std::vector<uint8_t> back = ReadTexture(surface);
        // Opaque channels are scaled by 255 / 255.9, and 255 times that is 254.1. Zero stays zero,
        // so red and blue remain exact.
        const std::vector<uint8_t> red = {254, 0, 0, 254}, blue = {0, 0, 254, 254};
        for (size_t k = 0; k < indices.size(); ++k) {
            const std::vector<uint8_t> texel(back.begin() + k * 4, back.begin() + k * 4 + 4);
            EXPECT_EQ(texel, indices[k] ? blue : red) << "texel " << k;
        }
        surface.Release();
    }
}

TEST_F(GlTest, APaletteOnlyCycleUploadsAgainWhenThePixelBufferIsKept) {
    IWin32Surface surface;
    SurfaceDesc desc = Desc(kPixelFormatIndex8B, 2, 1);
    ASSERT_TRUE(surface.Create(&desc));
    // The second palette has to be applied to indices written earlier, so the pixel buffer must
    // survive its unlock. No pixel lock happens after the first upload.
    surface.SetReleasePixelBuffer(0);
    LockAndWrite(surface, {0, 1});
    WritePalette(surface, TwoEntryPalette());

    std::vector<uint8_t> green = Entry(0, 255, 0, 255);
    green.resize(1024, 0);
    // The new palette has one entry, so texel 0 turns green and texel 1, whose index is 1, becomes
    // all zero.
    WritePalette(surface, green);  // index 1 now maps to zero
    const std::vector<uint8_t> expected = {0, 254, 0, 254, 0, 0, 0, 0};
    EXPECT_EQ(ReadTexture(surface), expected);
    surface.Release();
}

TEST_F(GlTest, FourBitImagesExpandTheirNibbles) {
    // 5x3 texels, texel k = nibble k (low nibble first), rows not byte-aligned.
    IWin32Surface surface;
    SurfaceDesc desc = Desc(kPixelFormatIndex4A, 5, 3);
    ASSERT_TRUE(surface.Create(&desc));
    std::vector<uint8_t> palette;
    for (uint8_t i = 0; i < 16; ++i) {
        // Red rises and blue falls by 17 per entry, so the colour read back tells which nibble was
        // used.
        const std::vector<uint8_t> entry = Entry(static_cast<uint8_t>(i * 17), 255, static_cast<uint8_t>(255 - i * 17), 255);
        palette.insert(palette.end(), entry.begin(), entry.end());
    }
    std::vector<uint8_t> packed(8, 0);
    // Even texels take the low nibble and odd ones the high nibble, counted across the whole
    // image. Texel 5 opens the second row yet sits in the high half of byte 2, which becomes 0x54,
    // so an expander that restarts at a byte on each row would fail.
    for (int k = 0; k < 15; ++k) packed[k / 2] |= static_cast<uint8_t>((k % 16) << ((k & 1) * 4));
    WritePalette(surface, palette);
    LockAndWrite(surface, packed);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<uint8_t> back = ReadTexture(surface);
    for (int k = 0; k < 15; ++k) {
        // Texel 3 has red 51, which the scale turns into 50.8; the margin of one absorbs the
        // conversion to a whole byte.
        EXPECT_NEAR(back[k * 4 + 0], k * 17 * 255 / 255.9, 1.0) << "texel " << k;
        EXPECT_NEAR(back[k * 4 + 2], (255 - k * 17) * 255 / 255.9, 1.0) << "texel " << k;
        EXPECT_EQ(back[k * 4 + 3], 254) << "texel " << k;
    }
    surface.Release();
}

TEST_F(GlTest, ATwoByTwoDxt1ImageUploads) {
    IWin32Surface surface;
    SurfaceDesc desc = Desc(kPixelFormatDxt1A, 2, 2);
    ASSERT_TRUE(surface.Create(&desc));
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // One block: colour 0 pure red (5-6-5), colour 1 blue, every index 0.
    LockAndWrite(surface, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> back = DrawTexture(surface);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(back[k * 4 + 0], 255);
        EXPECT_EQ(back[k * 4 + 2], 0);
    }
    surface.Release();
}

TEST_F(GlTest, TheReleaseFlagDecidesWhetherThePixelBufferOutlivesACycle) {
    for (const uint8_t release : {1, 0}) {
        IWin32Surface surface;
        SurfaceDesc desc = Desc(kPixelFormatRgba8, 4, 4);
        ASSERT_TRUE(surface.Create(&desc));
        surface.SetReleasePixelBuffer(release);
        ASSERT_NE(surface.Lock(kLockWriteOnly), nullptr);
        const GLuint first = surface.GetPixelBufferName();
        // glIsBuffer is true once a generated name has been bound, so this shows a real buffer
        // object and not just a reserved name.
        EXPECT_TRUE(glIsBuffer(first));
        surface.Unlock();
        EXPECT_EQ(glIsBuffer(first) == GL_TRUE, release == 0);
        EXPECT_EQ(surface.GetPixelBufferName(), release ? 0u : first);

        ASSERT_NE(surface.Lock(kLockReadWrite), nullptr);
        // With the release flag set nothing is said about the new name, because GL may hand out a
        // deleted name again.
        if (!release) {
            EXPECT_EQ(surface.GetPixelBufferName(), first);
        }
        surface.Unlock();
        surface.Release();
        // Release has to delete the buffer that was kept through the unlocks.
        EXPECT_FALSE(glIsBuffer(first));
    }
}

TEST_F(GlTest, AMultisampledSurfaceIsARenderbufferThatCannotBeLocked) {
    IWin32Surface surface;
    SurfaceDesc desc = Desc(kPixelFormatRgba8, 64, 32);
    desc.sampleCode = kSampleFour;
    desc.renderbuffer = 1;
    ASSERT_TRUE(surface.Create(&desc));
    ASSERT_TRUE(glIsRenderbuffer(surface.GetImageName()));
    GLint samples = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, surface.GetImageName());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // GL may allocate more samples than were asked for, so the exact 4 relies on the driver
    // offering that count.
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(surface.Lock(kLockWriteOnly), nullptr);
    EXPECT_EQ(surface.LockPalette(), nullptr);
    surface.Release();
    EXPECT_EQ(surface.GetImageName(), 0u);
}

TEST_F(GlTest, SurfacesAttachByTheirKind) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    // This kind succeeds in Create without making an image, so callers cannot take a true result
    // to mean there is something to lock or attach.
    IWin32Surface bare;
    SurfaceDesc bareDesc = Desc(kPixelFormatRgba8, 32, 32, kSurfaceColorNoStorage);
    ASSERT_TRUE(bare.Create(&bareDesc));
    EXPECT_EQ(bare.GetImageName(), 0u);
    EXPECT_EQ(bare.Lock(kLockWriteOnly), nullptr);
    EXPECT_FALSE(bare.AttachToFramebuffer());
    GLint type = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // GL reports GL_NONE as the object type when the attachment point is empty, so the refused
    // attach left the framebuffer alone.
    EXPECT_EQ(type, GL_NONE);

    IWin32Surface color, depth;
    SurfaceDesc colorDesc = Desc(kPixelFormatRgba8, 32, 32);
    SurfaceDesc depthDesc = Desc(kPixelFormatDepth24Stencil8, 32, 32, kSurfaceDepth);
    ASSERT_TRUE(color.Create(&colorDesc));
    ASSERT_TRUE(depth.Create(&depthDesc));
    // Attaching works on the framebuffer currently bound, so the binding made at the top must
    // still be in place.
    EXPECT_TRUE(color.AttachToFramebuffer());
    EXPECT_TRUE(depth.AttachToFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The variable is reused: this query returns the attached object's name, not its type.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &type);
    EXPECT_EQ(static_cast<GLuint>(type), depth.GetImageName());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The framebuffer goes before the surfaces, so it does not outlive the images attached to it.
    glDeleteFramebuffers(1, &framebuffer);
    color.Release();
    depth.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

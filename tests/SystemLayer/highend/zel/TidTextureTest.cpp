/*
 * Builds TID files in memory, turns them into textures in the GL test environment and compares the
 * pixels read back with the source picture. Most tests go through Back, which returns one picture
 * per texture layer; others call CreateTidTexture themselves to look at the surface, the result
 * code or the texture list, and destroy the textures they get. Lossless formats must match
 * exactly, lossy ones within a mean and a maximum channel difference, and PVRTC also byte for byte
 * against the decoder. Swizzled and ARGB files must give the same picture as plain ones.
 */
#include "SystemLayer/highend/zel/TidTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "platform/pvrtc/PvrtcDecoder.h"
#include "support/GlTestEnvironment.h"
#include "tid/TidReadBack.h"
#include "tid/TidWriter.h"

namespace {

using velmora::test::GlTest;

// Takes the picture by value and moves it into the image. Indices and palette stay as tid::Image
// sets them; tests that need exact ones fill them in afterwards.
tid::Image MakeImage(tid::Format format, tid::Picture picture, const char* name = "img") {
    tid::Image image;
    image.name = name;
    image.format = format;
    image.picture = std::move(picture);
    return image;
}

tid::Options With(bool argb, bool swizzle) {
    tid::Options options;
    options.argb = argb;
    options.swizzle = swizzle;
    return options;
}

std::vector<tid::Picture> Back(const std::vector<uint8_t>& data) {
    std::vector<tid::Picture> layers;
    EXPECT_TRUE(tid::ReadBack(data, &layers));
    // EXPECT_TRUE does not stop the test, so a failed read still returns one default picture and
    // callers can take layer 0.
    if (layers.empty()) layers.resize(1);
    return layers;
}

// The largest channel difference between two pictures of one size.
int MaxDifference(const tid::Picture& a, const tid::Picture& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // 256 is one more than two 8-bit channels can differ, so pictures of unequal size exceed every
    // limit below 256.
    if (a.rgba.size() != b.rgba.size()) return 256;
    int worst = 0;
    for (size_t k = 0; k < a.rgba.size(); ++k) worst = std::max(worst, std::abs(a.rgba[k] - b.rgba[k]));
    return worst;
}

// The mean channel difference; the colour of texels that b leaves fully transparent
// does not count (DXT1 keeps none).
double MeanDifference(const tid::Picture& a, const tid::Picture& b) {
    if (a.rgba.size() != b.rgba.size()) return 256;
    double sum = 0;
    for (size_t k = 0; k < a.rgba.size(); ++k) {
        // k | 3 is the index of the alpha byte of the same texel: for k = 5 it is 7. Alpha bytes
        // themselves are always compared, and skipped bytes still count in the divisor, so they
        // pull the mean down as if they matched.
        if (k % 4 != 3 && b.rgba[k | 3] == 0) continue;
        sum += std::abs(a.rgba[k] - b.rgba[k]);
    }
    return sum / static_cast<double>(a.rgba.size());
}

// A smooth picture with a translucent corner: what the lossy formats handle well.
tid::Picture Smooth(uint32_t w, uint32_t h) {
    tid::Picture p;
    p.width = w;
    p.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Red grows with x and green with y, in steps of about 255 / w and 255 / h, while blue
            // is constant. Alpha is 0 where x + y < 4, which is the ten texels at the top left,
            // and 255 elsewhere.
            p.rgba.insert(p.rgba.end(), {static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                                         static_cast<uint8_t>(200), static_cast<uint8_t>(x + y < 4 ? 0 : 255)});
        }
    return p;
}

// Walks the global texture list, so a count taken before and after a call shows whether the call
// left a texture behind.
size_t TextureCount() {
    size_t count = 0;
    CTexture::List().ForEach([&](CTexture*) { ++count; });
    return count;
}

// Asks the file for the place of its pixels, so that tests can patch them without assuming how
// long the header, descriptors and palette are.
uint32_t DataOffset(const std::vector<uint8_t>& data, uint32_t image = 0) {
    return TidGetImageDataOffset(TidImage{data.data(), data.size()}, image);
}

TEST_F(GlTest, ThirtyTwoBitImagesComeBackExactlyInRgbaOrder) {
    const tid::Picture picture = tid::Pattern(16, 8);
    for (const bool argb : {false, true}) {
        for (const bool swizzle : {false, true}) {
            const std::vector<uint8_t> data = tid::Build({MakeImage(tid::Format::Rgba32, picture)}, With(argb, swizzle));
            const std::vector<tid::Picture> layers = Back(data);
            ASSERT_EQ(layers.size(), 1u);
            // Exact equality in all four combinations: the channel order and the swizzle are
            // properties of the file and must not be visible in the texture.
            EXPECT_EQ(layers[0].rgba, picture.rgba) << "argb " << argb << " swizzle " << swizzle;
        }
    }
    // In the file, an ARGB texel holds a, r, g, b.
    const std::vector<uint8_t> argb = tid::Build({MakeImage(tid::Format::Rgba32, picture)}, With(true, false));
    const uint8_t* first = &argb[DataOffset(argb)];
    EXPECT_EQ(first[0], picture.rgba[3]);
    EXPECT_EQ(first[1], picture.rgba[0]);

    // The same picture from a big-endian file must come back unchanged as well.
    tid::Options bigEndian;
    bigEndian.bigEndian = true;
    EXPECT_EQ(Back(tid::Build({MakeImage(tid::Format::Rgba32, picture)}, bigEndian))[0].rgba, picture.rgba);
}

// A 32-bit image stored as the layer keeps it goes in from the file image with no lock
// (and no pixel buffer, a third copy of the pixels); ARGB and swizzled ones are filled
// through the lock, as they must be rearranged.
TEST_F(GlTest, ThirtyTwoBitImagesStoredAsTheLayerIsAreWrittenWithoutALock) {
    const tid::Picture picture = tid::Pattern(16, 8);
    for (const bool argb : {false, true}) {
        for (const bool swizzle : {false, true}) {
            const std::vector<uint8_t> data = tid::Build({MakeImage(tid::Format::Rgba32, picture)}, With(argb, swizzle));
            CTexture* texture = nullptr;
            ASSERT_EQ(CreateTidTexture("img", data.data(), data.size(), &texture), 1);
            CSurface* surface = texture->GetLayerSurface(0);
            ASSERT_NE(surface, nullptr);
            // Read once the texture is complete: a locked size of 0 is expected for just one of
            // the four combinations, the one that is neither ARGB nor swizzled.
            EXPECT_EQ(surface->GetLockedSize() == 0, !argb && !swizzle) << "argb " << argb << " swizzle " << swizzle;
            // CreateTidTexture hands the texture to the caller, so each round has to destroy its
            // own.
            CTexture::Destroy(&texture);
        }
    }
}

TEST_F(GlTest, SwizzledElementsComeFromTheirMortonIndex) {
    // 8x8 indices, all 0 but swizzled positions 1 and 2.
    tid::Image image = MakeImage(tid::Format::Index8, tid::Pattern(8, 8));
    image.indices.assign(64, 0);
    image.palette.assign(256 * 4, 0);
    for (int j = 0; j < 256; ++j) {
        // Red equals the palette index, so the red channel read back tells which index a texel
        // received. Alpha 255 keeps the entries opaque.
        image.palette[4 * j] = static_cast<uint8_t>(j);
        image.palette[4 * j + 1] = static_cast<uint8_t>(255 - j);
        image.palette[4 * j + 3] = 255;
    }
    std::vector<uint8_t> data = tid::Build({image}, With(false, true));
    // The bytes are changed in the finished file, so the result depends on the reader alone and
    // not on how the writer swizzles. Position 2 must appear at (1, 0) and position 1 at (0, 1).
    data[DataOffset(data) + 2] = 100;
    data[DataOffset(data) + 1] = 50;
    const tid::Picture back = Back(data)[0];
    auto red = [&](uint32_t x, uint32_t y) { return back.rgba[(y * 8 + x) * 4]; };
    EXPECT_NEAR(red(1, 0), 100, 1);
    EXPECT_NEAR(red(0, 1), 50, 1);
    EXPECT_EQ(red(1, 1), 0);

    // 16x8: x bit 3 lands at index bit 6.
    const tid::Picture pattern = tid::Pattern(16, 8);
    std::vector<uint8_t> wide = tid::Build({MakeImage(tid::Format::Rgba32, pattern)}, With(false, true));
    const uint8_t marker[4] = {1, 2, 3, 4};
    // Element 64 of the swizzled data, four bytes each. It must come out at x = 8 in row 0, byte
    // 32 of the picture, while element 0 stays where it was.
    std::memcpy(&wide[DataOffset(wide) + 64 * 4], marker, 4);
    const tid::Picture wideBack = Back(wide)[0];
    EXPECT_EQ(std::memcmp(&wideBack.rgba[8 * 4], marker, 4), 0);
    EXPECT_EQ(std::memcmp(&wideBack.rgba[0], &pattern.rgba[0], 4), 0);
}

struct FormatCase {
    tid::Format format;
    uint32_t w, h;
    // The limit for the average over all channel bytes; this is what judges a format whose single
    // texels may be far off.
    double meanLimit;
    // The limit for the worst single channel. 256 can never be exceeded, so it switches this limit
    // off and leaves the mean to decide.
    int maxLimit;
};

// Each case plain and (for power-of-two sizes) swizzled, in ARGB order then.
void ExpectWithinQuantisation(const FormatCase& c) {
    const tid::Picture picture = Smooth(c.w, c.h);
    for (const bool swizzle : {false, true}) {
        // w & (w - 1) is 0 only for a power of two: 16 & 15 is 0, but 6 & 5 is 4, so the 6x10 case
        // runs unswizzled only. The height is not looked at, so a new case with a power-of-two
        // width needs such a height too.
        if (swizzle && (c.w & (c.w - 1)) != 0) continue;
        const std::vector<uint8_t> data = tid::Build({MakeImage(c.format, picture)}, With(swizzle, swizzle));
        std::vector<tid::Picture> layers;
        // ASSERT leaves only this helper when the read fails, before layers[0] is touched; the
        // caller goes on with its next case.
        ASSERT_TRUE(tid::ReadBack(data, &layers)) << tid::FormatName(c.format) << " swizzle " << swizzle;
        EXPECT_LE(MeanDifference(layers[0], picture), c.meanLimit) << tid::FormatName(c.format);
        EXPECT_LE(MaxDifference(layers[0], picture), c.maxLimit) << tid::FormatName(c.format);
    }
}

TEST_F(GlTest, UncompressedFormatsComeBackWithinTheirQuantisation) {
    for (const FormatCase& c : {FormatCase{tid::Format::Rgba16, 16, 16, 4, 8}, FormatCase{tid::Format::Index8, 16, 16, 4, 40}}) {
        ExpectWithinQuantisation(c);
    }
}

TEST_F(GlTest, DxtFormatsComeBackWithinTheirQuantisation) {
    // The DXT1 cases use 256 as the maximum because MaxDifference, unlike the mean, also counts
    // the colour of transparent texels. The 6x10 and 5x5 cases have sides that are no multiple of
    // 4, so their last blocks are only partly used.
    const FormatCase cases[] = {
        {tid::Format::Dxt1, 16, 16, 8, 256}, {tid::Format::Dxt3, 16, 16, 6, 64}, {tid::Format::Dxt5, 16, 16, 6, 64},
        {tid::Format::Dxt5, 6, 10, 10, 256}, {tid::Format::Dxt1, 5, 5, 10, 256},
    };
    for (const FormatCase& c : cases) ExpectWithinQuantisation(c);
}

TEST_F(GlTest, PvrtcFormatsComeBackWithinTheirQuantisation) {
    // The two-bit formats are allowed a mean of 12 where the four-bit ones get 8, as they have
    // half the data for each texel.
    const FormatCase cases[] = {
        {tid::Format::Pvrtc14, 32, 32, 8, 256}, {tid::Format::Pvrtc24, 32, 32, 8, 256},
        {tid::Format::Pvrtc12, 32, 32, 12, 256}, {tid::Format::Pvrtc22, 32, 32, 12, 256},
    };
    for (const FormatCase& c : cases) ExpectWithinQuantisation(c);
}

TEST_F(GlTest, PvrtcLayersHoldWhatTheDecoderMakes) {
    const tid::Picture picture = Smooth(32, 16);
    const tid::Format formats[] = {tid::Format::Pvrtc14, tid::Format::Pvrtc12, tid::Format::Pvrtc24,
                                   tid::Format::Pvrtc22};
    for (const tid::Format format : formats) {
        const bool twoBits = format == tid::Format::Pvrtc12 || format == tid::Format::Pvrtc22;
        const bool second = format == tid::Format::Pvrtc24 || format == tid::Format::Pvrtc22;
        // The blocks are encoded from the same picture that the file is built from, then decoded
        // directly. The layer must hold exactly these bytes, which is stricter than the tolerances
        // above and would reveal a changed block order.
        const std::vector<uint8_t> blocks = tid::EncodePvrtc(picture, twoBits, second);
        std::vector<uint8_t> expected(32 * 16 * 4);
        ASSERT_TRUE(PvrtcDecode(blocks.data(), blocks.size(), 32, 16, twoBits, second, expected.data(),
                                expected.size()));
        // The swizzle flag must make no difference here: both rounds are compared with the same
        // expected pixels.
        for (const bool swizzle : {false, true}) {
            const std::vector<tid::Picture> layers =
                Back(tid::Build({MakeImage(format, picture)}, With(false, swizzle)));
            ASSERT_EQ(layers.size(), 1u);
            EXPECT_EQ(layers[0].rgba, expected) << tid::FormatName(format) << " swizzle " << swizzle;
        }
    }
}

TEST_F(GlTest, PalettedFourBitImagesAndSeveralImages) {
    // Sixteen colours fit the palette exactly (the palette path reads opaque as 254).
    tid::Picture picture = tid::Pattern(8, 8);
    // Red takes the sixteen values 0, 16, up to 240, and blue is 255 only where k % 16 is 3, so a
    // mix-up of red and blue would show.
    for (size_t k = 0; k < 64; ++k) {
        picture.rgba[4 * k] = static_cast<uint8_t>((k % 16) * 16);
        picture.rgba[4 * k + 1] = 10;
        picture.rgba[4 * k + 2] = static_cast<uint8_t>(k % 16 == 3 ? 255 : 0);
    }
    for (const bool swizzle : {false, true}) {
        const std::vector<tid::Picture> layers =
            Back(tid::Build({MakeImage(tid::Format::Index4, picture)}, With(swizzle, swizzle)));
        // The allowance of 1 covers opaque alpha, which comes back as 254 instead of 255.
        EXPECT_LE(MaxDifference(layers[0], picture), 1) << "swizzle " << swizzle;
    }
    // Two images (one of them paletted, so the TID is extended): two layers, each its own.
    const tid::Picture other = tid::Pattern(4, 8);
    const std::vector<uint8_t> two =
        tid::Build({MakeImage(tid::Format::Index4, picture, "a"), MakeImage(tid::Format::Index4, picture, "b")}, {});
    EXPECT_TRUE(TidIsExtended(TidImage{two.data(), two.size()}));
    EXPECT_EQ(Back(two).size(), 2u);
    // The two pictures differ in size, 4x8 and 8x8, so swapped layers or a size shared between
    // them would fail the comparison.
    const std::vector<tid::Picture> mixed =
        Back(tid::Build({MakeImage(tid::Format::Rgba32, other), MakeImage(tid::Format::Rgba32, picture)}, {}));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].rgba, other.rgba);
    EXPECT_EQ(mixed[1].rgba, picture.rgba);
}

TEST_F(GlTest, RefusedImagesLeaveNoTexture) {
    // Taken before the first refused call and compared after the last, so a texture left behind by
    // any of them shows up.
    const size_t before = TextureCount();
    CTexture* texture = nullptr;
    const std::vector<uint8_t> rgb24 = tid::Build({MakeImage(tid::Format::Rgba24, tid::Pattern(4, 4))}, {});
    EXPECT_EQ(CreateTidTexture("rgb24", rgb24.data(), rgb24.size(), &texture), 0);
    std::vector<uint8_t> good = tid::Build({MakeImage(tid::Format::Rgba32, tid::Pattern(4, 4))}, {});
    // One byte less than the file needs; the bytes are all there, only the size passed in is
    // short.
    EXPECT_EQ(CreateTidTexture("short", good.data(), good.size() - 1, &texture), 0);
    EXPECT_EQ(CreateTidTexture(nullptr, good.data(), good.size(), &texture), 0);
    EXPECT_EQ(CreateTidTexture("none", good.data(), good.size(), nullptr), 0);
    // A count of 0x10000 is 0 in 16 bits.
    good[14] = 1;
    EXPECT_EQ(CreateTidTexture("count", good.data(), good.size(), &texture), 0);
    // A layer that cannot be filled once the texture exists: a swizzled 5x3 image reads
    // over its 8x4 area, which its 15 bytes do not hold. The texture is released.
    tid::Image odd = MakeImage(tid::Format::Index8, tid::Pattern(5, 3));
    // Built without swizzling and flagged by hand afterwards, so the file keeps just the 5 x 3 =
    // 15 index bytes.
    std::vector<uint8_t> swizzled = tid::Build({odd}, {});
    swizzled[3] |= kTidFlagSwizzled;
    // Confirms that the pixels are the last 15 bytes of the file, so nothing behind them could
    // fill the 8 x 4 = 32 elements a swizzled read needs.
    ASSERT_EQ(swizzled.size(), DataOffset(swizzled) + 15u);
    EXPECT_EQ(CreateTidTexture("odd", swizzled.data(), swizzled.size(), &texture), 0);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(TextureCount(), before);

    // A lambda called on the spot, so that the option can be set while the file itself stays
    // const.
    const std::vector<uint8_t> linear = [] {
        tid::Options options;
        options.linear = true;
        return tid::Build({MakeImage(tid::Format::Rgba32, tid::Pattern(4, 4))}, options);
    }();
    ASSERT_EQ(CreateTidTexture("linear", linear.data(), linear.size(), &texture), 1);
    ASSERT_NE(texture, nullptr);
    // The name comes from the argument of the call; the image inside the file is called "img".
    EXPECT_STREQ(texture->GetName(), "linear");
    EXPECT_EQ(texture->GetLayerCount(), 1u);
    CTexture::Destroy(&texture);
}

}  // namespace

/*
 * Tests the TID accessors, TidCheck and the deswizzle helpers on images held in memory. The header
 * and pixel-class tests lay the bytes out by hand, so that they can set odd counts, flags and byte
 * orders; the others let tid::Build make a whole image, and some then patch single words in it.
 * Views borrow the test's vector, so a patch made afterwards shows through a view that already
 * exists. The damage test first has TidCheck accept the unpatched image, so that a later refusal
 * can only come from the patch.
 */
#include "SystemLayer/highend/zel/TidFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SystemLayer/highend/zel/TidSwizzle.h"
#include "tid/TidWriter.h"

namespace {

// The largest side that TidCheck is told to accept here; the damage table uses twice this value,
// 32768, as a width that must be refused.
constexpr uint32_t kMax = 16384;

// The result points into data and owns nothing, so the vector must outlive it and must not be
// resized while the view is in use.
TidImage View(const std::vector<uint8_t>& data) {
    return TidImage{data.data(), data.size()};
}

tid::Image Solid(tid::Format format, uint32_t w, uint32_t h, uint32_t mipmaps = 1) {
    tid::Image image;
    image.name = "img";
    image.format = format;
    image.picture = tid::Pattern(w, h);
    image.mipmaps = mipmaps;
    return image;
}

// A plain header of one 64-byte descriptor, fields little-endian unless big.
std::vector<uint8_t> Plain(uint8_t flags, uint32_t count, bool big = false) {
    // A count of 0 still gets room for one descriptor, because the reader treats it as one image.
    // The 64 zero bytes at the end leave room for words behind the descriptor: with a count of 1
    // it ends at byte 80 of 144.
    std::vector<uint8_t> data(16 + 64 * std::max<uint32_t>(count, 1) + 64, 0);
    std::memcpy(data.data(), "TID", 3);
    data[3] = flags;
    // The count fills bytes 12 to 15. For big the shifts run 24, 16, 8, 0, so a count of 2 ends up
    // as 2 in byte 15; otherwise the 2 is in byte 12.
    for (int k = 0; k < 4; ++k) data[12 + k] = static_cast<uint8_t>(count >> (big ? 24 - 8 * k : 8 * k));
    return data;
}

TEST(TidFile, MagicCountsAndMipmapsReadAsStored) {
    std::vector<uint8_t> data = Plain(0, 1);
    EXPECT_TRUE(TidIsValid(View(data)));
    data[2] = 'E';
    EXPECT_FALSE(TidIsValid(View(data)));
    // Two bytes cannot hold the three-character magic, so the size has to be looked at before the
    // characters.
    EXPECT_FALSE(TidIsValid(TidImage{data.data(), 2}));

    const std::vector<uint8_t> big = Plain(kTidFlagBigEndian, 2, true);
    ASSERT_EQ(big[12], 0);
    ASSERT_EQ(big[15], 2);
    EXPECT_EQ(TidGetImageCount(View(big)), 2u);

    // A stored count of 0 reads as one image with one level. Index 0 therefore has a descriptor,
    // and index 1 is already out of range although bytes follow it.
    const std::vector<uint8_t> zero = Plain(0, 0);
    EXPECT_EQ(TidGetImageCount(View(zero)), 1u);
    EXPECT_EQ(TidGetMipCount(View(zero)), 1u);
    EXPECT_NE(TidGetImageDesc(View(zero), 0), nullptr);
    EXPECT_EQ(TidGetImageDesc(View(zero), 1), nullptr);
}

TEST(TidFile, PlainTidClassFollowsTheArgbFlagAlone) {
    for (const uint8_t flags : {uint8_t{0}, uint8_t{kTidFlagArgb}}) {
        std::vector<uint8_t> data = Plain(flags, 1);
        // Pixel-format words where an extended descriptor would hold them: not read.
        data[16 + 64] = 0x04;
        std::memcpy(&data[16 + 68], "DXT1", 4);
        EXPECT_EQ(TidGetPixelFormat(View(data)), flags ? kTidClassArgb : kTidClassRgba);
        EXPECT_EQ(TidGetPixelFormatFlags(View(data)), 0u);
        EXPECT_EQ(TidGetFourCC(View(data)), 0u);
    }
}

TEST(TidFile, ExtendedClassesComeFromFlagsAndFourCC) {
    struct Case {
        uint32_t flags;
        const char* fourcc;
        int32_t pixelClass;
    };
    // A FourCC counts only under its own flag: "PV14" is a PVRTC class with 0x8 but unknown with
    // 0x4. The rows with an empty FourCC are classed by the flags alone, and 0x100 falls through
    // to RGBA.
    const Case cases[] = {
        {0x4, "DXT1", kTidClassDxt1},  {0x4, "DXT2", kTidClassDxt2}, {0x4, "DXT5", kTidClassDxt5},
        {0x8, "PV14", kTidClassPvrtc14}, {0x8, "PV22", kTidClassPvrtc22}, {0x4, "PV14", kTidClassUnknownFourCC},
        {0x8, "ABCD", kTidClassUnknownFourCC}, {0x41, "", kTidClassRgb}, {0x20002, "", kTidClassLuminance},
        {0x2, "", kTidClassAlpha}, {0x100, "", kTidClassRgba},
    };
    for (const Case& c : cases) {
        for (const bool big : {false, true}) {
            // The descriptor table is put at byte 24 by the word at 20, so the pixel-format flags
            // land at 24 + 64 = 88 and the FourCC at 92.
            std::vector<uint8_t> data(24 + 96 + 64, 0);
            std::memcpy(data.data(), "TID", 3);
            data[3] = static_cast<uint8_t>(kTidFlagExtended | (big ? kTidFlagBigEndian : 0));
            auto put = [&](size_t at, uint32_t v) {
                for (int k = 0; k < 4; ++k) data[at + k] = static_cast<uint8_t>(v >> (big ? 24 - 8 * k : 8 * k));
            };
            put(12, 1);
            put(16, 1);
            put(20, 24);
            put(24 + 64, c.flags);
            // The FourCC is copied as characters in both byte orders, unlike the words around it.
            // An empty string copies nothing and leaves the four bytes zero.
            std::memcpy(&data[24 + 68], c.fourcc, std::strlen(c.fourcc));
            EXPECT_EQ(TidGetPixelFormat(View(data)), c.pixelClass) << c.fourcc << " " << c.flags << " big " << big;
            put(16, 0);  // an extension count below 1: nothing is read
            EXPECT_EQ(TidGetPixelFormat(View(data)), kTidClassRgba);
        }
    }
}

TEST(TidFile, LevelSizesAndAddresses) {
    // DXT sizes go by whole 4x4 blocks: 5x5 rounds up to 2x2 blocks, which makes 4 x 8 = 32 bytes
    // for DXT1 and 4 x 16 = 64 for DXT5. The bytes-per-texel argument of 0 plays no part in that.
    EXPECT_EQ(TidCalcImageSize(5, 5, 0, kTidClassDxt1), 32);
    EXPECT_EQ(TidCalcImageSize(5, 5, 0, kTidClassDxt5), 64);
    EXPECT_EQ(TidCalcImageSize(3, 2, 4, kTidClassRgba), 24);
    EXPECT_EQ(TidCalcImageSize(8, 8, 4, kTidClassPvrtc14), -1);

    // Two levels, 8x4 and 4x2: the second starts 8 * 4 * 4 = 128 bytes after the first. Level 2
    // does not exist, so it has no data and a width of 0.
    const std::vector<uint8_t> data = tid::Build({Solid(tid::Format::Rgba32, 8, 4, 2)}, {});
    const TidImage image = View(data);
    ASSERT_TRUE(TidCheck(image, kMax));
    const uint8_t* level0 = TidGetImageData(image, 0, 0);
    ASSERT_NE(level0, nullptr);
    EXPECT_EQ(TidGetImageData(image, 0, 1), level0 + 8 * 4 * 4);
    EXPECT_EQ(TidGetImageData(image, 0, 2), nullptr);
    EXPECT_EQ(TidGetImageData(image, 0, 3), nullptr);
    EXPECT_EQ(TidGetImageMipWidth(image, 0, 1), 4u);
    EXPECT_EQ(TidGetImageMipWidth(image, 0, 2), 0u);

    uint8_t texel[4];
    // Coordinates are held against the size of the level, not of the image: (3, 1) is the last
    // texel of the 4x2 level, and x = 4 is outside it although level 0 is 8 wide.
    EXPECT_TRUE(TidReadTexel(image, 0, 1, 3, 1, texel));
    EXPECT_FALSE(TidReadTexel(image, 0, 1, 4, 0, texel));
}

// A header that claims 0xFFFFFFFF images puts descriptor 1 on the pixel bytes, where
// any side can stand: on an image no check has seen, the accessors keep to 64-bit
// arithmetic and give no data for a level whose size has no value.
TEST(TidFile, UncheckedImagesOfHugeSidesHaveNoData) {
    std::vector<uint8_t> data = tid::Build({Solid(tid::Format::Rgba32, 8, 8)}, {});
    const auto put32 = [&](size_t at, uint32_t value) { std::memcpy(data.data() + at, &value, 4); };
    put32(kTidOffsetImageCount, 0xFFFFFFFFu);
    const TidImage image = View(data);
    const uint8_t* second = TidGetImageDesc(image, 1);
    ASSERT_NE(second, nullptr);
    const auto desc = static_cast<size_t>(second - data.data());
    // Makes sure that descriptor 1 really lies on the pixels of image 0, so that the writes below
    // change pixel bytes and not the first descriptor.
    ASSERT_GE(desc, TidGetImageDataOffset(image, 0));
    put32(desc + kTidDescWidth, 4169041701u);
    put32(desc + kTidDescHeight, 4152985418u);
    put32(desc + kTidDescBitCount, 32);
    // The mipmap count is a 16-bit word, low byte first; both bytes are written because pixel
    // values stood here before.
    data[desc + kTidDescMipCount] = 3;
    data[desc + kTidDescMipCount + 1] = 0;
    put32(desc + kTidDescDataOffset, 16);
    EXPECT_FALSE(TidCheck(image, kMax));
    // The sides multiply to about 1.7e19 texels, and four bytes each makes about 6.9e19, more than
    // 64 bits can hold. A product that wrapped round could pass for a small level that fits the
    // file.
    for (uint32_t level = 0; level < 3; ++level) EXPECT_EQ(TidGetImageData(image, 1, level), nullptr) << level;
    uint8_t texel[4];
    // This is the last texel of the claimed size, so a check of the coordinates against the sides
    // lets it through and the refusal has to come from the level's size.
    EXPECT_FALSE(TidReadTexel(image, 1, 0, 4169041700u, 4152985417u, texel));
    EXPECT_EQ(TidLevelStoredSize(image, 1, 4169041701u, 4152985418u), 0u);
    EXPECT_EQ(TidCalcImageSize(0xFFFFFFFFu, 0xFFFFFFFFu, 4, kTidClassRgba), -1);
    // Each side rounds up to 2^30 blocks, so the level would take 2^60 x 16 = 2^64 bytes, which is
    // exactly 0 once wrapped to 64 bits.
    EXPECT_EQ(TidCalcImageSize(0xFFFFFFFFu, 0xFFFFFFFFu, 0, kTidClassDxt5), -1);
    // At one byte per texel this product still fits a signed 64-bit value, with little to spare;
    // two bytes per texel go past the maximum and give -1.
    EXPECT_EQ(TidCalcImageSize(0xFFFFFFFFu, 0x7FFFFFFFu, 1, kTidClassRgba), int64_t{9223372030412324865});
    EXPECT_EQ(TidCalcImageSize(0xFFFFFFFFu, 0x7FFFFFFFu, 2, kTidClassRgba), -1);
}

TEST(TidFile, TexelsAndPalettesFollowTheChannelOrder) {
    tid::Image image = Solid(tid::Format::Rgba32, 2, 2);
    image.picture.rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const bool argb : {false, true}) {
        tid::Options options;
        options.argb = argb;
        const std::vector<uint8_t> data = tid::Build({image}, options);
        uint8_t texel[4];
        // Texel (1, 1) of a 2x2 image is the fourth, so its channels are bytes 12 to 15 of the
        // picture: 13, 14, 15, 16. The reader must return them as r, g, b, a for either stored
        // order.
        ASSERT_TRUE(TidReadTexel(View(data), 0, 0, 1, 1, texel));
        EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), (std::vector<uint8_t>{13, 14, 15, 16})) << argb;
    }
    tid::Image paletted = Solid(tid::Format::Index4, 4, 4);
    paletted.indices.assign(16, 1);
    // 64 bytes are 16 entries of four channels. Entry 1 starts at byte 4, and entry 16 is the
    // first one past the end.
    paletted.palette.assign(64, 0);
    const uint8_t second[4] = {10, 20, 30, 40};
    std::memcpy(&paletted.palette[4], second, 4);
    for (const bool argb : {false, true}) {
        tid::Options options;
        options.argb = argb;
        const std::vector<uint8_t> data = tid::Build({paletted}, options);
        uint8_t r, g, b, a;
        ASSERT_TRUE(TidGetPaletteEntry(View(data), 0, 1, &r, &g, &b, &a));
        EXPECT_EQ(std::vector<uint8_t>({r, g, b, a}), std::vector<uint8_t>(second, second + 4));
        EXPECT_FALSE(TidGetPaletteEntry(View(data), 0, 16, &r, &g, &b, &a));
    }
}

TEST(TidFile, CheckRefusesDamagedImages) {
    const std::vector<uint8_t> good = tid::Build({Solid(tid::Format::Dxt1, 16, 16, 3)}, {});
    ASSERT_TRUE(TidCheck(View(good), kMax));
    const size_t desc = 32;  // the extended table of a TID without a palette
    auto put = [](std::vector<uint8_t>& data, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) data[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        bool u16;
    };
    // Each row spoils one field of a fresh copy. Six mipmaps are one too many for 16x16, whose
    // chain 16, 8, 4, 2, 1 has five levels; a data offset of 40 falls inside the table that starts
    // at 32.
    const Damage damages[] = {
        {"count past the data", 12, 0x10000000, false},
        {"table past the data", 20, 0xFFFFFF00, false},
        {"table over the header", 20, 8, false},
        {"zero width", desc + 36, 0, false},
        {"width over the limit", desc + 36, kMax * 2, false},
        {"too many mipmaps", desc + 50, 6, true},
        {"data offset past the end", desc + 60, 0xFFFFFFF0, false},
        {"data over the descriptors", desc + 60, 40, false},
        {"data size below the format's", desc + 56, 8, false},
        {"huge height", desc + 40, 0xFFFFFFFF, false},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> data = good;
        // The mipmap count is only two bytes wide; writing four would also change the bytes after
        // it and blur what caused the refusal.
        if (d.u16) {
            data[d.at] = static_cast<uint8_t>(d.value);
            data[d.at + 1] = static_cast<uint8_t>(d.value >> 8);
        } else {
            put(data, d.at, d.value);
        }
        EXPECT_FALSE(TidCheck(View(data), kMax)) << d.what;
    }
    // The cuts leave the magic alone, a header that ends before the table offset at byte 20, a
    // file of 100 bytes, and a file that lacks just its last byte.
    for (size_t cut : {size_t{3}, size_t{20}, size_t{100}, good.size() - 1}) {
        const std::vector<uint8_t> data(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_FALSE(TidCheck(View(data), kMax)) << "cut to " << cut;
        TidImage view = View(data);
        uint8_t texel[4];
        // The results are dropped on purpose: these calls only have to run on an image that
        // TidCheck has refused.
        TidReadTexel(view, 0, 0, 0, 0, texel);
        TidGetImageData(view, 0, 2);
    }
    // Two images over one data range.
    std::vector<uint8_t> two = tid::Build({Solid(tid::Format::Rgba32, 4, 4), Solid(tid::Format::Rgba32, 4, 4)}, {});
    ASSERT_TRUE(TidCheck(View(two), kMax));
    const uint32_t first = TidGetImageDataOffset(View(two), 0);
    // Image 1's descriptor starts at 16 + 64 and keeps its data offset at + 60. Moving it to first
    // + 4 puts it inside the 64 bytes of image 0.
    put(two, 16 + 64 + 60, first + 4);
    EXPECT_FALSE(TidCheck(View(two), kMax));
}

TEST(TidSwizzle, MortonIndexAndTheDeswizzleWalk) {
    EXPECT_EQ(FloorLog2(0), -1);
    EXPECT_EQ(FloorLog2(1), 0);
    EXPECT_EQ(FloorLog2(0x80000000u), 31);
    // y supplies the lowest bit and x the next, so (1, 0) is 2 and (0, 1) is 1. Once the shorter
    // side runs out of bits, the longer one goes on alone: with 16x8, x = 8 follows three shared
    // pairs and lands on bit 6, which is 64.
    EXPECT_EQ(MortonIndex(1, 0, 8, 8), 2u);
    EXPECT_EQ(MortonIndex(0, 1, 8, 8), 1u);
    EXPECT_EQ(MortonIndex(8, 0, 16, 8), 64u);
    EXPECT_EQ(MortonIndex(0, 8, 8, 16), 64u);

    // Every element of a 16x8 area lands where MortonIndex says it came from.
    std::vector<uint16_t> source(16 * 8);
    // Each element holds its own index, so after the walk a destination element names the source
    // position it was read from.
    for (uint32_t k = 0; k < source.size(); ++k) source[k] = static_cast<uint16_t>(k);
    std::vector<uint16_t> rows(16 * 8);
    ASSERT_TRUE(DeswizzleTexture(rows.data(), rows.size() * 2, source.data(), source.size() * 2, 16, 8, 16));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(rows[y * 16 + x], MortonIndex(x, y, 16, 8)) << x << "," << y;

    // A 5x3 image reads over its 8x4 power-of-two area: a source that holds less fails.
    EXPECT_FALSE(DeswizzleTexture(rows.data(), rows.size() * 2, source.data(), 2 * 20, 5, 3, 16));
    EXPECT_TRUE(DeswizzleTexture(rows.data(), rows.size() * 2, source.data(), 2 * 32, 5, 3, 16));
    // The destination needs only the 5 x 3 = 15 elements of the image itself, not the power-of-two
    // area; 14 are one too few.
    EXPECT_FALSE(DeswizzleTexture(rows.data(), 2 * 14, source.data(), source.size() * 2, 5, 3, 16));
    // Both buffers are large enough for 4x4 here, so it is the element size of 24 bits that is
    // refused.
    EXPECT_FALSE(DeswizzleTexture(rows.data(), rows.size() * 2, source.data(), source.size() * 2, 4, 4, 24));

    const uint8_t nibbles[2] = {0x21, 0x43};  // elements 1, 2, 3, 4
    // Filled with ones, so that a nibble the walk left unwritten would show in the comparison.
    uint8_t out[2] = {0xFF, 0xFF};
    ASSERT_TRUE(DeswizzleTexture4(out, 2, nibbles, 2, 2, 2));
    EXPECT_EQ(out[0], 0x31);  // (0,0) = 1, (1,0) = index 2 = 3
    EXPECT_EQ(out[1], 0x42);
    // One source byte holds two of the four elements, so the call must fail.
    EXPECT_FALSE(DeswizzleTexture4(out, 2, nibbles, 1, 2, 2));
}

}  // namespace

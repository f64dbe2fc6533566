#include "platform/pvrtc/PvrtcDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/pvrtc/PVRTexture.h"
#include "tid/TidWriter.h"

namespace {

struct BlockWords {
    uint32_t modulation;
    uint32_t colours;
};

// Blocks given in row order, placed at their position in the format's order.
std::vector<uint8_t> Blocks(const std::vector<BlockWords>& rows, uint32_t columns, uint32_t rowCount) {
    std::vector<uint8_t> data(rows.size() * 8);
    for (uint32_t y = 0; y < rowCount; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            const BlockWords& b = rows[y * columns + x];
            uint8_t* p = &data[PvrtcBlockIndex(x, y, columns, rowCount) * 8];
            for (int k = 0; k < 4; ++k) {
                p[k] = static_cast<uint8_t>(b.modulation >> (8 * k));
                p[4 + k] = static_cast<uint8_t>(b.colours >> (8 * k));
            }
        }
    }
    return data;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, uint32_t w, uint32_t h, bool twoBits, bool second) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0xEE);
    EXPECT_TRUE(PvrtcDecode(data.data(), data.size(), w, h, twoBits, second, rgba.data(), rgba.size()));
    return rgba;
}

std::vector<uint8_t> At(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t x, uint32_t y) {
    const size_t k = (static_cast<size_t>(y) * w + x) * 4;
    return {rgba[k], rgba[k + 1], rgba[k + 2], rgba[k + 3]};
}

using Rgba = std::vector<uint8_t>;

constexpr uint32_t kOpaqueMagentaA = 0x8000 | 31 << 10 | 15 << 1;  // colour A (255, 0, 255)
constexpr uint32_t kOpaqueWhiteB = 0x80000000u | 31u << 26 | 31u << 21 | 31u << 16;
constexpr uint32_t kOpaqueBlackA = 0x8000;

TEST(Pvrtc, ConstantAndTranslucentBlocks) {
    const std::vector<uint8_t> constant = Blocks(std::vector<BlockWords>(4, {0, kOpaqueMagentaA}), 2, 2);
    const Rgba opaque = {255, 0, 255, 255};
    const std::vector<uint8_t> out = Decode(constant, 8, 8, false, false);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(At(out, 8, x, y), opaque) << x << "," << y;

    // Translucent A: alpha 7 of 3 bits (238), red 15 of 4, blue 7 of 3.
    const uint32_t translucent = 7 << 12 | 15 << 8 | 7 << 1;
    const std::vector<uint8_t> glass = Decode(Blocks(std::vector<BlockWords>(4, {0, translucent}), 2, 2), 8, 8,
                                              false, false);
    EXPECT_EQ(At(glass, 8, 5, 2), (Rgba{255, 0, 255, 238}));
    // PVRTC-II: bit 31 clear makes colour A translucent too, whatever bit 15 says.
    const std::vector<uint8_t> second = Decode(Blocks(std::vector<BlockWords>(4, {0, translucent}), 2, 2), 8, 8,
                                               false, true);
    EXPECT_EQ(At(second, 8, 5, 2), (Rgba{255, 0, 255, 238}));
}

TEST(Pvrtc, ModulationBlendsTheTwoColours) {
    // Texel k of every block takes modulation value k % 4: 0, 3/8, 5/8 and all of B.
    uint32_t modulation = 0;
    for (int k = 0; k < 16; ++k) modulation |= static_cast<uint32_t>(k % 4) << (2 * k);
    const std::vector<uint8_t> data =
        Blocks(std::vector<BlockWords>(4, {modulation, kOpaqueWhiteB | kOpaqueBlackA}), 2, 2);
    const std::vector<uint8_t> out = Decode(data, 8, 8, false, false);
    const uint8_t expected[4] = {0, 96, 159, 255};
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(At(out, 8, x, 1)[0], expected[x % 4]) << x;

    // Punch-through: value 2 blends half-way with alpha 0.
    const uint32_t punch = 2u << 2;  // texel (1, 0) of each block
    const std::vector<uint8_t> holes =
        Decode(Blocks(std::vector<BlockWords>(4, {punch, kOpaqueWhiteB | kOpaqueBlackA | 1}), 2, 2), 8, 8, false,
               false);
    EXPECT_EQ(At(holes, 8, 1, 0), (Rgba{128, 128, 128, 0}));
    EXPECT_EQ(At(holes, 8, 0, 0), (Rgba{0, 0, 0, 255}));

    // Two bits a texel, one-bit modulation: alternate texels take A and B.
    const std::vector<uint8_t> stripes =
        Decode(Blocks(std::vector<BlockWords>(4, {0xAAAAAAAAu, kOpaqueWhiteB | kOpaqueBlackA}), 2, 2), 16, 8, true,
               false);
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(At(stripes, 16, x, 3)[1], x % 2 ? 255 : 0) << x;
}

TEST(Pvrtc, InterpolatedTwoBitBlocksAverageTheirNeighbours) {
    // Stored texels all 3 (all of B) but the flag texels 0 and 10, which take their
    // high bit; every other texel averages its neighbours.
    // Bit 0 set and bit 20 clear: horizontal pairs; texel 0's high bit is 0.
    const uint32_t stored = ~(1u << 1 | 1u << 20);
    const std::vector<uint8_t> out =
        Decode(Blocks(std::vector<BlockWords>(4, {stored, kOpaqueWhiteB | kOpaqueBlackA | 1}), 2, 2), 16, 8, true,
               false);
    EXPECT_EQ(At(out, 16, 0, 0)[0], 0);    // texel 0 became 0
    EXPECT_EQ(At(out, 16, 2, 0)[0], 255);  // a stored 3
    EXPECT_EQ(At(out, 16, 1, 0)[0], 128);  // between 0 and 8: 4 eighths
    EXPECT_EQ(At(out, 16, 3, 0)[0], 255);  // between two stored 3s
}

TEST(Pvrtc, SecondVersionHardTransitionKeepsBlocksApart) {
    // 16x8 at 4 bits: 4x2 blocks; block (1, 0) is red, the others blue, all hard.
    const uint32_t red = 0x80000000u | 0x8000 | 31 << 10;
    const uint32_t blue = 0x80000000u | 0x8000 | 15 << 1;
    std::vector<BlockWords> rows(8, {0, blue});
    rows[1] = {0, red};
    const std::vector<uint8_t> out = Decode(Blocks(rows, 4, 2), 16, 8, false, true);
    EXPECT_EQ(At(out, 16, 3, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(out, 16, 4, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(out, 16, 7, 3), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(out, 16, 8, 3), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(out, 16, 4, 4), (Rgba{0, 0, 255, 255}));
    // Without the flag the colours blend across the block edge.
    for (BlockWords& b : rows) b.colours &= ~0x8000u;
    const std::vector<uint8_t> soft = Decode(Blocks(rows, 4, 2), 16, 8, false, true);
    EXPECT_NE(At(soft, 16, 4, 0), (Rgba{255, 0, 0, 255}));
}

TEST(Pvrtc, MinimumSizesAndTruncatedData) {
    struct Case {
        uint32_t w, h;
        bool twoBits;
        uint64_t size;
    };
    const Case cases[] = {{1, 1, false, 32}, {8, 8, false, 32}, {16, 16, false, 128}, {4, 32, false, 128},
                          {1, 1, true, 32},  {16, 8, true, 32}, {32, 32, true, 256}, {12, 12, false, 128}};
    for (const Case& c : cases) {
        EXPECT_EQ(PvrtcDataSize(c.w, c.h, c.twoBits), c.size) << c.w << "x" << c.h << " " << c.twoBits;
        std::vector<uint8_t> data(static_cast<size_t>(c.size) - 1, 0);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.w) * c.h * 4, 0xEE);
        EXPECT_FALSE(PvrtcDecode(data.data(), data.size(), c.w, c.h, c.twoBits, false, rgba.data(), rgba.size()));
        EXPECT_EQ(rgba[0], 0xEE);
        data.push_back(0);
        EXPECT_TRUE(PvrtcDecode(data.data(), data.size(), c.w, c.h, c.twoBits, false, rgba.data(), rgba.size()));
        EXPECT_FALSE(PvrtcDecode(data.data(), data.size(), c.w, c.h, c.twoBits, false, rgba.data(), rgba.size() - 1));
    }
}

TEST(Pvrtc, TranscoderTurnsEachKindIntoRgba) {
    // A smooth picture through our encoder and back stays close for every kind.
    tid::Picture picture;
    picture.width = picture.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            picture.rgba.insert(picture.rgba.end(), {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8),
                                                     static_cast<uint8_t>(128), 255});
        }
    const uint64_t kinds[] = {pvrtexture::ePVRTPF_PVRTCI_4bpp_RGBA, pvrtexture::ePVRTPF_PVRTCI_2bpp_RGBA,
                              pvrtexture::ePVRTPF_PVRTCII_4bpp, pvrtexture::ePVRTPF_PVRTCII_2bpp};
    for (const uint64_t kind : kinds) {
        const bool twoBits = kind == pvrtexture::ePVRTPF_PVRTCI_2bpp_RGBA || kind == pvrtexture::ePVRTPF_PVRTCII_2bpp;
        const bool second = kind >= pvrtexture::ePVRTPF_PVRTCII_2bpp;
        const std::vector<uint8_t> data = tid::EncodePvrtc(picture, twoBits, second);
        pvrtexture::CPVRTexture texture(pvrtexture::CPVRTextureHeader(kind, 32, 32), data.data(), data.size());
        ASSERT_TRUE(pvrtexture::Transcode(texture, pvrtexture::PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8),
                                          pvrtexture::ePVRTVarTypeUnsignedByteNorm, pvrtexture::ePVRTCSpacelRGB));
        ASSERT_EQ(texture.getDataSize(0, false, false), 32u * 32 * 4);
        const auto* rgba = static_cast<const uint8_t*>(texture.getDataPtr(0, 0, 0));
        ASSERT_NE(rgba, nullptr);
        long error = 0;
        for (size_t k = 0; k < picture.rgba.size(); ++k) error += std::abs(rgba[k] - picture.rgba[k]);
        EXPECT_LT(error / static_cast<long>(picture.rgba.size()), twoBits ? 14 : 8) << kind;

        pvrtexture::CPVRTexture shortTexture(pvrtexture::CPVRTextureHeader(kind, 32, 32), data.data(),
                                             data.size() - 1);
        EXPECT_EQ(shortTexture.getDataPtr(), nullptr);
        EXPECT_FALSE(pvrtexture::Transcode(shortTexture, pvrtexture::PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8),
                                           pvrtexture::ePVRTVarTypeUnsignedByteNorm, pvrtexture::ePVRTCSpacelRGB));
    }
}

}  // namespace

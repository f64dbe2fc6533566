// A running layout on the real device: nine-slice frames stretched to three sizes and a
// number display, their items cut from a texture of flat-coloured regions, drawn by one
// frame of the runtime into the offscreen target and read back against the picture the
// test paints from the same regions (within a small tolerance for the software
// rasteriser; the pixels on a region's edge are not compared). The picture is left as
// tilayout.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"
#include "support/GlTestEnvironment.h"
#include "support/PrimFrame.h"
#include "ti/TiWriter.h"

namespace {

// The texture: 64 x 64 texels in sixteen regions of 16 x 16, region r at column r mod 4
// and row r / 4, each one flat colour.
constexpr int kSheet = 64;
constexpr int kRegion = 16;
constexpr int kInset = 4;  // items take the middle 8 x 8 of their region
constexpr int kItemSize = kRegion - 2 * kInset;
const testprim::Rgb kColours[16] = {
    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {255, 255, 0}, {255, 0, 255}, {0, 255, 255},
    {255, 128, 0}, {128, 0, 255}, {0, 128, 64},   {128, 128, 128}, {255, 255, 255}, {64, 0, 0},
    {0, 64, 128},  {192, 64, 64}, {64, 192, 64},  {64, 64, 192},
};

CTexture* MakeSheet(GptTexture* texture) {
    CTexture* sheet = CTexture::CreateColor("sheet", nullptr, 1);
    if (sheet == nullptr) return nullptr;
    const uint8_t anything = 0;
    auto* pixels = sheet->CreateSurface(&anything, 6, kSheet, kSheet, 1)
                       ? static_cast<uint8_t*>(sheet->LockLayer(0, 1))
                       : nullptr;
    if (pixels == nullptr) {
        CTexture::Destroy(&sheet);
        return nullptr;
    }
    for (int y = 0; y < kSheet; ++y)
        for (int x = 0; x < kSheet; ++x) {
            const testprim::Rgb& c = kColours[(y / kRegion) * 4 + x / kRegion];
            uint8_t* p = pixels + (static_cast<size_t>(y) * kSheet + x) * 4;
            p[0] = static_cast<uint8_t>(c[0]);
            p[1] = static_cast<uint8_t>(c[1]);
            p[2] = static_cast<uint8_t>(c[2]);
            p[3] = 255;
        }
    sheet->UnlockLayer(0);
    *texture = GptTexture{};
    texture->descriptor.width = kSheet;
    texture->descriptor.height = kSheet;
    texture->descriptor.texture = sheet;
    texture->descriptor.created = 1;
    std::strcpy(texture->descriptor.name, "sheet");
    return sheet;
}

// The item of region r: its middle 8 x 8 texels.
ti::Item RegionItem(int r) {
    ti::Item item;
    item.texture = 0;
    const int32_t x = (r % 4) * kRegion + kInset, y = (r / 4) * kRegion + kInset;
    const int32_t texel[8] = {x, y, x + kItemSize, y, x + kItemSize, y + kItemSize, x, y + kItemSize};
    std::copy(texel, texel + 8, item.texel);
    return item;
}

// The expected picture: rectangles painted in draw order over black; the pixels on a
// rectangle's edge are marked as not compared.
struct Expected {
    std::vector<testprim::Rgb> pixels =
        std::vector<testprim::Rgb>(size_t{testprim::kFrameWidth} * testprim::kFrameHeight, testprim::Rgb{0, 0, 0});
    std::vector<uint8_t> skip = std::vector<uint8_t>(size_t{testprim::kFrameWidth} * testprim::kFrameHeight, 0);
    void Paint(float x0, float y0, float x1, float y1, int region) {
        for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1); ++x) {
                if (x < 0 || y < 0 || x >= testprim::kFrameWidth || y >= testprim::kFrameHeight) continue;
                const size_t at = static_cast<size_t>(y) * testprim::kFrameWidth + x;
                const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
                const bool inside = cx > x0 && cx < x1 && cy > y0 && cy < y1;
                const bool edge = cx > x0 - 1.5f && cx < x1 + 1.5f && cy > y0 - 1.5f && cy < y1 + 1.5f && !
                    (cx > x0 + 1.5f && cx < x1 - 1.5f && cy > y0 + 1.5f && cy < y1 - 1.5f);
                if (edge) skip[at] = 1;
                if (inside) pixels[at] = kColours[region];
            }
    }
    // A nine-slice frame at (x, y) of size w x h: corners of 8, shrunk when they overlap.
    void NineSlice(float x, float y, float w, float h) {
        auto cuts = [](float total, float* a, float* b, bool* middle) {
            if (2.0f * kItemSize > total) {
                *a = *b = total / 2.0f;
                *middle = false;
            } else {
                *a = kItemSize;
                *b = total - kItemSize;
                *middle = true;
            }
        };
        float x1, x2, y1, y2;
        bool midX, midY;
        cuts(w, &x1, &x2, &midX);
        cuts(h, &y1, &y2, &midY);
        Paint(x, y, x + x1, y + y1, 0);
        if (midX) Paint(x + x1, y, x + x2, y + y1, 1);
        Paint(x + x2, y, x + w, y + y1, 2);
        if (midY) Paint(x, y + y1, x + x1, y + y2, 3);
        if (midX && midY) Paint(x + x1, y + y1, x + x2, y + y2, 4);
        Paint(x, y + y2, x + x1, y + h, 5);
        if (midX) Paint(x + x1, y + y2, x + x2, y + h, 6);
        Paint(x + x2, y + y2, x + w, y + h, 7);
        Paint(x, y, x + x1, y + y1, 8);  // item 8 over the top-left corner
    }
};

TEST(TiLayoutGl, FramesAndANumberDisplayDrawTheirRegions) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    GptTexture texture;
    CTexture* sheet = MakeSheet(&texture);
    ASSERT_NE(sheet, nullptr);

    // Three frames of one set of nine items, and a number display of items 0..9 (digit c
    // from region c) with the sign from region 10, zero-padded to six digits.
    ti::File file;
    file.textures = {{"sheet.tid", ObjectIdFor(&texture, kObjectTexture)}};
    for (int r = 0; r < 11; ++r) file.items.push_back(RegionItem(r));
    const struct {
        float x, y, w, h;
    } frames[] = {{100, 100, 400, 240}, {600, 100, 60, 40}, {800, 100, 12, 10}};
    for (const auto& f : frames) {
        ti::Part frame;
        frame.type = 12;
        frame.itemCount = 9;
        frame.x = f.x;
        frame.y = f.y;
        frame.width = f.w;
        frame.height = f.h;
        file.parts.push_back(frame);
    }
    ti::Part number;
    number.type = kTiPartNumber;
    number.itemCount = 11;
    number.x = 100;
    number.y = 500;
    number.width = 160;
    number.data.assign(24, 0);
    const uint32_t padded = kTiNumberPadded;
    const int32_t digits = 6, sign = 10;
    const int64_t value = -4071;
    std::memcpy(number.data.data(), &padded, 4);
    std::memcpy(number.data.data() + 4, &digits, 4);
    std::memcpy(number.data.data() + 8, &value, 8);
    std::memcpy(number.data.data() + 16, &sign, 4);
    file.parts.push_back(number);
    std::vector<uint8_t> image = ti::Build(file);
    ASSERT_TRUE(TI_AcceptImage(image.data(), image.size()));
    TiLayout* layout = TI_CreateLayout(image.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);

    testprim::BeginRecording();
    TI_UpdateLayout(layout, 1.0f);
    testprim::Frame frame = testprim::ReplayFrame();
    for (size_t at = 3; at < frame.rgba.size(); at += 4) frame.rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("tilayout.png", frame.rgba, testprim::kFrameWidth, testprim::kFrameHeight));

    Expected expected;
    for (const auto& f : frames) expected.NineSlice(f.x, f.y, f.w, f.h);
    // "%06lld" gives "-04071" (the sign counts in the width): right to left from x = 260
    float x = 260;
    for (int region : {1, 7, 0, 4, 0, 10}) {
        expected.Paint(x - kItemSize, 500, x, 500 + kItemSize, region);
        x -= kItemSize;
    }
    int off = 0;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x) {
            const size_t at = static_cast<size_t>(y) * testprim::kFrameWidth + x;
            if (expected.skip[at]) continue;
            const testprim::Rgb got = frame.At(x, y), want = expected.pixels[at];
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= 4;
            if (!near && off++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got[0] << " " << got[1] << " " << got[2]
                              << " against " << want[0] << " " << want[1] << " " << want[2];
        }
    EXPECT_EQ(off, 0) << "pixels off by more than 4 levels";

    TI_DestroyLayout(layout);
    TI_ForgetImage(image.data());
    ObjectIdRelease(&texture);
    CTexture::Destroy(&sheet);
}

}  // namespace

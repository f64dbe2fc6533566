#include "SystemLayer/highend/zel/window/FontSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowFontTexture.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "ffu/FfuWriter.h"
#include "support/ChildProcess.h"
#include "support/StubLog.h"
#include "support/TestHeap.h"
#include "support/WindowTestSupport.h"

namespace {

std::unique_ptr<FontSlot> NewSlot() {
    auto slot = std::make_unique<FontSlot>();
    slot->Clear();
    return slot;
}

// A font of synthetic glyphs for the codes, one range per run of codes.
ffu::Font SyntheticFont(const std::vector<uint32_t>& codes, uint8_t width = 6, uint8_t height = 8,
                        uint8_t format = 1) {
    ffu::Font font;
    font.format = format;
    font.height = height;
    for (uint32_t code : codes) font.glyphs.push_back(ffu::SyntheticGlyph(code, width, height));
    return font;
}

std::vector<uint8_t> Bytes(const ffu::Font& font) {
    std::string error;
    std::vector<uint8_t> file = ffu::Write(font, &error);
    EXPECT_FALSE(file.empty()) << error;
    return file;
}

TEST(FontFileTest, BigEndianImageIsConvertedOnceIntoTheLittleEndianImage) {
    ffu::Font font = SyntheticFont({0x41, 0x42, 0x8140, 0x82A0});
    font.hasPalette = true;
    font.palette[3][0] = 9;
    const std::vector<uint8_t> little = Bytes(font);
    font.bigEndian = true;
    std::vector<uint8_t> big = Bytes(font);
    ASSERT_EQ(big[0], 0x46);

    EXPECT_EQ(FontSlot::CheckHeader(big.data(), big.size()), 1);
    EXPECT_EQ(big, little);  // every field swapped, byte 11 now 1
    EXPECT_EQ(FontSlot::CheckHeader(big.data(), big.size()), 0);
    EXPECT_EQ(big, little);

    auto slot = NewSlot();
    ASSERT_TRUE(slot->Open(big.data(), big.size()));
    EXPECT_EQ(slot->palette[3][0], 9);
    FfuGlyph glyph{};
    EXPECT_TRUE(slot->FindGlyph(0x82A0, &glyph));
    EXPECT_EQ(glyph.width, 6);
}

TEST(FontFileTest, WrongMagicsAreRejected) {
    std::vector<uint8_t> file = Bytes(SyntheticFont({0x41}));
    auto slot = NewSlot();
    std::vector<uint8_t> other = file;
    other[0] = 'X';
    EXPECT_EQ(FontSlot::CheckHeader(other.data(), other.size()), -1);
    EXPECT_FALSE(slot->Open(other.data(), other.size()));
    // The swapped magic with a byte order that does not say big-endian.
    other = file;
    std::swap(other[0], other[1]);
    EXPECT_EQ(FontSlot::CheckHeader(other.data(), other.size()), 0);
    EXPECT_FALSE(slot->Open(other.data(), other.size()));
    EXPECT_EQ(slot->image, nullptr);
}

// Ranges of one code each at even codes, glyph i for code 2i.
std::vector<uint8_t> EvenRanges(uint32_t count) {
    ffu::Font font;
    font.format = 1;
    font.height = 1;
    for (uint32_t i = 0; i < count; ++i) {
        font.glyphs.push_back(ffu::SyntheticGlyph(2 * i + 2, 1, 1));
        font.ranges.push_back({2 * i + 2, 2 * i + 3, i});
    }
    return Bytes(font);
}

TEST(FontFileTest, RangeIndexSamplesBoundTheWalkAndFindTheSameGlyphs) {
    struct Case {
        uint32_t ranges, samples, step;
    };
    for (const Case& c : {Case{49, 0, 0}, Case{50, 20, 2}, Case{200, 40, 5}, Case{12800, 100, 128}}) {
        std::vector<uint8_t> file = EvenRanges(c.ranges);
        auto slot = NewSlot();
        ASSERT_TRUE(slot->Open(file.data(), file.size())) << c.ranges;
        EXPECT_EQ(slot->rangeIndexPresent, c.samples ? 1u : 0u) << c.ranges;
        if (c.samples) {
            EXPECT_EQ(slot->rangeSampleCount, c.samples);
            EXPECT_EQ(slot->rangeSampleRange[1], c.step);
            EXPECT_EQ(slot->rangeSampleCode[1], 2 * c.step + 2);
        }
        for (uint32_t i : {0u, 1u, c.ranges / 2, c.ranges - 1}) {
            FfuGlyph glyph{};
            ASSERT_TRUE(slot->FindGlyph(2 * i + 2, &glyph)) << c.ranges << " " << i;
            EXPECT_FALSE(slot->FindGlyph(2 * i + 3, nullptr)) << c.ranges << " " << i;
        }
        EXPECT_FALSE(slot->FindGlyph(1, nullptr));
        EXPECT_FALSE(slot->FindGlyph(2 * c.ranges + 2, nullptr));
    }
}

TEST(FontFileTest, EndCodesAndSharedGlyphNumbers) {
    ffu::Font font;
    font.format = 1;
    font.height = 4;
    for (uint8_t w = 1; w <= 12; ++w) font.glyphs.push_back(ffu::SyntheticGlyph(0, w, 4));
    // [10, 20) from glyph 0, [20, 22) from glyph 10, [0x41, 0x43) and [0x61, 0x63) both
    // from glyph 0, [0x70, 0x80) from glyph 5: its end runs past the glyph table.
    font.ranges = {{10, 20, 0}, {20, 22, 10}, {0x41, 0x43, 0}, {0x61, 0x63, 0}, {0x70, 0x80, 5}};
    std::vector<uint8_t> file = Bytes(font);
    auto slot = NewSlot();
    ASSERT_TRUE(slot->Open(file.data(), file.size()));
    EXPECT_EQ(slot->GetGlyphWidth(19), 10);
    EXPECT_EQ(slot->GetGlyphWidth(20), 11);  // an end code belongs to the next range
    EXPECT_EQ(slot->GetGlyphWidth(22), -1);
    EXPECT_EQ(slot->GetGlyphWidth(0x41), slot->GetGlyphWidth(0x61));
    EXPECT_EQ(slot->GetGlyphWidth(0x42), 2);
    EXPECT_EQ(slot->GetGlyphWidth(0x76), 12);
    EXPECT_EQ(slot->GetGlyphWidth(0x77), -1);  // glyph 12 does not exist
}

TEST(FontSlotTest, DecodeCharCutsByCodeKindAndEncoding) {
    struct Case {
        uint8_t kind, utf8;
        const char* text;
        int32_t result;
        uint32_t code, length;
    };
    const Case cases[] = {
        {0, 0, "\x82\x20", 0, 0x82, 1},        {0, 0, "\x82\xA0", 0, 0x82A0, 2},
        {0, 0, "\x82\x7F", 0, 0x82, 1},        {0, 0, "\xE0\x40", 0, 0xE040, 2},
        {0, 0, "\x82", 0, 0x82, 1},            {0, 0, "", 1, 0, 0},
        {0, 1, "\xC3\xA9", 0, 0xC3A9, 2},      {0, 1, "\xC3", 0, 0xC3, 1},
        {1, 0, "A", 0, 0x41, 1},               {1, 0, "\xC1\x81", -1, 0, 1},
        {1, 0, "\xF8\x80", -1, 0, 1},          {1, 0, "\xE3\x81\x82", 0, 0xE38182, 3},
        {1, 0, "\xF0\x9F\x98\x80", 0, 0xF09F9880, 4}, {1, 0, "\xE3\x81", -1, 0, 1},
        {2, 0, "A", -1, 0, 1},
    };
    auto slot = NewSlot();
    for (const Case& c : cases) {
        slot->codeKind = c.kind;
        slot->utf8Text = c.utf8;
        uint32_t code = 99, length = 99;
        const int32_t result = slot->DecodeChar(reinterpret_cast<const uint8_t*>(c.text), &code, &length);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

// A glyph 3 wide and 2 rows of these coverages (or palette indices).
ffu::Glyph SmallGlyph(bool palette) {
    ffu::Glyph glyph{0x41, 3, 2, {255, 0, 136, 0, 255, 68}};
    if (palette) glyph.pixels = {15, 0, 8, 0, 15, 4};
    return glyph;
}

TEST(FontSlotTest, RasterisersWriteTheirGoldenCells) {
    struct Case {
        uint8_t format;
        bool palette;
        uint32_t depth;
        std::vector<uint32_t> cell;  // 4 x 3 values: alpha (32-bit), RGBA word (palette), nibble (4-bit)
    };
    const Case cases[] = {
        {1, false, 32, {255, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0}},
        {3, false, 32, {255, 0, 136, 0, 0, 255, 68, 0, 0, 0, 0, 0}},
        {3, true, 32, {0x0F2D1E0F, 0x00000000, 0x08181008, 0, 0, 0x0F2D1E0F, 0x040C0804, 0, 0, 0, 0, 0}},
        {1, false, 4, {3, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0, 0}},
        {2, false, 4, {3, 0, 2, 0, 0, 3, 1, 0, 0, 0, 0, 0}},
        {3, false, 4, {15, 0, 8, 0, 0, 15, 4, 0, 0, 0, 0, 0}},
        {5, false, 4, {15, 0, 7, 0, 0, 15, 4, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ffu::Font font;
        font.format = c.format;
        font.height = 2;
        font.hasPalette = c.palette;
        for (uint8_t i = 0; i < 16; ++i) {
            font.palette[i][0] = i;
            font.palette[i][1] = static_cast<uint8_t>(2 * i);
            font.palette[i][2] = static_cast<uint8_t>(3 * i);
            font.palette[i][3] = i;
        }
        font.glyphs.push_back(SmallGlyph(c.palette));
        std::vector<uint8_t> file = Bytes(font);
        auto slot = NewSlot();
        ASSERT_TRUE(slot->Open(file.data(), file.size()));
        EXPECT_EQ(slot->WritesGreyOnly(), !c.palette) << "format " << int(c.format);
        FfuGlyph glyph{};
        ASSERT_TRUE(slot->FindGlyph(0x41, &glyph));
        // An 8 x 4 page, dirty beforehand, with the cell at (0, 0): 4 x 3 pixels.
        std::vector<uint8_t> page(8 * 4 * 4, 0xEE);
        ASSERT_EQ(slot->Rasterize(glyph, page.data(), 8, 4, c.depth, 0, 0, 4, 3), 0);
        std::vector<uint32_t> cell;
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                if (c.depth == 4) {
                    const uint8_t pair = page[(8 * y + x) / 2];
                    cell.push_back(x % 2 ? pair >> 4 : pair & 15);
                } else if (c.palette) {
                    uint32_t word;
                    std::memcpy(&word, &page[(8 * y + x) * 4], 4);
                    cell.push_back(word);
                } else {
                    const uint8_t* p = &page[(8 * y + x) * 4];
                    EXPECT_TRUE(p[3] == 0 || (p[0] == 255 && p[1] == 255 && p[2] == 255));
                    // Grey in every texel, clear ones too: the page may be kept as grey and alpha.
                    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
                    cell.push_back(p[3]);
                }
            }
        }
        EXPECT_EQ(cell, c.cell) << "format " << int(c.format) << " depth " << c.depth
                                << (c.palette ? " palette" : "");
        if (c.depth == 32) {
            EXPECT_EQ(page[4 * 4], 0xEE);  // the pixel right of the cell
        }
    }
    // Formats without a rasteriser at a depth.
    std::vector<uint8_t> file = Bytes(SyntheticFont({0x41}, 6, 8, 2));
    auto slot = NewSlot();
    ASSERT_TRUE(slot->Open(file.data(), file.size()));
    FfuGlyph glyph{};
    ASSERT_TRUE(slot->FindGlyph(0x41, &glyph));
    std::vector<uint8_t> page(64 * 64 * 4);
    EXPECT_EQ(slot->Rasterize(glyph, page.data(), 64, 64, 32, 0, 0, 7, 9), -1);
    EXPECT_EQ(slot->Rasterize(glyph, page.data(), 64, 64, 8, 0, 0, 7, 9), -1);
}

// A slot with the cache on one CPU page of its own.
struct CacheFixture {
    std::vector<uint8_t> file;
    std::unique_ptr<FontSlot> slot = NewSlot();
    std::vector<GlyphCacheEntry> cache;
    std::vector<uint8_t> page;

    static uint8_t* Lock(uint32_t, uintptr_t user) {
        return reinterpret_cast<CacheFixture*>(user)->page.data();
    }

    CacheFixture(const ffu::Font& font, uint32_t width, uint32_t height, uint32_t pages = 1) {
        file = Bytes(font);
        EXPECT_TRUE(slot->Open(file.data(), file.size()));
        slot->SetPageCallbacks(Lock, reinterpret_cast<uintptr_t>(this));
        slot->SetPageGeometry(width, height, 32, pages);
        page.assign(size_t{width} * height * 4, 0);
        cache.resize(slot->GetCacheSize() / sizeof(GlyphCacheEntry));
        slot->SetCacheBuffer(cache.data());
    }
    int32_t Get(uint32_t code) {
        int32_t reference = 0, width = 0;
        return slot->GetGlyph(code, &reference, &width) == 0 ? reference : -100 + reference;
    }
};

TEST(FontSlotTest, CacheEntriesLiveThreeTwoOneAndAreEvictedOnlyIntoWideEnoughIdleCells) {
    ffu::Font font;
    font.format = 1;
    font.height = 4;
    for (uint32_t code : {0x8141u, 0x8142u, 0x8143u, 0x8144u})
        font.glyphs.push_back(ffu::SyntheticGlyph(code, 3, 4));
    font.glyphs.push_back(ffu::SyntheticGlyph(0x8150, 7, 4));
    // One row of 8 pixels: two 4-wide cells; capacity (5 / 5 + 1) x (8 / 8) = 2.
    CacheFixture f(font, 8, 5);
    EXPECT_EQ(f.slot->capacity, 2u);
    EXPECT_EQ(f.Get(0x8141), 0);
    EXPECT_EQ(f.Get(0x8142), 1);
    EXPECT_EQ(f.cache[1].x, 4);
    // Both used this frame: a new code finds no cell.
    EXPECT_EQ(f.Get(0x8143), -102);
    EXPECT_EQ(f.cache[0].state, 3);
    f.slot->FrameTick();
    EXPECT_EQ(f.cache[0].state, 2);
    EXPECT_EQ(f.Get(0x8142), 1);  // a hit makes it 3 again
    f.slot->FrameTick();
    EXPECT_EQ(f.cache[0].state, 1);
    EXPECT_EQ(f.cache[0].idleSince, 2u);
    EXPECT_EQ(f.cache[1].state, 2);
    // Too wide for the idle 4-wide cell.
    EXPECT_EQ(f.Get(0x8150), -102);
    // A 3-wide glyph takes the idle cell at x 0; the old code is gone from the cache.
    EXPECT_EQ(f.Get(0x8143), 0);
    EXPECT_EQ(f.cache[0].code, 0x8143u);
    EXPECT_EQ(f.cache[0].x, 0);
    EXPECT_EQ(f.slot->codeIndex[0x8141], -1);
    int32_t x, y, w, h, pw, ph;
    EXPECT_EQ(f.slot->GetGlyphInfo(0x8141, 0, &x, &y, &w, &h, &pw, &ph), -1);
    EXPECT_EQ(f.slot->GetGlyphInfo(0x8143, 0, &x, &y, &w, &h, &pw, &ph), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(pw, 8);
    // The glyph was drawn: its top-left border pixel is ink.
    EXPECT_EQ(f.page[3], 255);
}

TEST(FontSlotTest, CodeKindOneScansItsEntriesAndInfoChecksTheReference) {
    ffu::Font font = SyntheticFont({0xE38182, 0xE38184}, 6, 8);
    font.codeKind = 1;
    CacheFixture f(font, 64, 64);
    EXPECT_EQ(f.Get(0xE38182), 0);
    EXPECT_EQ(f.Get(0xE38184), 1);
    EXPECT_EQ(f.Get(0xE38182), 0);
    int32_t x, y, w, h, pw, ph;
    EXPECT_EQ(f.slot->GetGlyphInfo(0xE38184, 1, &x, &y, &w, &h, &pw, &ph), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(f.slot->GetGlyphInfo(0xE38184, 2, &x, &y, &w, &h, &pw, &ph), -1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(f.slot->GetGlyphInfo(0xE38184, 5000, &x, &y, &w, &h, &pw, &ph), -1);
    // Without a cache buffer every miss fails.
    f.slot->SetCacheBuffer(nullptr);
    EXPECT_EQ(f.Get(0xE38182), -102);
}

TEST(FontSlotTest, CodeKindOneHashFindsWhatAScanOfTheEntriesFinds) {
    // 300 codes through a cache of 24 entries, with ticks, so that entries are evicted
    // and their codes removed from the hash over and over. The codes are picked so
    // that they crowd twelve hash slots around the table's wrap (the hash is a
    // multiplication by 2654435761 keeping bits 16..31), which makes long probe runs.
    std::vector<uint32_t> codes;
    for (uint32_t code = 0xE0000000; codes.size() < 300; ++code) {
        const uint32_t home = (code * 2654435761u) >> 16;
        if (home >= 65530 || home < 6) codes.push_back(code);
    }
    ffu::Font font = SyntheticFont(codes, 6, 8);
    font.codeKind = 1;
    CacheFixture f(font, 28, 18, 2);  // 4 cells a row, 2 rows: (18 / 9 + 1) x 4 = 12 a page
    ASSERT_EQ(f.slot->capacity, 24u);
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        f.Get(codes[random() % codes.size()]);
        if (random() % 3 == 0) f.slot->FrameTick();
        if (step % 50 != 0) continue;
        for (uint32_t code : codes) {
            int32_t scanned = -1;
            for (uint32_t i = 0; i < f.slot->entriesInUse; ++i)
                if (f.cache[i].code == code) scanned = static_cast<int32_t>(i);
            ASSERT_EQ(f.slot->FindCode(code), scanned) << std::hex << code << " step " << step;
        }
    }
}

TEST(FontSlotTest, HalfWidthPageHoldsTheSingleByteCodes) {
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x20; c < 0x7F; ++c) codes.push_back(c);
    codes.push_back(0x82A0);
    CacheFixture f(SyntheticFont(codes, 10, 16), 256, 256);
    const uint32_t height = f.slot->PrepareHalfWidth(128, 32);
    // 95 glyphs of advance 11 on a 128-wide page: 11 a row, 9 rows of 17: 153 -> 256.
    EXPECT_EQ(height, 256u);
    EXPECT_EQ(f.slot->halfGlyphCount, 95);
    f.slot->BuildHalfWidthPage(1);
    int32_t reference = 0, width = 0;
    EXPECT_EQ(f.slot->GetGlyph('A', &reference, &width), 0);
    EXPECT_EQ(reference, kGlyphRefHalfWidth);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(f.slot->GetGlyph(0x7F, &reference, &width), 0);  // no glyph: width 0
    EXPECT_EQ(width, 0);
    EXPECT_EQ(f.slot->entriesInUse, 0);
    int32_t x, y, w, h, pw, ph;
    EXPECT_EQ(f.slot->GetGlyphInfo('A' + 11, kGlyphRefHalfWidth, &x, &y, &w, &h, &pw, &ph), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 4 * 17);  // 'L' is glyph 44 of 11 a row: the first of row 4
    EXPECT_EQ(f.slot->GetGlyph(0, &reference, &width), 0);
    EXPECT_EQ(reference, kGlyphRefCodeZero);
}

// A valid file and where its fields are.
struct Damage {
    const char* what;
    size_t offset;
    uint32_t value;
    int width;  // 1, 2 or 4 bytes; 0: cut the file to `offset` bytes
};

TEST(FontFileTest, DamagedFilesAreRejectedBeforeAnyRead) {
    ffu::Font font = SyntheticFont({0x41, 0x42, 0x43}, 6, 8);
    font.hasPalette = true;
    const std::vector<uint8_t> file = Bytes(font);
    const size_t glyphs = 40 + 64 + 12;  // one range after the palette
    const Damage cases[] = {
        {"empty", 0, 0, 0},
        {"one byte", 1, 0, 0},
        {"header cut", 39, 0, 0},
        {"palette cut", 90, 0, 0},
        {"last bitmap cut", file.size() - 1, 0, 0},
        {"range count huge", 2, 0xFFFF, 2},
        {"glyph count huge", 4, 0xFFFFFFFF, 4},
        {"range table past the end", 20, static_cast<uint32_t>(file.size()) - 4, 4},
        {"glyph table offset wraps", 24, 0xFFFFFFF8, 4},
        {"bitmap area past the end", 28, static_cast<uint32_t>(file.size()) + 1, 4},
        {"glyph offset past the end", glyphs + 4, 0x7FFFFFFF, 4},
        {"glyph size past the end", glyphs + 8 + 2, 0xFFFF, 2},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> damaged = file;
        if (d.width == 0) {
            damaged.resize(d.offset);
        } else {
            std::memcpy(damaged.data() + d.offset, &d.value, d.width);
        }
        auto slot = NewSlot();
        EXPECT_FALSE(slot->Open(damaged.data(), damaged.size())) << d.what;
        // The same damage in a big-endian file.
        if (d.width == 0) continue;
        ffu::Font big = font;
        big.bigEndian = true;
        std::vector<uint8_t> swapped = Bytes(big);
        uint32_t value = d.value;
        for (int i = 0; i < d.width; ++i)
            swapped[d.offset + i] = static_cast<uint8_t>(value >> (8 * (d.width - 1 - i)));
        EXPECT_FALSE(slot->Open(swapped.data(), swapped.size())) << d.what << " (big-endian)";
    }
}

TEST(FontFileTest, BitmapsThatDisagreeWithTheirGlyphAreClippedToTheirBytesAndTheCell) {
    ffu::Font font;
    font.format = 5;
    font.height = 8;
    // A 200-wide glyph of one row, a glyph of 70 rows, and a 4-wide glyph whose stream
    // is patched below into one run of 4095 pixels.
    font.glyphs.push_back({0x8141, 200, 1, std::vector<uint8_t>(200, 255)});
    font.glyphs.push_back({0x8142, 4, 70, std::vector<uint8_t>(4 * 70, 255)});
    font.glyphs.push_back({0x8143, 4, 2, std::vector<uint8_t>(8, 255)});
    const std::vector<uint8_t> file = Bytes(font);
    constexpr size_t kGlyphTable = 40 + 12;  // one range
    for (uint32_t depth : {4u, 32u}) {
        for (uint8_t format : {1, 3, 5}) {
            std::vector<uint8_t> copy = file;
            copy[8] = format;
            copy[kGlyphTable + 2] = 1;  // glyph 0: one byte of bitmap for 200 pixels
            copy[kGlyphTable + 3] = 0;
            auto slot = NewSlot();
            ASSERT_TRUE(slot->Open(copy.data(), copy.size()));
            FfuGlyph run{};
            ASSERT_TRUE(slot->FindGlyph(0x8143, &run));
            ASSERT_GE(run.byteSize, 2);
            copy[run.bitmapOffset] = copy[run.bitmapOffset + 1] = 0xFF;
            std::vector<uint8_t> page(256 * 16 * 4, 0);
            for (uint32_t code : {0x8141u, 0x8142u, 0x8143u}) {
                FfuGlyph glyph{};
                ASSERT_TRUE(slot->FindGlyph(code, &glyph));
                EXPECT_EQ(slot->Rasterize(glyph, page.data(), 256, 16, depth, 250, 10, glyph.width + 1u, 9),
                          depth == 32 && format == 5 ? -1 : 0);
                EXPECT_EQ(slot->Rasterize(glyph, page.data(), 256, 16, depth, 0, 0, glyph.width + 1u, 9),
                          depth == 32 && format == 5 ? -1 : 0);
            }
            // The 4-bit run fills the 4-wide cell's two rows and no more.
            if (depth == 4 && format == 5) {
                EXPECT_EQ(page[256 / 2 * 2], 0);
            }
        }
    }
}

TEST(FontFileTest, ThousandsOfDamagedCopiesOfARealFontStayInBounds) {
    FuzzSeedList seeds;
    VelmoraFuzzSeeds(&seeds);
    std::mt19937 random(2024);
    for (const std::vector<uint8_t>& seed : seeds) {
        for (int round = 0; round < 1000; ++round) {
            std::vector<uint8_t> copy = seed;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i) copy[random() % copy.size()] = static_cast<uint8_t>(random());
            if (random() % 4 == 0) copy.resize(random() % copy.size());
            LLVMFuzzerTestOneInput(copy.data(), copy.size());
        }
    }
}

// The window system with a heap, in a child of its own.
void InChild(void (*body)()) {
    velmora::test::RunWithWindowSystem(body, 8 << 20, "fonttest");
}

struct PageSize {
    uint32_t width, height;
    bool operator==(const PageSize&) const = default;
};
std::vector<PageSize> PagesOf(const FontSlot* slot) {
    std::vector<PageSize> sizes;
    for (GptTexture* texture : slot->textures)
        if (const FontTextureInfo* info = FontTextureInspect(texture)) sizes.push_back({info->width, info->height});
    return sizes;
}

std::vector<uint8_t>& AsciiFont() {
    static std::vector<uint8_t> file = [] {
        std::vector<uint32_t> codes;
        for (uint32_t c = 0x20; c < 0x7F; ++c) codes.push_back(c);
        codes.push_back(0x82A0);
        return Bytes(SyntheticFont(codes, 12, 24, 3));
    }();
    return file;
}

void InstallDefaultsBody() {
    std::vector<uint8_t> file = AsciiFont();
    ASSERT_TRUE(wndFontInstall(2, file.data(), file.size(), 0, 0, 0));
    FontSlot* slot = wndGetFontSlot(2);
    EXPECT_EQ(PagesOf(slot), (std::vector<PageSize>{{512, 512}, {512, 512}, {512, 512}, {512, 128}}));
    EXPECT_EQ(slot->installedImage, file.data());
    EXPECT_EQ(slot->halfPageId, 3u);
    // 95 half-width glyphs were drawn into the half-width page and uploaded whole.
    const FontTextureInfo* half = FontTextureInspect(slot->textures[3]);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->uploads.size(), 1u);
    EXPECT_EQ(half->uploads[0].bottom, 128u);

    // A miss rasterises into page 0, which uploads only the band written.
    int32_t reference = 0, width = 0;
    EXPECT_EQ(slot->GetGlyph(0x82A0, &reference, &width), 0);
    wndFontUnlockAll();
    const FontTextureInfo* page = FontTextureInspect(slot->textures[0]);
    ASSERT_EQ(page->uploads.size(), 1u);
    EXPECT_EQ(page->uploads[0].top, 0u);
    EXPECT_EQ(page->uploads[0].bottom, 25u);
    wndFontUnlockAll();
    EXPECT_EQ(page->uploads.size(), 1u);  // nothing locked, nothing uploaded
    wndFontTick();
    EXPECT_EQ(slot->frame, 1u);

    EXPECT_EQ(wndFontRelease(2), file.data());
    EXPECT_EQ(FontTextureLiveCount(), 0u);
    EXPECT_EQ(slot->installedImage, nullptr);
    EXPECT_EQ(wndGetFontSlot(11), nullptr);
    EXPECT_EQ(wndGetFontSlot(-1), nullptr);
}
TEST(WindowFontTest, InstallWithZerosGivesThreePagesOf512AndAHalfWidthPage) {
    InChild(InstallDefaultsBody);
}

void StartUpSizesBody() {
    struct Case {
        int32_t slot;
        uint32_t width, height;
        PageSize page;
    };
    for (const Case& c : {Case{0, 512, 512, {1024, 1024}}, Case{6, 1024, 512, {2048, 1024}}}) {
        std::vector<uint8_t>* file = new std::vector<uint8_t>(AsciiFont());
        // The load's completion as the file service calls it.
        FsoLoadRequest request{};
        request.param[0] = c.slot;
        request.param[1] = static_cast<int32_t>(c.width);
        request.param[2] = static_cast<int32_t>(c.height);
        request.param[3] = 1;
        request.size = file->size();
        request.buffer = file->data();
        EXPECT_EQ(LoadFontFileDone(file->data(), &request), 1u);
        std::vector<PageSize> pages = PagesOf(wndGetFontSlot(c.slot));
        ASSERT_EQ(pages.size(), 2u) << c.slot;
        EXPECT_EQ(pages[0], c.page) << c.slot;
        wndFontRelease(c.slot);
        delete file;
    }
}
TEST(WindowFontTest, StartUpLoadsInstallPagesOfTwiceTheRequestedSize) {
    InChild(StartUpSizesBody);
}

void CapsBody() {
    // A 7 x 7 font on 2048 x 1024 pages: 129 x 256 cells a page, capped.
    std::vector<uint8_t> small = Bytes(SyntheticFont({0x8140, 0x8141}, 7, 7));
    ASSERT_TRUE(wndFontInstall(1, small.data(), small.size(), 2048, 1024, 1));
    EXPECT_EQ(wndGetFontSlot(1)->capacity, kFontCapacityMax);
    wndFontRelease(1);
    // Eight pages asked for with a half-width page: seven full pages and the half page.
    std::vector<uint8_t> file = AsciiFont();
    ASSERT_TRUE(wndFontInstall(3, file.data(), file.size(), 256, 256, 8));
    EXPECT_EQ(PagesOf(wndGetFontSlot(3)).size(), 8u);
    EXPECT_EQ(wndGetFontSlot(3)->pageCount, 7u);
    wndFontRelease(3);
    // A rejected image: installed, with pages, without glyphs.
    std::vector<uint8_t> junk(64, 0x11);
    ASSERT_TRUE(wndFontInstall(4, junk.data(), junk.size(), 0, 0, 1));
    int32_t reference = 0, width = 0;
    EXPECT_EQ(wndGetFontSlot(4)->GetGlyph('A', &reference, &width), -1);
    EXPECT_EQ(reference, kGlyphRefFailed);
    EXPECT_EQ(PagesOf(wndGetFontSlot(4)).size(), 1u);
    wndFontRelease(4);
}
TEST(WindowFontTest, CapacityAndPageCountAreCapped) {
    InChild(CapsBody);
}

}  // namespace

/*
 * Turns a font held in memory into the bytes of an FFU file. Write checks the format and each
 * glyph's pixel count, encodes the glyphs through EncodeBitmap, and then emits header, palette,
 * ranges, glyph records and bitmaps, since the offsets and sizes come ahead of the data they
 * describe. Formats 1, 2 and 3 share a packed encoder; format 5 is run-length coded. Ranges,
 * records and bitmaps all rely on a glyph's position in font.glyphs.
 */
#include "ffu/FfuWriter.h"

#include <algorithm>
#include <cstdlib>

#include "common/ByteWriter.h"

namespace ffu {

namespace {

constexpr size_t kHeaderSize = 40;
constexpr size_t kPaletteSize = 64;
// The longest run that fits the three length nibbles (12 bits) EncodeRle writes.
constexpr uint32_t kRunMax = 4095;

// The 4-bit intensities of format 5's eight values in a coverage font.
constexpr uint8_t kRleIntensity[8] = {0, 2, 4, 5, 7, 10, 13, 15};

// Adding 127 before the division rounds to the nearest level: with 16 levels, 128 gives 2047 / 255
// = 8.
uint8_t Quantize(uint8_t value, uint32_t levels) {
    return static_cast<uint8_t>((value * (levels - 1) + 127) / 255);
}

// The value 0..7 of format 5 for a pixel.
uint8_t RleValue(uint8_t pixel, bool palette) {
    if (palette) return pixel & 7;
    const int nibble = Quantize(pixel, 16);
    uint8_t best = 0;
    // The strict comparison keeps the lower value on a tie: intensity 1 lies equally near 0 and 2
    // and becomes value 0.
    for (uint8_t i = 1; i < 8; ++i)
        if (std::abs(kRleIntensity[i] - nibble) < std::abs(kRleIntensity[best] - nibble)) best = i;
    return best;
}

std::vector<uint8_t> EncodePacked(const Glyph& glyph, uint32_t bitsPerPixel, bool palette) {
    const uint32_t perByte = 8 / bitsPerPixel;
    // Each row starts on a fresh byte: 5 pixels at 2 bits take 2 bytes, the last 6 bits staying
    // zero.
    const uint32_t rowBytes = (glyph.width + perByte - 1) / perByte;
    std::vector<uint8_t> out(size_t{rowBytes} * glyph.height, 0);
    for (uint32_t y = 0; y < glyph.height; ++y) {
        for (uint32_t x = 0; x < glyph.width; ++x) {
            const uint8_t pixel = glyph.pixels[size_t{y} * glyph.width + x];
            uint32_t value = 0;
            if (bitsPerPixel == 1) value = pixel >= 128;
            else if (palette) value = pixel & ((1u << bitsPerPixel) - 1);
            else value = Quantize(pixel, 1u << bitsPerPixel);
            // The leftmost pixel takes the highest bits: at 2 bits per pixel, x = 1 shifts by 8 -
            // 2 * 2 = 4.
            const uint32_t shift = 8 - bitsPerPixel * (x % perByte + 1);
            out[size_t{y} * rowBytes + x / perByte] |= static_cast<uint8_t>(value << shift);
        }
    }
    return out;
}

// Works on the glyph as one stream of pixels, so a run may cross row ends and rows are not
// byte-aligned. Runs compare encoded values, so differing pixels that map to the same value join.
std::vector<uint8_t> EncodeRle(const Glyph& glyph, bool palette) {
    std::vector<uint8_t> nibbles;
    const size_t count = size_t{glyph.width} * glyph.height;
    for (size_t i = 0; i < count;) {
        const uint8_t value = RleValue(glyph.pixels[i], palette);
        size_t run = 1;
        while (i + run < count && run < kRunMax && RleValue(glyph.pixels[i + run], palette) == value)
            ++run;
        if (run == 1) {
            nibbles.push_back(value);
        } else {
            // A nibble of 8 or more announces a run, its length following high nibble first: 300
            // pixels of value 5 give 13, 1, 2, 12.
            nibbles.push_back(static_cast<uint8_t>(8 + value));
            nibbles.push_back(static_cast<uint8_t>(run >> 8 & 15));
            nibbles.push_back(static_cast<uint8_t>(run >> 4 & 15));
            nibbles.push_back(static_cast<uint8_t>(run & 15));
        }
        i += run;
    }
    // Two nibbles a byte, the first in the high half; an odd count leaves the last low half zero.
    std::vector<uint8_t> out((nibbles.size() + 1) / 2, 0);
    for (size_t i = 0; i < nibbles.size(); ++i)
        out[i / 2] |= static_cast<uint8_t>(nibbles[i] << (i % 2 ? 0 : 4));
    return out;
}

// One range per run of consecutive codes, glyph numbers in order.
std::vector<Range> RangesOf(const std::vector<Glyph>& glyphs) {
    std::vector<Range> ranges;
    // Codes 0x41, 0x42, 0x50 give {0x41, 0x43, 0} and {0x50, 0x51, 2}: end is exclusive. A
    // repeated or out-of-order code opens a new range.
    for (uint32_t i = 0; i < glyphs.size(); ++i) {
        const uint32_t code = glyphs[i].code;
        if (!ranges.empty() && ranges.back().end == code && ranges.back().glyph + (code - ranges.back().first) == i)
            ++ranges.back().end;
        else
            ranges.push_back({code, code + 1, i});
    }
    return ranges;
}

}  // namespace

std::vector<uint8_t> EncodeBitmap(const Glyph& glyph, uint8_t format, bool palette) {
    switch (format) {
        case 1: return EncodePacked(glyph, 1, palette);
        case 2: return EncodePacked(glyph, 2, palette);
        case 3: return EncodePacked(glyph, 4, palette);
        case 5: return EncodeRle(glyph, palette);
        default: return {};
    }
}

Glyph SyntheticGlyph(uint32_t code, uint8_t width, uint8_t height) {
    Glyph glyph{code, width, height, std::vector<uint8_t>(size_t{width} * height, 0)};
    uint32_t bit = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool border = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
            // The bit counter advances on interior pixels alone, because the border test
            // short-circuits; past 32 interior pixels the code's bits repeat.
            const bool ink = border || (code >> (bit++ % 32) & 1);
            glyph.pixels[size_t{y} * width + x] = ink ? 255 : 0;
        }
    }
    return glyph;
}

std::vector<uint8_t> Write(const Font& font, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return std::vector<uint8_t>{};
    };
    if (font.format != 1 && font.format != 2 && font.format != 3 && font.format != 5)
        return fail("bitmap format must be 1, 2, 3 or 5");
    // Given ranges are stored unaltered, so their glyph numbers must already match the order of
    // font.glyphs.
    const std::vector<Range> ranges = font.ranges.empty() ? RangesOf(font.glyphs) : font.ranges;
    if (ranges.size() > 0xFFFF) return fail("more than 65535 code ranges");

    uint8_t maxWidth = font.maxWidth, height = font.height;
    std::vector<std::vector<uint8_t>> bitmaps;
    for (const Glyph& glyph : font.glyphs) {
        if (glyph.pixels.size() != size_t{glyph.width} * glyph.height)
            return fail("a glyph's pixels do not match its size");
        bitmaps.push_back(EncodeBitmap(glyph, font.format, font.hasPalette));
        // The glyph record holds the size in 16 bits.
        if (bitmaps.back().size() > 0xFFFF) return fail("a glyph bitmap above 65535 bytes");
        if (font.maxWidth == 0) maxWidth = std::max(maxWidth, glyph.width);
        if (font.height == 0) height = std::max(height, glyph.height);
    }

    // With a palette, 2 ranges and 3 glyphs, the sections start at 104, 128 and 152.
    const size_t rangeOffset = kHeaderSize + (font.hasPalette ? kPaletteSize : 0);
    const size_t glyphOffset = rangeOffset + ranges.size() * 12;
    const size_t bitmapOffset = glyphOffset + font.glyphs.size() * 8;
    const bool be = font.bigEndian;
    ByteWriter out;
    auto u16 = [&](uint16_t v) { be ? out.u16be(v) : out.u16(v); };
    auto u32 = [&](uint32_t v) { be ? out.u32be(v) : out.u32(v); };
    u16(0x4655);
    u16(static_cast<uint16_t>(ranges.size()));
    u32(static_cast<uint32_t>(font.glyphs.size()));
    out.u8(font.format).u8(maxWidth).u8(height).u8(be ? 2 : 1);
    out.u8(font.codeKind).u8(font.bandTop).u8(font.bandBottom).u8(font.hasPalette ? 1 : 0);
    u32(0);
    u32(static_cast<uint32_t>(rangeOffset));
    u32(static_cast<uint32_t>(glyphOffset));
    u32(static_cast<uint32_t>(bitmapOffset));
    out.fill(3).u8(font.background).fill(4);
    if (font.hasPalette)
        for (const auto& rgba : font.palette) out.u8(rgba[2]).u8(rgba[1]).u8(rgba[0]).u8(rgba[3]);
    for (const Range& range : ranges) {
        u32(range.first);
        u32(range.end);
        u32(range.glyph);
    }
    // Bitmap offsets count from the start of the bitmap section, so the bitmaps must follow in
    // this same order without gaps.
    uint32_t at = 0;
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        out.u8(font.glyphs[i].width).u8(font.glyphs[i].height);
        u16(static_cast<uint16_t>(bitmaps[i].size()));
        u32(at);
        at += static_cast<uint32_t>(bitmaps[i].size());
    }
    for (const auto& bitmap : bitmaps) out.raw(bitmap);
    return out.take();
}

}  // namespace ffu

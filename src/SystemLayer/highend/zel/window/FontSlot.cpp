/*
 * Reads a bitmap font image in place and keeps its glyphs rasterised in a small set of texture
 * pages. Open checks the image and clears the slot, so callbacks, page geometry and the cache
 * array are set after it, the geometry before the array. GetGlyph then finds a code's glyph,
 * reuses or allocates a cell, draws into the locked page and returns a reference, which
 * GetGlyphInfo turns into a page id and rectangle. FrameTick ages the cells so that unused ones
 * can be evicted, and UnlockPages ends the drawing. Codes up to 255 can instead live on a separate
 * page, measured by PrepareHalfWidth and filled by BuildHalfWidthPage.
 */
#include "SystemLayer/highend/zel/window/FontSlot.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteReader.h"

namespace {

constexpr uint8_t kByteOrderLittle = 1;
constexpr uint8_t kByteOrderBig = 2;
constexpr uint8_t kFlagPalette = 1;
constexpr uint32_t kFormat5Rows = 64;
constexpr uint32_t kHalfPageMinHeight = 128;
constexpr uint32_t kPageWidthMax = 0xFFFF;  // shelves and cell positions are 16-bit

uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
// Copied bytewise because table offsets come from the image and need not be aligned.
uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
void Swap16At(uint8_t* p) {
    Store16(p, Swap16(Load16(p)));
}
void Swap32At(uint8_t* p) {
    Store32(p, Swap32(Load32(p)));
}

// The table of count entries of entrySize at offset lies inside the image.
bool TableFits(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t size) {
    // The product is checked before the range, so a huge count cannot wrap round to a size that
    // seems to fit.
    uint64_t bytes = 0;
    return CheckedMul(count, entrySize, &bytes) && RangeFits(offset, bytes, size);
}

// Samples of the range index for R ranges (0: no index).
uint32_t SampleCountFor(uint32_t ranges) {
    // With 49 ranges there is no index and FindGlyph scans from the first range; with 50 there are
    // 20 samples.
    if (ranges >= 12800) return 100;
    if (ranges >= 3200) return 80;
    if (ranges >= 800) return 60;
    if (ranges >= 200) return 40;
    if (ranges >= 50) return 20;
    return 0;
}

// The header fields of the converted byte order: u16 at 0 and 2, u32 at 4, 16..28.
void SwapHeader(uint8_t* image) {
    Swap16At(image + 0);
    Swap16At(image + 2);
    for (size_t at : {4, 16, 20, 24, 28}) Swap32At(image + at);
    // Marks the image as converted. Together with the swapped magic this makes a later CheckHeader
    // return 0 and leave the bytes alone.
    image[11] = kByteOrderLittle;
}

uint32_t RoundUpPowerOfTwo(uint32_t value, uint32_t least) {
    // The result is a power of two only if least is one: 200 with least 128 gives 256. The second
    // test in the loop stops the shift before it would reach zero and never end.
    uint32_t p = least;
    while (p < value && p < (1u << 31)) p <<= 1;
    return p;
}

// The bitmap bytes of one glyph, read with their bounds.
struct GlyphBits {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t rows;      // bitmap rows (1 for a glyph of height 0)
    uint32_t rowBytes;  // byte size / height (1 for height 0)

    // Reads past the glyph's own bytes give 0, so a bitmap shorter than its rows claim shows blank
    // pixels, not a neighbour's data.
    uint32_t at(uint64_t index) const { return index < size ? bytes[index] : 0; }
};

GlyphBits BitsOf(const uint8_t* image, const FfuGlyph& glyph) {
    GlyphBits bits{image + glyph.bitmapOffset, glyph.byteSize, glyph.height, 0};
    // A height of 0 would divide by zero below, so such a glyph counts as one row of one byte.
    if (glyph.height == 0) {
        bits.rows = 1;
        bits.rowBytes = 1;
    } else {
        // 40 bytes over 20 rows give 2 bytes a row; a remainder of the division belongs to no row.
        bits.rowBytes = glyph.byteSize / glyph.height;
    }
    return bits;
}

// The value of pixel px in row r for the packed formats 1, 2 and 3.
uint32_t PackedPixel(const GlyphBits& bits, uint32_t format, uint32_t r, uint32_t px) {
    const uint64_t row = uint64_t{r} * bits.rowBytes;
    // The leftmost pixel sits in the highest bits. In format 1 pixel 10 is bit 5 of byte 1; in
    // format 2 pixel 5 is bits 5 and 4 of byte 1; in format 3 an even pixel is the high nibble.
    switch (format) {
        case 1: return (bits.at(row + px / 8) >> (7 - px % 8)) & 1;
        case 2: return (bits.at(row + px / 4) >> (6 - 2 * (px % 4))) & 3;
        case 3: return (bits.at(row + px / 2) >> (px % 2 ? 0 : 4)) & 15;
        default: return 0;
    }
}

uint32_t PixelsPerByte(uint32_t format) {
    return format == 1 ? 8 : format == 2 ? 4 : 2;
}

// Run-length format 5 into a scratch area, stopping at the rows, the byte size and
// the area's own size.
void DecodeRle(const GlyphBits& bits, uint32_t width, uint32_t height, bool palette,
               uint8_t* scratch, uint32_t clipWidth, uint32_t clipHeight) {
    // The stream carries 3-bit values. With a palette they are used as colour indices unchanged;
    // without one they are spread over the 4-bit coverage range, so 1 becomes 2 and 7 becomes 15.
    static constexpr uint8_t kMapPalette[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static constexpr uint8_t kMapCoverage[8] = {0, 2, 4, 5, 7, 10, 13, 15};
    const uint8_t* map = palette ? kMapPalette : kMapCoverage;
    // With a width of 0 the column counter would never meet the row end, and y would not advance.
    if (width == 0) return;
    const uint32_t rows = std::min({height, kFormat5Rows, clipHeight});
    const uint64_t nibbles = uint64_t{bits.size} * 2;
    uint64_t at = 0;
    uint32_t x = 0, y = 0;
    // Reads the high nibble of a byte first and does not move on; the callers step the position.
    auto next = [&]() { return (bits.bytes[at / 2] >> (at % 2 ? 0 : 4)) & 15; };
    auto put = [&](uint8_t value) {
        // Columns beyond the clip are counted but not stored, so the row breaks stay in step with
        // the stream.
        if (x < clipWidth) scratch[y * kFontScratchSize + x] = value;
        if (++x == width) {
            x = 0;
            ++y;
        }
    };
    // A nibble below 8 is one pixel. From 8 up it starts a run: the value is the nibble less 8,
    // and the next three nibbles are the length. 9, 0, 1, 4 means 20 pixels of map[1]; at width 16
    // that fills one row and 4 pixels of the next.
    while (y < rows && at < nibbles) {
        const uint32_t code = next();
        ++at;
        if (code < 8) {
            put(map[code]);
            continue;
        }
        // A run whose length is cut off by the end of the data is dropped.
        if (at + 3 > nibbles) break;
        uint32_t count = 0;
        for (int i = 0; i < 3; ++i, ++at) count = count << 4 | next();
        const uint8_t value = map[code - 8];
        // The row test is repeated here because one run of up to 4095 pixels can pass the last row
        // of the scratch area.
        for (uint32_t i = 0; i < count && y < rows; ++i) put(value);
    }
}

// The slot of a UTF-8 code in the code table, which code kind 1 uses as an open
// hash of its cache entries (the table has twice the slots of the largest cache).
uint32_t HashSlot(uint32_t code) {
    // The product wraps at 32 bits and its top 16 bits are kept, so the slot is always within
    // 0..0xFFFF.
    return (code * 2654435761u) >> 16;
}

}  // namespace

// Gives the cache entry of a code, or -1. Kind 0 uses the code itself as the index; kind 1 probes
// forward from the hash slot until it meets the code or an empty slot. The probe ends because the
// table is never full.
int32_t FontSlot::FindCode(uint32_t code) const {
    if (codeKind == 0) return code <= 0xFFFF ? codeIndex[code] : -1;
    for (uint32_t at = HashSlot(code);; at = (at + 1) & 0xFFFF) {
        const int16_t entry = codeIndex[at];
        if (entry < 0) return -1;
        // The table holds entry numbers only, so the code is compared in the entry itself. An
        // indexed entry must therefore keep its code until ForgetCode has run.
        if (entries[entry].code == code) return entry;
    }
}

// Does not look for an existing entry of the code. The caller makes sure there is none, as
// GetGlyph does by trying TouchGlyph first.
void FontSlot::IndexCode(uint32_t code, int32_t entry) {
    if (codeKind == 0) {
        if (code <= 0xFFFF) codeIndex[code] = static_cast<int16_t>(entry);
        return;
    }
    uint32_t at = HashSlot(code);
    while (codeIndex[at] >= 0) at = (at + 1) & 0xFFFF;
    codeIndex[at] = static_cast<int16_t>(entry);
}

void FontSlot::ForgetCode(uint32_t code, int32_t entry) {
    if (codeKind == 0) {
        // Cleared only if the slot still points at this entry, so another entry's claim on the
        // code survives.
        if (code <= 0xFFFF && codeIndex[code] == entry) codeIndex[code] = -1;
        return;
    }
    uint32_t hole = HashSlot(code);
    while (codeIndex[hole] != entry) {
        // The entry is not indexed, as when GetGlyph gave it up and set its code to 0.
        if (codeIndex[hole] < 0) return;
        hole = (hole + 1) & 0xFFFF;
    }
    // Close the gap: later entries of the probe run move back over it.
    codeIndex[hole] = -1;
    // The run ends at the first empty slot. Without this pass a probe would stop at the hole and
    // miss entries stored beyond it.
    for (uint32_t at = (hole + 1) & 0xFFFF; codeIndex[at] >= 0; at = (at + 1) & 0xFFFF) {
        const uint32_t home = HashSlot(entries[codeIndex[at]].code);
        // An entry stays if its home slot lies after the hole and up to its own place, counted
        // round the table end. With the hole at 10 and an entry at 12, home 11 stays and home 10
        // moves. With the hole at 65534 and an entry at 1, homes 65535, 0 and 1 stay.
        const bool stays = hole < at ? (home > hole && home <= at) : (home > hole || home <= at);
        if (stays) continue;
        codeIndex[hole] = codeIndex[at];
        codeIndex[at] = -1;
        // The vacated slot is the new hole, which later entries of the run may have to fill in
        // turn.
        hole = at;
    }
}

// Returns -1 for a refused image, 1 if it converted the image in place and 0 if it changed
// nothing. A 0 does not yet mean a usable font: Open still checks the size and the magic.
int32_t FontSlot::CheckHeader(uint8_t* image, size_t size) {
    if (image == nullptr || size < 2) return -1;
    const uint16_t magic = Load16(image);
    if (magic == kFfuMagic) return 0;
    if (magic != Swap16(kFfuMagic)) return -1;
    if (size < kFfuHeaderSize || image[11] != kByteOrderBig) return 0;
    // The tables must lie inside the image before a byte of them is swapped.
    const uint32_t ranges = Swap16(Load16(image + 2));
    const uint32_t glyphs = Swap32(Load32(image + 4));
    const uint32_t rangeOffset = Swap32(Load32(image + 20));
    const uint32_t glyphOffset = Swap32(Load32(image + 24));
    if (!TableFits(rangeOffset, ranges, kFfuRangeSize, size) ||
        !TableFits(glyphOffset, glyphs, kFfuGlyphSize, size))
        return -1;
    // The counts and offsets were read into locals above, so the loops below do not depend on the
    // header's byte order.
    SwapHeader(image);
    for (uint32_t r = 0; r < ranges; ++r) {
        uint8_t* entry = image + rangeOffset + size_t{r} * kFfuRangeSize;
        for (size_t field = 0; field < 3; ++field) Swap32At(entry + 4 * field);
    }
    for (uint32_t g = 0; g < glyphs; ++g) {
        uint8_t* entry = image + glyphOffset + size_t{g} * kFfuGlyphSize;
        // Bytes 0 and 1, the width and height, are single bytes and need no swap.
        Swap16At(entry + 2);
        Swap32At(entry + 4);
    }
    return 1;
}

// The slot changes only after every check has passed, so a refused image leaves the earlier font
// in place, though the new image's bytes may have been converted. The image is not copied and must
// stay in memory while the slot uses it.
bool FontSlot::Open(void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    if (CheckHeader(bytes, size) < 0 || size < kFfuHeaderSize) return false;
    ByteReader in(bytes, size);
    const uint16_t magic = in.u16At(0);
    const uint16_t ranges = in.u16At(2);
    const uint32_t glyphs = in.u32At(4);
    const uint8_t flags = in.u8At(15);
    const uint32_t ranges0 = in.u32At(20);
    const uint32_t glyphs0 = in.u32At(24);
    const uint32_t bitmaps0 = in.u32At(28);
    if (!in.ok() || magic != kFfuMagic) return false;
    if (!TableFits(ranges0, ranges, kFfuRangeSize, size) ||
        !TableFits(glyphs0, glyphs, kFfuGlyphSize, size) || bitmaps0 > size)
        return false;
    if ((flags & kFlagPalette) && !RangeFits(kFfuPaletteOffset, kFfuPaletteSize, size)) return false;
    // Every glyph's bitmap lies inside the image, so the rasterisers need no size of it.
    for (uint32_t g = 0; g < glyphs; ++g) {
        const uint64_t entry = glyphs0 + uint64_t{g} * kFfuGlyphSize;
        // Added in 64 bits, so two large 32-bit offsets cannot wrap back into the image.
        const uint64_t start = uint64_t{bitmaps0} + in.u32At(entry + 4);
        if (!RangeFits(start, in.u16At(entry + 2), size)) return false;
    }

    // Also drops the callbacks, geometry, cache array and half-width state of an earlier font, so
    // all of these must be set again afterwards.
    Clear();
    image = bytes;
    imageSize = size;
    format = in.u8At(8);
    maxWidth = in.u8At(9);
    glyphHeight = in.u8At(10);
    codeKind = in.u8At(12);
    bandTop = in.u8At(13);
    bandBottom = in.u8At(14);
    background = in.u8At(35);
    hasPalette = flags & kFlagPalette;
    rangeCount = ranges;
    glyphCount = glyphs;
    rangeOffset = ranges0;
    glyphOffset = glyphs0;
    bitmapOffset = bitmaps0;
    if (hasPalette) {
        for (uint32_t i = 0; i < 16; ++i) {
            // The image stores blue, green, red, alpha; the slot keeps red, green, blue, alpha,
            // ready to be copied into a 32-bit page.
            const uint8_t* bgra = bytes + kFfuPaletteOffset + 4 * i;
            palette[i][0] = bgra[2];
            palette[i][1] = bgra[1];
            palette[i][2] = bgra[0];
            palette[i][3] = bgra[3];
        }
    }
    utf8Text = 0;
    bandTrim = 1;
    colorMode = 1;
    // Reads the image pointer, range offset and range count, so it comes after they are set.
    BuildRangeIndex();
    return true;
}

void FontSlot::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // Until SetPageId is called a page's id is its own number.
    for (uint32_t i = 0; i < kFontPageMax; ++i) pageIds[i] = i;
    halfPageId = kFontHalfWidthPageId;
}

void FontSlot::BuildRangeIndex() {
    rangeIndexPresent = 0;
    rangeSampleCount = SampleCountFor(rangeCount);
    if (rangeSampleCount == 0 || image == nullptr) return;
    // Rounded down: 130 ranges with 20 samples give a step of 6, so the samples are ranges 0, 6
    // and on to 114. FindGlyph scans on from the last sample to reach ranges 115 to 129.
    const auto step = static_cast<uint32_t>(static_cast<float>(rangeCount) /
                                            static_cast<float>(rangeSampleCount));
    for (uint32_t i = 0; i < rangeSampleCount; ++i) {
        const uint32_t range = std::min<uint32_t>(i * step, rangeCount - 1u);
        rangeSampleRange[i] = range;
        rangeSampleCode[i] = Load32(image + rangeOffset + size_t{range} * kFfuRangeSize);
    }
    rangeIndexPresent = 1;
}

// Relies on ranges sorted by first code. The samples only move the start of the scan forward; the
// scan itself decides. A null glyph pointer asks just whether the code exists.
bool FontSlot::FindGlyph(uint32_t code, FfuGlyph* glyph) const {
    if (image == nullptr) return false;
    uint32_t range = 0;
    if (rangeIndexPresent) {
        // Searched from the top for the last sample not above the code. Sample 0 needs no test,
        // since range 0 is already the default.
        for (uint32_t i = rangeSampleCount - 1; i >= 1; --i) {
            if (rangeSampleCode[i] <= code) {
                range = rangeSampleRange[i];
                break;
            }
        }
    }
    for (; range < rangeCount; ++range) {
        const uint8_t* entry = image + rangeOffset + size_t{range} * kFfuRangeSize;
        const uint32_t first = Load32(entry);
        // As the ranges ascend, a code below this start lies in a gap and no later range can hold
        // it.
        if (code < first) return false;
        // The end code is exclusive.
        if (code >= Load32(entry + 4)) continue;
        // The third field is the glyph number of the range's first code: with first 0x41 and
        // number 100, code 0x43 is glyph 102. The sum is kept to 16 bits.
        const uint32_t number = (Load32(entry + 8) + code - first) & 0xFFFF;
        if (number >= glyphCount) return false;
        const uint8_t* found = image + glyphOffset + size_t{number} * kFfuGlyphSize;
        if (glyph != nullptr) {
            glyph->width = found[0];
            glyph->height = found[1];
            glyph->byteSize = Load16(found + 2);
            // Made relative to the start of the image, so BitsOf need not add the bitmap base.
            glyph->bitmapOffset = bitmapOffset + Load32(found + 4);
        }
        return true;
    }
    return false;
}

// Returns 0 for a character, 1 with length 0 at the terminator and -1 with length 1 for a bad
// byte, so a caller can step past it. The code is the raw bytes joined, not a Unicode value: E3 81
// 82 gives 0xE38182, the form the font's ranges are searched with.
int32_t FontSlot::DecodeChar(const uint8_t* text, uint32_t* code, uint32_t* length) const {
    uint32_t c = 0, n = 0;
    int32_t result = 0;
    const uint32_t b0 = text != nullptr ? text[0] : 0;
    // The bytes after the first, none of them the terminator.
    auto sequence = [&](uint32_t count) {
        c = b0;
        for (uint32_t i = 1; i < count; ++i) {
            // Stops at the terminator before anything beyond it is read. The code may be half
            // built by then, so callers reset it or start again with one byte.
            if (text[i] == 0) return false;
            c = c << 8 | text[i];
        }
        n = count;
        return true;
    };
    if (b0 == 0) {
        result = 1;
    } else if (codeKind == 1) {
        // The first byte alone sets the length. 0x80 to 0xC1 and 0xF8 upward start no sequence and
        // give 0.
        const uint32_t count = b0 <= 0x7F ? 1 : b0 >= 0xC2 && b0 <= 0xDF ? 2
                             : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF7 ? 4 : 0;
        if (count == 0 || !sequence(count)) {
            c = 0;
            n = 1;
            result = -1;
        }
    } else if (codeKind == 0 && utf8Text == 0) {
        const uint32_t b1 = text[1];
        // The Shift-JIS ranges for two-byte characters: 0x82 0xA0 becomes code 0x82A0. A lead byte
        // without a valid trail byte is taken as a single character.
        const bool lead = (b0 >= 0x81 && b0 <= 0x9F) || (b0 >= 0xE0 && b0 <= 0xFC);
        const bool trail = (b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFC);
        if (!(lead && trail && sequence(2))) sequence(1);
    } else if (codeKind == 0) {
        // A lead byte before the terminator stands alone.
        if (!(b0 > 0x7F && sequence(2))) sequence(1);
    } else {
        n = 1;
        result = -1;
    }
    if (code != nullptr) *code = c;
    if (length != nullptr) *length = n;
    return result;
}

// Marking the entry as used this frame also keeps AllocateCell from evicting it.
int32_t FontSlot::TouchGlyph(uint32_t code) {
    if (entries == nullptr) return -1;
    const int32_t found = FindCode(code);
    if (found < 0 || found >= entriesInUse) return -1;
    entries[found].state = kGlyphUsedThisFrame;
    return found;
}

// Takes free shelf space first and evicts only when no shelf fits or every entry is in use. Each
// shelf is one row of cells and stores the width still free at its right end. Returns -1 if
// nothing can be evicted.
int32_t FontSlot::AllocateCell(uint32_t code, const FfuGlyph& glyph) {
    if (entries == nullptr) return -1;
    // One spare column and one spare row keep neighbouring glyphs apart.
    const uint32_t need = glyph.width + 1u;
    const uint32_t rowHeight = glyphHeight + 1u;
    int32_t chosen = -1;
    if (entriesInUse < capacity) {
        for (uint32_t page = 0; page < pageCount && chosen < 0; ++page) {
            for (uint32_t row = 0; row < rowsPerPage; ++row) {
                uint16_t& free = shelves[page][row];
                if (free < need) continue;
                chosen = entriesInUse++;
                GlyphCacheEntry& entry = entries[chosen];
                entry.page = static_cast<uint8_t>(page);
                // On a page 512 wide, a first glyph of width 20 lands at x 0 and leaves 491 free,
                // so the next one starts at x 21.
                entry.x = static_cast<uint16_t>(pageWidth - free);
                entry.y = static_cast<uint16_t>(row * rowHeight);
                entry.cellWidth = static_cast<uint16_t>(need);
                free = static_cast<uint16_t>(free - need);
                break;
            }
        }
    }
    if (chosen < 0) {
        // Evict the idle entry wide enough that has been idle longest.
        for (uint32_t i = 0; i < entriesInUse; ++i) {
            const GlyphCacheEntry& entry = entries[i];
            // Entries used in a recent frame are passed over, since GetGlyphInfo may still hand
            // out their cells.
            if (entry.state != kGlyphIdle || entry.cellWidth < need) continue;
            if (chosen < 0 || entry.idleSince < entries[chosen].idleSince)
                chosen = static_cast<int32_t>(i);
        }
        if (chosen < 0) return -1;
        // Must run before the entry takes the new code, because the old code leads to its index
        // slot.
        ForgetCode(entries[chosen].code, chosen);
    }
    // A reused cell keeps its page, position and full cell width, so after a narrow glyph it can
    // still take a wide one later.
    GlyphCacheEntry& entry = entries[chosen];
    entry.code = code;
    entry.glyphWidth = glyph.width;
    entry.glyph = glyph;
    entry.state = kGlyphUsedThisFrame;
    entry.idleSince = frame;
    IndexCode(code, chosen);
    return chosen;
}

// Tries code 0, the half-width page, the cache and then a new cell, in that order. Returns 0 on
// success and -1 on failure, and writes the reference and width in both cases if the pointers are
// given.
int32_t FontSlot::GetGlyph(uint32_t code, int32_t* reference, int32_t* width) {
    int32_t ref = kGlyphRefFailed, w = 0, result = -1;
    FfuGlyph glyph{};
    if (code == 0) {
        ref = kGlyphRefCodeZero;
        result = 0;
    } else if (halfReady && code <= 255) {
        // Once that page is built it answers every code up to 255; one without a glyph has width 0
        // and still succeeds.
        ref = kGlyphRefHalfWidth;
        w = halfTable[code].width;
        result = 0;
    } else if ((codeKind != 0 || code <= 0xFFFF) && FindGlyph(code, &glyph)) {
        ref = TouchGlyph(code);
        if (ref >= 0) {
            w = entries[ref].glyphWidth;
            result = 0;
        } else {
            ref = AllocateCell(code, glyph);
            if (ref >= 0) {
                GlyphCacheEntry& entry = entries[ref];
                // A page is locked when its first new glyph arrives and stays locked until
                // UnlockPages, so further glyphs share one lock.
                if (!pageLocked[entry.page] && lock != nullptr) {
                    pagePixels[entry.page] = lock(pageIds[entry.page], user);
                    pageLocked[entry.page] = 1;
                }
                uint8_t* pixels = pagePixels[entry.page];
                // The whole cell is redrawn, not just the glyph's width, so nothing of a wider
                // evicted glyph remains beside it.
                if (pixels != nullptr &&
                    Rasterize(glyph, pixels, pageWidth, pageHeight, pageDepth, entry.x, entry.y,
                              entry.cellWidth, glyphHeight + 1u) == 0) {
                    w = glyph.width;
                    result = 0;
                    MarkDirty(entry.page, entry.y, entry.y + glyphHeight + 1u);
                } else {
                    // Given up: the code does not stay in the cache.
                    ForgetCode(code, ref);
                    // With code 0 and an idle state the cell is free to be chosen by a later
                    // eviction.
                    entry.code = 0;
                    entry.state = kGlyphIdle;
                    ref = kGlyphRefFailed;
                }
            } else {
                ref = kGlyphRefFailed;
            }
        }
    }
    if (reference != nullptr) *reference = ref;
    if (width != nullptr) *width = w;
    return result;
}

void FontSlot::FrameTick() {
    ++frame;
    if (entries == nullptr) return;
    for (uint32_t i = 0; i < entriesInUse; ++i) {
        GlyphCacheEntry& entry = entries[i];
        if (entry.state <= kGlyphIdle) continue;
        // Each tick lowers the state one step, and GetGlyph raises it again on use. The frame on
        // which it turns idle is noted so that AllocateCell can pick the longest unused.
        if (--entry.state == kGlyphIdle) entry.idleSince = frame;
    }
}

void FontSlot::UnlockPages() {
    for (uint32_t i = 0; i < kFontPageMax; ++i) {
        if (!pageLocked[i]) continue;
        // Called before the fields are cleared, so the page's dirty rows are still set during the
        // callback.
        if (unlock != nullptr) unlock(pageIds[i], user);
        pageLocked[i] = 0;
        // The pointer holds only while the page is locked; the next new glyph locks it again.
        pagePixels[i] = nullptr;
        dirtyTop[i] = dirtyBottom[i] = 0;
    }
}

// Draws one glyph into a cell, clipped to the page. Returns -1 for a missing image or page or an
// unsupported pair of format and depth: 32-bit pages take formats 1 and 3, 4-bit pages take 1, 2,
// 3 and 5.
int32_t FontSlot::Rasterize(const FfuGlyph& glyph, uint8_t* pixels, uint32_t pw, uint32_t ph,
                            uint32_t depth, uint32_t x, uint32_t y, uint32_t cellWidth,
                            uint32_t cellHeight) const {
    const bool depth32 = depth == 32 && (format == 1 || format == 3);
    const bool depth4 = depth == 4 && (format == 1 || format == 2 || format == 3 || format == 5);
    if (image == nullptr || pixels == nullptr || !(depth32 || depth4)) return -1;
    // A cell starting off the page counts as drawn. The test also keeps the subtractions below
    // from wrapping.
    if (x >= pw || y >= ph) return 0;
    const GlyphBits bits = BitsOf(image, glyph);
    uint32_t cw = std::min(cellWidth, pw - x);
    uint32_t ch = std::min(cellHeight, ph - y);
    const uint32_t rows = std::min(bits.rows, ch);

    if (depth32) {
        // Limited by the row's data as well as the cell: 2 bytes a row in format 1 hold 16 pixels.
        const uint32_t columns = std::min<uint64_t>(cw, uint64_t{bits.rowBytes} * PixelsPerByte(format));
        for (uint32_t r = 0; r < ch; ++r) {
            uint8_t* line = pixels + (size_t{y + r} * pw + x) * 4;
            // Clears the full cell line, including the gap column and the rows below the glyph,
            // before drawing.
            std::memset(line, 0, size_t{cw} * 4);
            if (r >= rows) continue;
            for (uint32_t px = 0; px < columns; ++px) {
                const uint32_t v = PackedPixel(bits, format, r, px);
                uint8_t* out = line + size_t{px} * 4;
                if (format == 3 && hasPalette) {
                    std::memcpy(out, palette[v], 4);
                } else {
                    out[0] = out[1] = out[2] = 255;
                    // Coverage goes into alpha over white. Multiplying by 17 spreads 0..15 over
                    // 0..255, so 8 becomes 136.
                    out[3] = static_cast<uint8_t>(format == 1 ? (v ? 255 : 0) : v * 17);
                }
            }
        }
        return 0;
    }

    // 4-bit pages: decode into the scratch area, then pack two pixels a byte.
    cw = std::min(cw, kFontScratchSize);
    ch = std::min(ch, kFontScratchSize);
    uint8_t scratch[kFontScratchSize * kFontScratchSize];
    // Pixels the glyph does not cover keep the palette's background index, or 0 without a palette.
    std::memset(scratch, hasPalette ? background & 15 : 0, sizeof scratch);
    if (format == 5) {
        DecodeRle(bits, glyph.width, glyph.height, hasPalette, scratch, cw, ch);
    } else {
        const uint32_t columns = std::min<uint64_t>(cw, uint64_t{bits.rowBytes} * PixelsPerByte(format));
        for (uint32_t r = 0; r < std::min(rows, ch); ++r) {
            for (uint32_t px = 0; px < columns; ++px) {
                const uint32_t v = PackedPixel(bits, format, r, px);
                if (format == 1) {
                    // A set bit takes 3, the highest value format 2 can hold; a clear bit leaves
                    // the background.
                    if (v) scratch[r * kFontScratchSize + px] = 3;
                } else {
                    scratch[r * kFontScratchSize + px] = static_cast<uint8_t>(v);
                }
            }
        }
    }
    const uint64_t pageBytes = uint64_t{pw} * ph / 2;
    for (uint32_t r = 0; r < ch; ++r) {
        for (uint32_t i = 0; i < cw; i += 2) {
            const uint64_t at = (uint64_t{pw} * (y + r) + x + i) / 2;
            if (at >= pageBytes) break;
            const uint8_t left = scratch[r * kFontScratchSize + i];
            const uint8_t right = i + 1 < cw ? scratch[r * kFontScratchSize + i + 1] : 0;
            // The left pixel goes into the low nibble: 3 followed by 10 is stored as 0xA3.
            pixels[at] = static_cast<uint8_t>((left & 15) | (right & 15) << 4);
        }
    }
    return 0;
}

// Returns the page id, or -1 if the glyph cannot be drawn now. The outputs are written either way
// and are 0 on failure.
int32_t FontSlot::GetGlyphInfo(uint32_t code, int32_t reference, int32_t* x, int32_t* y,
                               int32_t* width, int32_t* height, int32_t* pw, int32_t* ph) const {
    int32_t ox = 0, oy = 0, ow = 0, oh = 0, opw = 0, oph = 0, result = -1;
    if (image != nullptr && reference >= 0 && entries != nullptr) {
        int32_t index = reference;
        // For kind 0 the entry is looked up again by code, so a reference kept from earlier still
        // finds the glyph if it has moved to another cell.
        if (codeKind == 0) index = FindCode(code);
        if (index >= 0 && index < entriesInUse && entries[index].state >= kGlyphUsedLastFrame) {
            const GlyphCacheEntry& entry = entries[index];
            ox = entry.x;
            oy = entry.y;
            ow = entry.glyphWidth;
            oh = glyphHeight;
            opw = static_cast<int32_t>(pageWidth);
            oph = static_cast<int32_t>(pageHeight);
            result = static_cast<int32_t>(pageIds[entry.page]);
        }
    } else if (image != nullptr && reference == kGlyphRefHalfWidth && halfReady && code <= 255 &&
               halfTable[code].width != 0) {
        // Reached only for a nonzero width, so a code without a glyph on this page returns -1.
        ox = halfTable[code].x;
        oy = halfTable[code].y;
        ow = halfTable[code].width;
        oh = halfMaxHeight;
        opw = static_cast<int32_t>(halfPageWidth);
        oph = static_cast<int32_t>(halfPageHeight);
        result = static_cast<int32_t>(halfPageId);
    }
    // Cuts the empty rows outside the band: a top of 4 and a bottom of 28 move y down by 4 and
    // give a height of 24. GetLineHeight uses the same test, and the two must agree.
    if (result >= 0 && bandTrim && bandBottom >= 1 && bandBottom > bandTop) {
        oy += bandTop;
        oh = bandBottom - bandTop;
    }
    if (x) *x = ox;
    if (y) *y = oy;
    if (width) *width = ow;
    if (height) *height = oh;
    if (pw) *pw = opw;
    if (ph) *ph = oph;
    return result;
}

int32_t FontSlot::GetGlyphWidth(uint32_t code) const {
    FfuGlyph glyph{};
    return FindGlyph(code, &glyph) ? glyph.width : -1;
}

uint32_t FontSlot::GetLineHeight() const {
    if (bandTrim && bandBottom >= 1 && bandBottom > bandTop) return bandBottom - bandTop;
    return glyphHeight;
}

void FontSlot::MarkDirty(uint32_t page, uint32_t top, uint32_t bottom) {
    if (page >= kFontPageMax) return;
    bottom = std::min(bottom, pageHeight);
    // Equal top and bottom mean nothing is dirty yet. Otherwise the range grows to cover both:
    // rows 0 to 17 and then 34 to 51 give 0 to 51.
    if (dirtyTop[page] == dirtyBottom[page]) {
        dirtyTop[page] = top;
        dirtyBottom[page] = bottom;
    } else {
        dirtyTop[page] = std::min(dirtyTop[page], top);
        dirtyBottom[page] = std::max(dirtyBottom[page], bottom);
    }
}

void FontSlot::SetPageCallbacks(FontLockFn lockFn, uintptr_t userWord) {
    lock = lockFn;
    user = userWord;
}

void FontSlot::SetUnlockCallback(FontUnlockFn unlockFn) {
    unlock = unlockFn;
}

// Needs the glyph sizes read by Open. A 512 by 512 page with width and height 23 gives 22 rows by
// 21 columns, so 462 entries for one page. The shelves are laid out only by ResetCache, so the
// cache array must be set after this.
uint32_t FontSlot::SetPageGeometry(uint32_t width, uint32_t height, uint32_t depth, uint32_t count) {
    pageWidth = std::min(width, kPageWidthMax);
    pageHeight = std::min(height, kPageWidthMax);
    pageDepth = depth;
    pageCount = std::clamp<uint32_t>(count, 1, kFontPageMax);
    const uint64_t rows = pageHeight / (glyphHeight + 1u) + 1;
    const uint64_t columns = pageWidth / (maxWidth + 1u);
    capacity = static_cast<uint32_t>(std::min<uint64_t>(rows * columns * pageCount, kFontCapacityMax));
    return capacity;
}

void FontSlot::SetPageId(uint32_t i, uint32_t id) {
    if (i < kFontPageMax) pageIds[i] = id;
}

// The bytes the caller must provide to SetCacheBuffer, valid once the geometry is set.
size_t FontSlot::GetCacheSize() const {
    return image != nullptr ? size_t{capacity} * sizeof(GlyphCacheEntry) : 0;
}

// The array is used in place and must hold as many entries as the capacity. A null array leaves
// the cache off, and GetGlyph then fails for codes that need a cell.
void FontSlot::SetCacheBuffer(GlyphCacheEntry* array) {
    entries = array;
    ResetCache();
}

void FontSlot::ResetCache() {
    for (auto& page : shelves)
        for (uint16_t& free : page) free = static_cast<uint16_t>(pageWidth);
    // Empty is -1 because 0 is a valid entry number.
    std::fill(std::begin(codeIndex), std::end(codeIndex), int16_t{-1});
    if (entries != nullptr) std::memset(static_cast<void*>(entries), 0, GetCacheSize());
    entriesInUse = 0;
    // Limited to the rows the shelf table can hold, which AllocateCell relies on when it indexes
    // it.
    rowsPerPage = static_cast<uint16_t>(std::min(pageHeight / (glyphHeight + 1u), kFontShelfRows));
}

// Only measures: it returns the page height to create, or 0 if there is nothing to place. Until
// BuildHalfWidthPage runs, the ready flag stays 0 and these codes go through the normal cache.
uint32_t FontSlot::PrepareHalfWidth(uint32_t width, uint32_t depth) {
    std::memset(halfTable, 0, sizeof halfTable);
    halfMaxWidth = halfMaxHeight = 0;
    halfGlyphCount = 0;
    halfReady = 0;
    if (image == nullptr || width == 0) return 0;
    uint32_t x = 0, rows = 1;
    for (uint32_t c = 0; c < 256; ++c) {
        FfuGlyph glyph{};
        if (!FindGlyph(c, &glyph)) continue;
        ++halfGlyphCount;
        halfMaxWidth = std::max(halfMaxWidth, glyph.width);
        halfMaxHeight = std::max(halfMaxHeight, glyph.height);
        const uint32_t advance = glyph.width + 1u;
        // A row must keep at least one column free: at width 256 with advances of 17, 15 glyphs
        // reach 255 and the 16th starts a new row. BuildHalfWidthPage breaks rows by the same
        // test, or its glyphs would outgrow the height found here.
        if (x + advance >= width) {
            ++rows;
            x = 0;
        }
        x += advance;
    }
    if (halfGlyphCount == 0 || halfMaxWidth == 0 || halfMaxHeight == 0) return 0;
    halfPageWidth = std::min(width, kPageWidthMax);
    halfPageDepth = depth;
    // 10 rows of 17 pixels need 170 and become 256; 7 rows need 119 and become 128.
    halfPageHeight = RoundUpPowerOfTwo(rows * (halfMaxHeight + 1u), kHalfPageMinHeight);
    return halfPageHeight;
}

// Needs the sizes left by PrepareHalfWidth. The given index is what GetGlyphInfo returns as page
// id, while the lock and unlock callbacks get the fixed half-width id.
void FontSlot::BuildHalfWidthPage(uint32_t textureIndex) {
    halfPageId = textureIndex;
    halfReady = 1;
    halfPagePixels = lock != nullptr ? lock(kFontHalfWidthPageId, user) : nullptr;
    uint32_t x = 0, y = 0;
    for (uint32_t c = 0; c < 256; ++c) {
        FfuGlyph glyph{};
        if (!FindGlyph(c, &glyph)) continue;
        const uint32_t advance = glyph.width + 1u;
        if (x + advance >= halfPageWidth) {
            y += halfMaxHeight + 1u;
            x = 0;
        }
        // Positions are recorded even when no pixels could be locked, so only the drawing is
        // skipped.
        halfTable[c] = {static_cast<uint16_t>(std::min(x, kPageWidthMax)),
                        static_cast<uint16_t>(std::min(y, kPageWidthMax)), glyph.width};
        if (halfPagePixels != nullptr)
            Rasterize(glyph, halfPagePixels, halfPageWidth, halfPageHeight, halfPageDepth, x, y,
                      advance, halfMaxHeight + 1u);
        x += advance;
    }
    if (unlock != nullptr) unlock(kFontHalfWidthPageId, user);
    halfPagePixels = nullptr;
}

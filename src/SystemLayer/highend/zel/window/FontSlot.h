// One of the eleven font slots that both text engines draw through: a loaded FFU font
// image, and a cache that rasterises its glyphs on first use into cells of large page
// textures and keeps them there while they are drawn. Codes 0..255 are rasterised once
// into a half-width page of their own. The slot reads the image in place; Open checks
// every table, offset and size of it first, so later lookups stay inside the image.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFontSlotCount = 11;
constexpr uint32_t kFontPageMax = 8;           // page textures of a slot, half-width page included
constexpr uint32_t kFontHalfWidthPageId = 8;   // the page id of the half-width page
constexpr uint32_t kFontShelfRows = 32;        // shelf rows per page at most
constexpr uint32_t kFontCapacityMax = 32767;   // entries the i16 code index can name
constexpr uint32_t kFontRangeSamplesMax = 100;
constexpr uint32_t kFontScratchSize = 128;     // side of the 4-bit pages' decode area

// FFU header fields (offsets from the start of the image).
constexpr uint16_t kFfuMagic = 0x4655;
constexpr size_t kFfuHeaderSize = 40;
constexpr size_t kFfuPaletteOffset = 40;
constexpr size_t kFfuPaletteSize = 16 * 4;
constexpr size_t kFfuRangeSize = 12;
constexpr size_t kFfuGlyphSize = 8;

// Glyph references handed out by the lookups.
enum : int32_t {
    kGlyphRefCodeZero = -1,   // the code 0
    kGlyphRefFailed = -2,     // no glyph, or no cell for it
    kGlyphRefHalfWidth = -3,  // a cell of the half-width page (codes 0..255)
};

// Use states of a cache entry.
enum : uint8_t {
    kGlyphNeverUsed = 0,
    kGlyphIdle = 1,
    kGlyphUsedLastFrame = 2,
    kGlyphUsedThisFrame = 3,
};

// A glyph entry of the image, with its bitmap located.
struct FfuGlyph {
    uint8_t width;
    uint8_t height;         // bitmap rows
    uint16_t byteSize;
    uint32_t bitmapOffset;  // from the start of the image, checked at open
};

struct GlyphCacheEntry {
    uint32_t code;
    uint8_t page;
    uint16_t x, y;          // the cell in the page
    uint8_t glyphWidth;
    uint16_t cellWidth;     // glyph width + 1: the room the cell takes on its shelf
    uint8_t state;          // kGlyph* use state
    uint32_t idleSince;     // frame counter when the entry became idle
    FfuGlyph glyph;
};

struct HalfWidthCell {
    uint16_t x, y;
    uint8_t width;          // 0: the code has no glyph
};

// Page access: the lock callback answers the page's pixels (rows of page-width pixels,
// kept from one lock to the next), the unlock callback uploads what was written.
using FontLockFn = uint8_t* (*)(uint32_t pageId, uintptr_t user);
using FontUnlockFn = void (*)(uint32_t pageId, uintptr_t user);

struct GptTexture;

// The record is plain data: the window system's start-up zero-fills it, which is an
// empty slot.
struct FontSlot {
    uint8_t* image;          // the opened image, null while unbound
    size_t imageSize;
    uint8_t codeKind;        // header byte 12
    uint8_t maxWidth;        // header byte 9
    uint8_t glyphHeight;     // header byte 10
    uint8_t format;          // header byte 8
    uint8_t bandTop, bandBottom;  // header bytes 13 and 14
    uint8_t hasPalette;
    uint8_t background;      // header byte 35
    uint16_t rangeCount;
    uint32_t glyphCount;
    uint32_t rangeOffset, glyphOffset, bitmapOffset;
    uint32_t capacity;
    uint8_t halfMaxWidth, halfMaxHeight;
    uint16_t halfGlyphCount;
    uint32_t pageIds[kFontPageMax];
    uint8_t* pagePixels[kFontPageMax];
    uint8_t pageLocked[kFontPageMax];
    // Rows written into each page since its last unlock: the band to upload.
    uint32_t dirtyTop[kFontPageMax], dirtyBottom[kFontPageMax];
    uint32_t pageWidth, pageHeight, pageDepth, pageCount;
    FontLockFn lock;
    FontUnlockFn unlock;
    uintptr_t user;
    GlyphCacheEntry* entries;  // capacity entries, in the order they were made
    uint16_t entriesInUse;
    uint16_t shelves[kFontPageMax][kFontShelfRows];  // free width at the right of each row
    uint16_t rowsPerPage;
    uint32_t frame;
    // Code kind 0: the cache entry of each 16-bit code, -1 none. Code kind 1: an open
    // hash of the entries by code, so that a hit needs no scan of the entries.
    int16_t codeIndex[65536];
    uint32_t rangeIndexPresent;
    uint32_t rangeSampleCount;
    uint32_t rangeSampleRange[kFontRangeSamplesMax];
    uint32_t rangeSampleCode[kFontRangeSamplesMax];
    uint32_t halfPageId;
    uint8_t* halfPagePixels;
    uint8_t halfReady;
    uint32_t halfPageWidth, halfPageHeight, halfPageDepth;
    HalfWidthCell halfTable[256];
    uint8_t palette[16][4];  // RGBA, converted from the file's BGRA
    uint8_t utf8Text;        // 0 Shift-JIS, 1 UTF-8
    uint8_t bandTrim;
    uint8_t colorMode;
    void* installedImage;    // non-null while the slot is installed
    GptTexture* textures[kFontPageMax];
    uint32_t installedPageCount;
    uint32_t installedHalfHeight;

    // -1 not an FFU image, 0 native order, 1 converted from big-endian in place.
    static int32_t CheckHeader(uint8_t* image, size_t size);
    // Checks and binds the image; false (the record unchanged) when it is rejected.
    bool Open(void* image, size_t size);
    void Clear();
    void BuildRangeIndex();
    // The glyph of a code; false when the font has none.
    bool FindGlyph(uint32_t code, FfuGlyph* glyph) const;
    // 0 a character, 1 end of text (code 0, length 0), -1 an invalid byte (length 1).
    int32_t DecodeChar(const uint8_t* text, uint32_t* code, uint32_t* length) const;
    // Finds or rasterises a glyph: 0 with its reference and width, or -1 (reference -2).
    int32_t GetGlyph(uint32_t code, int32_t* reference, int32_t* width);
    // The code table: the entry of a cached code or -1, entering and removing one.
    int32_t FindCode(uint32_t code) const;
    void IndexCode(uint32_t code, int32_t entry);
    void ForgetCode(uint32_t code, int32_t entry);
    // The cached entry of the code marked used this frame, or -1.
    int32_t TouchGlyph(uint32_t code);
    // A cell for the glyph (a new entry or an evicted idle one), or -1.
    int32_t AllocateCell(uint32_t code, const FfuGlyph& glyph);
    void FrameTick();
    void UnlockPages();
    // Widens the page's band of rows to upload.
    void MarkDirty(uint32_t page, uint32_t top, uint32_t bottom);
    // Writes the glyph into a cell of a page; -1 when the page depth and the format have
    // no rasteriser.
    int32_t Rasterize(const FfuGlyph& glyph, uint8_t* pixels, uint32_t pageWidth,
                      uint32_t pageHeight, uint32_t depth, uint32_t x, uint32_t y,
                      uint32_t cellWidth, uint32_t cellHeight) const;
    // True when every 32-bit texel Rasterize writes is white with a coverage alpha, or
    // clear: only a paletted font of format 3 writes colours.
    bool WritesGreyOnly() const { return !(format == 3 && hasPalette); }
    // Texture index of the page that holds the glyph with its cell, or -1.
    int32_t GetGlyphInfo(uint32_t code, int32_t reference, int32_t* x, int32_t* y, int32_t* width,
                         int32_t* height, int32_t* pageWidth, int32_t* pageHeight) const;
    int32_t GetGlyphWidth(uint32_t code) const;
    uint32_t GetLineHeight() const;
    uint32_t GetMaxWidth() const { return maxWidth; }
    uint32_t GetHalfMaxWidth() const { return halfMaxWidth; }
    uint32_t GetBandTop() const { return image ? bandTop : 0; }
    uint32_t GetBandBottom() const { return image ? bandBottom : 0; }

    void SetPageCallbacks(FontLockFn lockFn, uintptr_t userWord);
    void SetUnlockCallback(FontUnlockFn unlockFn);
    void SetUtf8Text(bool on) { utf8Text = on ? 1 : 0; }
    void SetBandTrim(bool on) { bandTrim = on ? 1 : 0; }
    // The cache's capacity for pages of this geometry.
    uint32_t SetPageGeometry(uint32_t width, uint32_t height, uint32_t depth, uint32_t count);
    void SetPageId(uint32_t i, uint32_t id);
    size_t GetCacheSize() const;
    void SetCacheBuffer(GlyphCacheEntry* array);
    void ResetCache();
    // The half-width page's height for that width (0: no half-width page).
    uint32_t PrepareHalfWidth(uint32_t pageWidth, uint32_t depth);
    void BuildHalfWidthPage(uint32_t textureIndex);
};

// The page textures of the font slots: blank 32-bit pool textures, each with one CPU
// copy of its pixels that the glyph cache writes into and that stays from one lock to
// the next (the cache adds glyphs beside those already drawn). The copy is resident
// only where glyphs were written. An unlock after written rows writes them into the
// texture straight from the copy (the first one writes the whole page). Without a texture pool (headless suites) a page is a record of its
// own that names and sizes it. Tests read the pixels and the written bands back.
#pragma once

#include <cstdint>
#include <vector>

struct GptTexture;

// What the glyphs of a page can hold: any colour, or only grey and alpha (white
// glyphs on clear texels), which the device keeps in half the memory.
enum class FontPageColours { Any, GreyAlpha };
// A texture of width x height RGBA pixels, zero-filled; null for a size of 0.
GptTexture* FontTextureCreate(const char* name, uint32_t width, uint32_t height,
                              FontPageColours colours = FontPageColours::Any);
// The pixels for writing, kept from one lock to the next.
uint8_t* FontTextureLock(GptTexture* texture);
// Ends the access; rows top..bottom (exclusive) were written since the last unlock
// (an empty band uploads nothing).
void FontTextureUnlock(GptTexture* texture, uint32_t top, uint32_t bottom);
void FontTextureRelease(GptTexture* texture);

struct FontTextureBand {
    uint32_t top, bottom;
};
struct FontTextureInfo {
    const char* name;
    uint32_t width, height;
    uint32_t locks;
    std::vector<FontTextureBand> uploads;  // one band per unlock
    const uint8_t* pixels;
};
// What a live texture holds, or null for one that is not (or no longer) live.
const FontTextureInfo* FontTextureInspect(const GptTexture* texture);
uint32_t FontTextureLiveCount();

// Stand-in for the pool textures of the font pages until the texture pool lands: a
// page is a CPU buffer of RGBA pixels that keeps its contents between locks, and each
// unlock records the band of rows that the real texture would upload. Tests read the
// pixels and the bands back.
#pragma once

#include <cstdint>
#include <vector>

struct GptTexture;

// A texture of width x height RGBA pixels, zero-filled; null when the test makes the
// creation fail (StubFailCall("FontTextureCreate")) or a size is 0.
GptTexture* FontTextureCreate(const char* name, uint32_t width, uint32_t height);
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

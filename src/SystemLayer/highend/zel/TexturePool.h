// The texture pool: every game-side texture (character pictures, backgrounds, window
// parts, movie frames) is one of a fixed number of entries, made blank, from a TID
// image in memory, or from a TID file that the file service loads in the background.
// Releases are deferred to the next per-frame upkeep, so that a texture released
// while a frame is being recorded is still there when that frame is replayed.
//
// Entries stand in five lists: free, ready (the device texture exists and the entry
// has been handed over), loading (made from a converted image or waiting for its
// file), failed (its file could not be read, or its image was refused or could not
// be made into a texture: it never becomes ready, and stays its owner's until
// released) and released. An entry is ready, for every reader, when its descriptor
// has a device texture. Main thread only; load completions come through the file
// service's update on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GptTexture.h"

struct FsoLoadRequest;

// The pool's size as the renderer's start makes it; there is no growth.
constexpr uint32_t kGptTexturePoolEntries = 512;
// The largest TID file a load takes: the size comes from the archive's index, so a
// damaged index cannot ask for more.
constexpr uint64_t kGptTextureLoadLimit = uint64_t{64} << 20;
// Load and copy buffers are aligned like this.
constexpr size_t kGptTextureBufferAlignment = 128;

struct GptTexturePool {
    AdvList free;
    AdvList ready;
    AdvList loading;
    AdvList release;
    AdvList failed;
    GptTexture* entries;  // allocated with the pool; positions never change
    uint32_t entryCount;
};

// How a TID image becomes a texture: converted ones are copied, made and handed over
// at the next upkeep; direct ones (DXT) are made from the caller's data at once.
enum class GptTidCreateType { Invalid, Converted, Direct };
GptTidCreateType gptClassifyTid(const void* tid, size_t size);

// Makes the pool with that many entries, every one free in array order; false when
// it exists already or the memory is not there. The renderer's start calls it.
bool gptCreateTexturePool(uint32_t entries);
// The pool, or null before it is made (diagnostics and tests read its lists).
const GptTexturePool* gptGetTexturePool();

// A blank texture of width x height 32-bit texels (pixel format 5, one level, linear
// filters) named name; the fourth word is accepted and not used. On the ready list;
// when the device texture cannot be made, the entry is answered in no list (drawn
// untextured, released as usual). Null when no entry is free.
GptTexture* gptCreateTexture(const char* name, int32_t width, int32_t height, uint32_t unused = 0);
// The same for rows written only in grey (three equal colour bytes) and alpha: they
// are written and sampled as 32-bit texels, and the device keeps two bytes a texel.
GptTexture* gptCreateGreyAlphaTexture(const char* name, int32_t width, int32_t height);
// A texture from a TID image of size bytes in memory; the first word is not used.
// The image is read only during the call. Null for an image that is not a TID, of a
// kind no texture takes (16 bits, DXT2, DXT4), or when no entry is free; an image
// whose check or texture creation fails gives a failed entry.
GptTexture* gptCreateTextureDataTid(const char* unused, const void* tid, size_t size);
// A texture whose TID file loads through the file service: the entry at once (on the
// loading list), or null when the file is absent or too large, no entry is free, or
// the load cannot be queued. A name names the texture by its part after the last
// folder separator (when shorter than 32 characters); otherwise the TID's own name
// does. firstWord non-zero sets the request's first parameter; requestFlags non-zero
// sets its flags word to 2. The screens call it as (2, path, null, 2, 0, 1).
GptTexture* gptCreateTextureLoadTid(int32_t volumeId, const char* path, const char* name,
                                    int32_t priority, int32_t firstWord, int32_t requestFlags);
GptTexture* gptCreateTextureLoadTidMode0(int32_t volumeId, const char* path, const char* name,
                                         int32_t priority, int32_t firstWord = 0);
// The completion of those loads; 1. A load that ends without data, or whose image is
// refused or cannot be made, leaves its entry failed.
uint32_t gptLoadCallBack(void* buffer, FsoLoadRequest* request);

// Aborts a pending load and queues the entry for the next upkeep; false for null, an
// entry outside the pool, and one already free or released (one creation, one
// release).
bool gptReleaseTexture(GptTexture* texture);
// The per-frame upkeep, after the frame's replay and present: loading entries whose
// device texture exists become ready, released entries are destroyed and freed. True.
bool gptUpdateTexturePool();

// The ready list: its count and its i-th entry from the head, null past the end.
uint32_t gptGetTextureCount();
GptTexture* gptGetTextureByIndex(uint32_t index);

// What other modules read of an entry; null reads as an empty, unready texture.
const char* gptGetTextureName(const GptTexture* texture);
bool gptIsTextureReady(const GptTexture* texture);
// True once the entry's load or check failed: it will never be ready. The entry stays
// until released. Null answers false.
bool gptIsTextureFailed(const GptTexture* texture);
// True while a texture still loads: neither ready nor failed. Null answers false, so a
// texture that could not be made, or whose load failed, counts as loaded. Inline, so
// that a stand-in of the pool serves it too.
inline bool gptIsTextureLoading(const GptTexture* texture) {
    return texture != nullptr && !gptIsTextureReady(texture) && !gptIsTextureFailed(texture);
}
uint32_t gptGetTextureWidth(const GptTexture* texture);
uint32_t gptGetTextureHeight(const GptTexture* texture);

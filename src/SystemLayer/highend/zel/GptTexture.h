// The records of the game-side texture pool: an entry (`GptTexture`) and the
// descriptor of its texture (`LowTexture2D`). The primitive renderer reads them at
// replay and when it decides whether a draw can be textured; the pool that owns the
// 512 entries, their lists and their loading is zel/TexturePool. Other modules read
// an entry through the pool's accessors (name, size, readiness), never by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/AdvShared.h"

class CTexture;

// The name field of a descriptor: at most 31 characters and the terminator.
constexpr size_t kGptTextureNameSize = 32;

// Upload status of a texture whose device texture was made.
enum : uint32_t { kLowTextureUploadDone = 10000 };

struct LowTexture2D {
    int32_t width;
    int32_t height;
    CTexture* texture;       // the device texture; null until made
    uint32_t uploadPending;  // 0 after a successful creation
    uint32_t uploadStatus;   // kLowTextureUploadDone when made
    char name[kGptTextureNameSize];  // nul-terminated; empty while a load has not named it
    const void* tid;  // the image being made into the texture; null once creation ends
    uint16_t mipmapCount;
    uint8_t swizzled;      // header flag bit 2
    uint8_t linearFilter;  // header flag bit 4
    uint32_t extendedByte88;
    uint32_t extendedByte89;
    uint32_t bitsPerTexel;
    uint32_t formatClass;
    uint32_t blank;     // 1 for a blank texture made empty, else 0
    uint32_t dataSize;  // the image expanded to 32 bits per texel
    int32_t created;    // 1 once the device texture exists
};

struct GptTexture {
    AdvListNode node;  // its owner is the pool list the entry is on, or null
    LowTexture2D descriptor;
    uintptr_t pendingLoad;  // the file-service request word; cleared when it ends
};

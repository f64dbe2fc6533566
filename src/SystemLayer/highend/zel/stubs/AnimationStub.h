// Stand-in for what the container upload still needs of the animation libraries
// until they land: the frame-animation file work and its set-up, and the texture
// table of layout (TIB/TIL) images. The set-up is recorded. Tests place the texture
// table where they like.
#pragma once

#include <cstddef>
#include <cstdint>

// The file work in front of an uploaded frame-animation image.
struct LR_FileWork {
    uint8_t* image;  // the copy behind the work
    size_t imageSize;
    uint32_t group;
    uint32_t state[81];
};

struct LrpSystem;
extern LrpSystem* gLumenreelSystem;

constexpr size_t kTiTextureSize = 780;
constexpr size_t kTiTextureName = 512;
constexpr size_t kTiTextureNameSize = 140;
constexpr size_t kTiTextureHandle = 652;
constexpr size_t kTiTextureCount = 20;  // the layout image's word with the count

void LumenreelInitFileWork(LrpSystem* system, LR_FileWork* work, uint8_t* image, size_t size,
                           uint32_t group);
// The layout's texture table (780-byte entries, the count in its word at byte 20),
// or null outside the image.
const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size);

// Test helpers: where the tables stand in every image of their kind.
void StubSetTiTextureTable(uint32_t offset);
void StubResetAnimationTables();

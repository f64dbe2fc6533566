// Stand-in for what the container upload still needs of the layout library until it
// lands: the texture table of layout (TIB/TIL) images. Tests place the table where
// they like.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kTiTextureSize = 780;
constexpr size_t kTiTextureName = 512;
constexpr size_t kTiTextureNameSize = 140;
constexpr size_t kTiTextureHandle = 652;
constexpr size_t kTiTextureCount = 20;  // the layout image's word with the count

// The layout's texture table (780-byte entries, the count in its word at byte 20),
// or null outside the image.
const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size);

// Test helpers: where the tables stand in every image of their kind.
void StubSetTiTextureTable(uint32_t offset);
void StubResetAnimationTables();

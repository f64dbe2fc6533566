// Stand-in for the animation libraries until they land: the checks and accessors
// that the container upload calls on frame-animation (LRD) and layout (TIB/TIL)
// images, and the frame-animation file work. Each call that
// does work is recorded. Tests place the texture tables where they like.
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

constexpr size_t kLrdResourceSize = 848;
constexpr size_t kLrdResourceHandle = 592;  // the run-time handle word
constexpr size_t kTiTextureSize = 780;
constexpr size_t kTiTextureName = 512;
constexpr size_t kTiTextureNameSize = 140;
constexpr size_t kTiTextureHandle = 652;
constexpr size_t kTiTextureCount = 20;  // the layout image's word with the count

// 0 when the data begins with "LRD", non-zero otherwise.
int32_t LrdCheckMagic(const void* data, size_t size);
// The part of path after its last slash or backslash, its extension upper-cased,
// cut to fit size with its terminator.
void LrdResourceName(const char* path, char* destination, size_t size);
// Section n of the image and its entry count, or null outside the image.
const uint8_t* LrdGetSection(const uint8_t* image, size_t size, uint32_t n, uint32_t* count);
void LumenreelInitFileWork(LrpSystem* system, LR_FileWork* work, uint8_t* image, size_t size,
                           uint32_t group);
// The layout's texture table (780-byte entries, the count in its word at byte 20),
// or null outside the image.
const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size);

// Test helpers: where the tables stand in every image of their kind.
void StubSetLrdTextureSection(uint32_t offset, uint32_t count);
void StubSetTiTextureTable(uint32_t offset);
void StubResetAnimationTables();

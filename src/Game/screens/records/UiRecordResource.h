// The pictures the record pages share, loaded once while the record screen is open:
// the four textures of the screen's own drawing (parts sheet, background, character
// background, filter), the thirteen character plates, one scene picture per record
// row and the two three-piece sets of the feeling pages. Plates, scene pictures and
// feeling pieces arrive as data blocks; the pages make their textures from them. One
// instance runs at a time; every accessor answers none while it is not running.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvUtility.h"

struct GptTexture;
struct Task;

constexpr int32_t kUiRecordArchive = 2;       // the game archive
constexpr int32_t kUiRecordReadPriority = 2;
constexpr uint32_t kUiRecordTextures = 4;
constexpr uint32_t kUiRecordPlates = 13;
constexpr uint32_t kUiRecordFeelSets = 2;
constexpr uint32_t kUiRecordFeelPieces = 3;  // background, low, high
constexpr size_t kUiRecordPathSize = 64;

// Texture slots.
enum : uint32_t {
    kUiRecordTexParts = 0,     // "/MARCHING/MARCHING_PARTS.tid"
    kUiRecordTexBg = 1,        // "/MARCHING/MARCHING_BG.tid"
    kUiRecordTexBgSelect = 2,  // "/MARCHING/MARCHING_BG_SELECT.tid"
    kUiRecordTexFilter = 3,    // "/MARCHING/MARCHING_FILTER.tid"
};

// One file read as data: where it comes from, the load while it is pending (0 once
// it has ended), and the block it filled (empty when the read failed).
struct UiRecordResRead {
    int32_t archive;
    char path[kUiRecordPathSize];
    int32_t priority;
    uintptr_t request;
    AdvResourceRecord data;
};

// A scene picture: the scene id, its picture number (0: none, no read) and its read.
struct UiRecordPlotImage {
    uint32_t sceneId;
    uint32_t imageNo;
    UiRecordResRead read;
};

struct UiRecordResourceWork {
    GptTexture* textures[kUiRecordTextures];
    UiRecordResRead* plates;  // kUiRecordPlates
    UiRecordPlotImage* plots;
    uint32_t plotCount;
    UiRecordResRead feel[kUiRecordFeelSets][kUiRecordFeelPieces];
};

// Creates "UiRecordResource" under the parent with the kind and starts every load;
// true when created.
bool UiRecordResource(Task* parent, uint32_t kind);

// Texture n (n < 4), or null.
GptTexture* uiRecordResTexture(uint32_t n);
// The loaded block of plate i + 1 (i < 13), of the first picture of the scene id, of a
// feeling piece; null while absent, pending or failed.
const AdvResourceRecord* uiRecordResCharaPlate(uint32_t i);
const AdvResourceRecord* uiRecordResPlotImage(uint32_t sceneId);
const AdvResourceRecord* uiRecordResFeelPiece(uint32_t set, uint32_t piece);
// True when the resource task holds an entry for the scene id (loaded or not).
bool uiRecordResHasPlotEntry(uint32_t sceneId);
// True while a plate read, or a read of that feeling set, is pending.
bool uiRecordResPlatesPending();
bool uiRecordResFeelSetPending(uint32_t set);

// A texture made from a loaded block with the block's own size; null for none.
GptTexture* uiRecordResMakeTexture(const AdvResourceRecord* data);

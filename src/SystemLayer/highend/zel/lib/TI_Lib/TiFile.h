// UI layout images ("TIB" or "TIL"): a tree of parts, each drawing a list of textured
// quads (items), with a table of the textures the layout uses and per-part data blocks.
// The images come embedded in containers and are outside data: each one is checked once,
// when it enters the library (TI_AcceptImage), and every read afterwards still goes
// through the bounded reader, record by record, so that a damaged part, item or range
// reads as missing instead of reaching past its table.
//
// The library keeps a small table of accepted images {address, size}: the layout
// renderable and the layout runtime take an image's extent from there, and an image that
// is not in the table is never drawn. Values are little-endian at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Record sizes (bytes).
constexpr size_t kTiHeaderSize = 40;
constexpr size_t kTiTextureSize = 780;
constexpr size_t kTiPartSize = 208;
constexpr size_t kTiItemSize = 148;

// Header fields.
constexpr size_t kTiTextureTable = 16;  // offset of the texture table
constexpr size_t kTiTextureCount = 20;  // number of texture entries
constexpr size_t kTiItemTable = 24;
constexpr size_t kTiPartTable = 32;
constexpr size_t kTiPartCount = 36;

// Texture entry fields: the file name (at most 128 characters of its 140 are examined)
// and the run-time texture, a 32-bit registry id the container upload writes (0: none).
constexpr size_t kTiTextureName = 512;
constexpr size_t kTiTextureNameSize = 140;
constexpr size_t kTiTextureNameExamined = 128;
constexpr size_t kTiTextureHandle = 652;

// Part flags.
enum : uint32_t {
    kTiPartRunUnselected = 0x1,  // runs even when a switching parent selects another word
    kTiPartStartHidden = 0x2,
    kTiPartButton = 0x4,          // takes pad and touch input
    kTiPartClip = 0x8,            // clips itself and its children to its rectangle
    kTiPartLinked = 0x10000000u,  // draws the items of the linked part
};

// Item flags.
enum : uint32_t {
    kTiItemFloatCorners = 0x10000,  // corners 1 to 3 are given as positions
};

// Item blend kinds.
enum : int32_t {
    kTiBlendMix = 0,
    kTiBlendAdd = 1,
    kTiBlendSubtract = 2,
};

// Part types whose data blocks this reader knows.
enum : int32_t {
    kTiPartTextWindow = 1,
    kTiPartScrollBar = 20,
    kTiPartListView = 24,
    kTiPartNumber = 30,
    kTiPartSwitch = 34,
};

// Data block layouts.
constexpr size_t kTiTextBytes = 512;    // the zero-terminated text of a text window
constexpr size_t kTiTextParamAt = 512;  // its text parameters
constexpr size_t kTiTextParamSize = 56;
constexpr size_t kTiSwitchValueAt = 584;       // a switch's selected value
constexpr uint32_t kTiSwitchBySelector = 0x2;  // switch word 0: select children by selector

struct TiImage {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct TiHeader {
    uint32_t textureOffset;
    uint32_t textureCount;
    uint32_t itemOffset;
    uint32_t partOffset;
    uint32_t partCount;
};

struct TiPart {
    int32_t selection;  // shown under this page or switch value
    int32_t type;       // the block function number
    int32_t firstItem;
    int32_t itemCount;
    float x, y;  // relative to the parent
    int32_t firstChild;
    int32_t childCount;
    int32_t parent;  // -1 for a root part
    float width, height;
    uint32_t dataOffset;      // from the image start
    uint32_t dataSize;        // 0: no block
    int32_t priority;         // added to the parent's
    uint32_t keyTrackOffset;  // 0: not animated
    uint32_t flags;
    int32_t padKey;  // 1..19 for a button
    uint32_t transition;
    int32_t linkedPart;  // -1: none
};

struct TiItem {
    uint32_t flags;
    int32_t texel[8];  // x0, y0 .. x3, y3: top-left, top-right, bottom-right, bottom-left
    float uv[8];       // the same corners' texture coordinates
    float x, y;        // corner 0, relative to the part
    int32_t texture;   // texture entry, -1 for none
    float corners[6];  // corners 1 to 3 relative to the part, with kTiItemFloatCorners
    int32_t blend;
};

// A text window's block: the text when it ends within its 512 bytes, and its text
// parameters when the block holds them.
struct TiTextBlock {
    std::string_view text;
    const uint8_t* params;  // kTiTextParamSize bytes, or null
};

// The header of an image with either magic and a complete header; false otherwise.
bool TI_ReadHeader(TiImage image, TiHeader* header);
// Part n of the part table; false outside the table.
bool TI_ReadPart(TiImage image, const TiHeader& header, int32_t n, TiPart* part);
// Item k of the item table; false when the record lies outside the image.
bool TI_ReadItem(TiImage image, const TiHeader& header, int32_t k, TiItem* item);
// The texture entry n's run-time texture id; 0 outside the table.
uint32_t TI_TextureHandle(TiImage image, const TiHeader& header, int32_t n);
// The texture entry n's name, cut at its first zero within 128 characters; empty outside.
std::string_view TI_TextureName(TiImage image, const TiHeader& header, int32_t n);
// The layout's texture table (780-byte entries, the count in header word 20), or null
// when the image has no header or the table does not fit it.
const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size);
// The part's data block; false when it has none or the block lies outside the image.
bool TI_GetDataBlock(TiImage image, const TiPart& part, const uint8_t** block, size_t* size);
bool TI_ReadTextBlock(TiImage image, const TiPart& part, TiTextBlock* out);
// A switch's flag word and selected value; false when the block is too small for the value.
bool TI_ReadSwitchBlock(TiImage image, const TiPart& part, uint32_t* flags, int32_t* value);

// The whole image: the magic, the header, the texture table and the part table inside
// it, the item table's start inside it. Records are checked again when read.
bool TI_CheckImage(const void* bytes, size_t size);
// Checks the image and records it (an address already recorded takes the new size).
bool TI_AcceptImage(const void* bytes, size_t size);
void TI_ForgetImage(const void* bytes);
// The accepted image at that address; false when it was never accepted or was forgotten.
bool TI_FindImage(const void* bytes, TiImage* image);

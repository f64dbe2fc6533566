// TID texture files: a small header, one or more image descriptors, optional palettes
// and the pixel data of each image with its mipmaps. The texture pool and the
// container upload hand TID images to texture creation, and every other reader
// reaches the file through the accessors here, which read each field at its fixed
// offset within the data they are given and answer 0 or null for anything outside it.
// `TidCheck` validates a whole image once where it enters, so that later accessors
// and the texel copies can rely on every level and palette lying inside the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The bounded TID data: its address and its size in bytes.
struct TidImage {
    const uint8_t* data;
    size_t size;
};

constexpr uint32_t kTidHeaderSize = 16;          // magic, flags, image count
constexpr uint32_t kTidExtendedHeaderSize = 24;  // + extension count, descriptor table offset
constexpr uint32_t kTidDescSize = 64;            // plain descriptors, from offset 16
constexpr uint32_t kTidExtendedDescSize = 96;    // extended descriptors, at the table offset
constexpr uint32_t kTidNameSize = 32;            // the image name field of a descriptor
constexpr uint32_t kTidExtendedPaletteOffset = 128;  // every palette of an extended TID

// Header field offsets.
enum : uint32_t {
    kTidOffsetFlags = 3,
    kTidOffsetImageCount = 12,
    kTidOffsetExtensionCount = 16,
    kTidOffsetDescTable = 20,
};

// Descriptor field offsets.
enum : uint32_t {
    kTidDescWidth = 36,
    kTidDescHeight = 40,
    kTidDescBitCount = 44,
    kTidDescMipCount = 50,  // 16 bits
    kTidDescDataSize = 56,
    kTidDescDataOffset = 60,
    kTidDescPixelFormatFlags = 64,  // extended only, from here on
    kTidDescFourCC = 68,
    kTidDescExtByte0 = 88,
    kTidDescExtByte1 = 89,
};

// Flags byte of the header.
enum : uint8_t {
    kTidFlagBigEndian = 0x01,  // every 16- and 32-bit header and descriptor field
    kTidFlagArgb = 0x02,       // texel and palette bytes hold alpha first; clear: RGBA
    kTidFlagSwizzled = 0x04,   // texels (or compressed blocks) in Morton order
    kTidFlagLinear = 0x10,     // filtered linearly, else nearest
    kTidFlagExtended = 0x80,   // 96-byte descriptors at the table offset
};

// Pixel-format flags of extended descriptors.
enum : uint32_t {
    kTidPfAlpha = 0x2,
    kTidPfFourCC = 0x4,
    kTidPfPvrtc = 0x8,
    kTidPfRgb = 0x40,
    kTidPfRgbAlpha = 0x01,
    kTidPfLuminance = 0x20000,
};

// Pixel-format classes.
enum : int32_t {
    kTidClassArgb = 0,  // no pixel-format flags (or none that match), ARGB order
    kTidClassRgba = 1,  // the same, RGBA order
    kTidClassRgb = 2,
    kTidClassDxt1 = 3,
    kTidClassDxt2 = 4,
    kTidClassDxt3 = 5,
    kTidClassDxt4 = 6,
    kTidClassDxt5 = 7,
    kTidClassLuminance = 8,
    kTidClassAlpha = 9,
    kTidClassPvrtc14 = 10,  // "PV14": PVRTC-I, 4 bits a texel
    kTidClassPvrtc12 = 11,  // "PV12": PVRTC-I, 2 bits
    kTidClassPvrtc24 = 12,  // "PV24": PVRTC-II, 4 bits
    kTidClassPvrtc22 = 13,  // "PV22": PVRTC-II, 2 bits
    kTidClassUnknownFourCC = 14,
};

bool TidIsValid(TidImage tid);
uint8_t TidGetFlags(TidImage tid);
bool TidIsArgb(TidImage tid);
bool TidIsSwizzled(TidImage tid);
bool TidIsLinearFilter(TidImage tid);
bool TidIsExtended(TidImage tid);

// The image count, at least 1 (0 when the header is not inside the data).
uint32_t TidGetImageCount(TidImage tid);
// Descriptor i, or null at or past the count or when it does not lie inside the data.
const uint8_t* TidGetImageDesc(TidImage tid, uint32_t i);
// The first descriptor (its name field).
const uint8_t* TidGetName(TidImage tid);
// The name of image i, read within its 32-byte field.
std::string_view TidGetImageName(TidImage tid, uint32_t i);

uint32_t TidGetImageWidth(TidImage tid, uint32_t i);
uint32_t TidGetImageHeight(TidImage tid, uint32_t i);
uint32_t TidGetImageBitCount(TidImage tid, uint32_t i);
uint32_t TidGetImageMipCount(TidImage tid, uint32_t i);  // at least 1 for a descriptor
// Width halved per level (at least 1); 0 at or past the mipmap count.
uint32_t TidGetImageMipWidth(TidImage tid, uint32_t i, uint32_t level);
uint32_t TidGetImageMipHeight(TidImage tid, uint32_t i, uint32_t level);
uint32_t TidGetImageDataSize(TidImage tid, uint32_t i);
uint32_t TidGetImageDataOffset(TidImage tid, uint32_t i);
uint32_t TidGetImagePixelFormatFlags(TidImage tid, uint32_t i);  // 0 when not read
uint32_t TidGetImageFourCC(TidImage tid, uint32_t i);            // 0 when not read
int32_t TidGetImagePixelFormat(TidImage tid, uint32_t i);        // the class; -1 without a descriptor

// The same of the first image.
uint32_t TidGetWidth(TidImage tid);
uint32_t TidGetHeight(TidImage tid);
uint32_t TidGetBitCount(TidImage tid);
uint32_t TidGetMipCount(TidImage tid);
uint32_t TidGetDataSize(TidImage tid);
uint32_t TidGetPixelFormatFlags(TidImage tid);
uint32_t TidGetFourCC(TidImage tid);
int32_t TidGetPixelFormat(TidImage tid);

// The first image's data size for DXT classes, x 8 for 4-bit and x 4 for 8-bit images,
// else the data size field (64-bit: the products can pass 32 bits).
uint64_t TidGetExpandedSize(TidImage tid);
bool TidIsCompressed(TidImage tid);
uint8_t TidGetExtByte0(TidImage tid);
uint8_t TidGetExtByte1(TidImage tid);

// Size of one level: classes 0-2, 8, 9: width x height x bytes a texel; DXT1 8 bytes
// and DXT2-5 16 bytes per 4x4 block (counts rounded up); -1 for any other class.
int64_t TidCalcImageSize(uint32_t width, uint32_t height, uint32_t bytesPerPixel, int32_t pixelClass);
// Bytes a texel by the first image: false for classes 4, 6 and above 13; 0 (unset)
// for bit counts other than 8, 16, 24 and 32 and for the PVRTC classes.
bool TidGetBytesPerPixel(TidImage tid, uint32_t* bytes);

// The bytes the format needs for one level of image i at the given size: the packed
// texels (rounded up to whole bytes), the DXT blocks, or the PVRTC minimum; 0 when
// the bit count or class gives none (24-bit and unknown compressed images).
uint64_t TidLevelStoredSize(TidImage tid, uint32_t i, uint32_t width, uint32_t height);

// The pixel data of a level, or null: at or past the mipmap count, for classes 4 and
// 6, for a level whose offset lies outside the data, or when the first image's
// bytes a texel or class give no level size. The PVRTC classes answer level 0 for
// every level.
const uint8_t* TidGetImageData(TidImage tid, uint32_t i, uint32_t level);

// One texel (or the byte that holds it, for fewer than 8 bits) of a level, by the
// first image's bit count: up to four bytes into out (32-bit texels in RGBA order
// when the TID is ARGB; 16-bit texels rotated right by one bit then). False for
// 24 bits and for a texel outside the level or its data.
bool TidReadTexel(TidImage tid, uint32_t i, uint32_t level, uint32_t x, uint32_t y, uint8_t out[4]);

// Palette entry j as four bytes; false for images of 16 or more bits, past the
// entry count or outside the data.
bool TidGetPaletteEntry(TidImage tid, uint32_t i, uint32_t j, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a);

// Checks a whole TID once: the header, an image count whose descriptors lie inside
// the data, widths and heights from 1 to maxDimension, mipmap counts up to log2 of
// the larger side plus 1, every level of every image inside the data and clear of
// the header and descriptors, images apart from one another, and the palettes
// inside. True when every accessor above can be used without further doubt.
bool TidCheck(TidImage tid, uint32_t maxDimension);

/*
 * Reads a TID texture that stays in the caller's memory; nothing is cached, so each call works its
 * answer out from the bytes again. Header and descriptor numbers go through Field, which checks
 * the range and settles the byte order, while TidGetImageDesc finds a descriptor from the image
 * count, the table offset and the descriptor size. TidGetImagePixelFormat turns the flags and
 * FourCC into a class, and that class decides how level sizes and offsets are computed for
 * TidGetImageData and TidReadTexel. TidCheck runs the same accessors over every image and level
 * and belongs before the others, because a non-null level pointer alone only shows that the
 * level's first byte is inside the data.
 */
#include "SystemLayer/highend/zel/TidFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SystemLayer/highend/zel/TidSwizzle.h"
#include "platform/base/ByteReader.h"
#include "platform/pvrtc/PvrtcDecoder.h"

namespace {

// A 16- or 32-bit field at an offset of the data, swapped for big-endian TIDs; 0 when
// it does not lie inside the data.
uint32_t Field(TidImage tid, uint64_t offset, unsigned width) {
    // The flags byte at offset 3 is read below without a check of its own. That holds because the
    // fields asked for here start at offset 12 or later, so a field that fits implies the flags
    // byte does too.
    if (!tid.data || !RangeFits(offset, width, tid.size)) return 0;
    const uint8_t* p = tid.data + offset;
    const bool big = (tid.data[kTidOffsetFlags] & kTidFlagBigEndian) != 0;
    uint32_t value = 0;
    for (unsigned k = 0; k < width; ++k) {
        // The most significant byte is taken first in both orders. Bytes 12 34 (hex) give 0x1234
        // when big-endian and 0x3412 when little-endian.
        const unsigned index = big ? k : width - 1 - k;
        value = value << 8 | p[index];
    }
    return value;
}

// A field of descriptor i at its offset; 0 without the descriptor.
uint32_t DescField(TidImage tid, uint32_t i, uint32_t offset, unsigned width) {
    const uint8_t* desc = TidGetImageDesc(tid, i);
    if (!desc) return 0;
    // The pointer is turned back into an offset so that Field tests the range against the whole
    // data.
    return Field(tid, static_cast<uint64_t>(desc - tid.data) + offset, width);
}

bool HasHeader(TidImage tid) {
    return tid.data && tid.size >= kTidHeaderSize;
}

// The pixel-format flags and FourCC are read only with extended descriptors and an
// extension count of at least 1.
bool ReadsPixelFormat(TidImage tid) {
    if (!TidIsExtended(tid)) return false;
    // The count is compared as signed, so a stored 0xFFFFFFFF is -1 and counts as no extension.
    return static_cast<int32_t>(Field(tid, kTidOffsetExtensionCount, 4)) >= 1;
}

uint32_t DescSize(TidImage tid) {
    return TidIsExtended(tid) ? kTidExtendedDescSize : kTidDescSize;
}

// Only extended files store where their table starts; in a plain file the descriptors follow the
// 16-byte header directly.
uint64_t DescTableOffset(TidImage tid) {
    return TidIsExtended(tid) ? Field(tid, kTidOffsetDescTable, 4) : kTidHeaderSize;
}

// The FourCC's bytes in file order, compared with a code.
bool FourCCIs(TidImage tid, uint32_t i, const char* code) {
    // Comparing bytes makes the result independent of the big-endian flag, unlike
    // TidGetImageFourCC, which swaps. The field lies beyond a plain 64-byte descriptor, so callers
    // must have passed ReadsPixelFormat first.
    const uint8_t* desc = TidGetImageDesc(tid, i);
    return desc && std::memcmp(desc + kTidDescFourCC, code, 4) == 0;
}

// The position in each table is added to the first class of its group, so the tables must keep the
// order of the class constants: "DXT5" is entry 4 and gives 3 + 4 = 7. The FourCC flag wins when
// both flags are set, and a PVRTC code is then unknown.
int32_t ClassOfCompressed(TidImage tid, uint32_t i, uint32_t flags) {
    static const char* const kDxt[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
    static const char* const kPvr[] = {"PV14", "PV12", "PV24", "PV22"};
    if (flags & kTidPfFourCC) {
        for (int32_t k = 0; k < 5; ++k) {
            if (FourCCIs(tid, i, kDxt[k])) return kTidClassDxt1 + k;
        }
        return kTidClassUnknownFourCC;
    }
    for (int32_t k = 0; k < 4; ++k) {
        if (FourCCIs(tid, i, kPvr[k])) return kTidClassPvrtc14 + k;
    }
    return kTidClassUnknownFourCC;
}

// Zero means the image has no palette, which makes every entry index out of range for
// TidGetPaletteEntry.
uint32_t PaletteEntries(uint32_t bits) {
    return bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

// Where palette entry 0 of image i lies.
uint64_t PaletteOffset(TidImage tid, uint32_t i) {
    // Every image of an extended file shares this one palette position, whereas a plain image has
    // its palette right behind its own descriptor, at 16 + 64 = 80 for image 0.
    if (TidIsExtended(tid)) return kTidExtendedPaletteOffset;
    const uint8_t* desc = TidGetImageDesc(tid, i);
    return desc ? static_cast<uint64_t>(desc - tid.data) + kTidDescSize : 0;
}

// The classes whose levels have a size (TidCalcImageSize answers one for them).
bool HasLevelSize(int32_t pixelClass) {
    return (pixelClass >= kTidClassArgb && pixelClass <= kTidClassDxt5) || pixelClass == kTidClassLuminance ||
           pixelClass == kTidClassAlpha;
}

uint32_t Halved(uint32_t value, uint32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels answer 1 directly.
    // A side of 5 runs 5, 2, 1, 1.
    return level >= 32 ? 1 : std::max<uint32_t>(value >> level, 1);
}

}  // namespace

// Tests the three signature bytes only; whether a full header is present is a separate question,
// answered by HasHeader.
bool TidIsValid(TidImage tid) {
    return tid.data && tid.size >= 3 && std::memcmp(tid.data, "TID", 3) == 0;
}

uint8_t TidGetFlags(TidImage tid) {
    // Data too short to hold the byte reads as no flags set, that is plain, little-endian, RGBA
    // and unswizzled.
    return tid.data && tid.size > kTidOffsetFlags ? tid.data[kTidOffsetFlags] : 0;
}

bool TidIsArgb(TidImage tid) { return (TidGetFlags(tid) & kTidFlagArgb) != 0; }
bool TidIsSwizzled(TidImage tid) { return (TidGetFlags(tid) & kTidFlagSwizzled) != 0; }
bool TidIsLinearFilter(TidImage tid) { return (TidGetFlags(tid) & kTidFlagLinear) != 0; }
bool TidIsExtended(TidImage tid) { return (TidGetFlags(tid) & kTidFlagExtended) != 0; }

uint32_t TidGetImageCount(TidImage tid) {
    if (!HasHeader(tid)) return 0;
    // A stored count of 0 is taken as one image, so a complete header always yields at least one
    // descriptor to look for.
    return std::max<uint32_t>(Field(tid, kTidOffsetImageCount, 4), 1);
}

const uint8_t* TidGetImageDesc(TidImage tid, uint32_t i) {
    if (i >= TidGetImageCount(tid)) return nullptr;
    // The table offset field occupies bytes 20 to 23, so a shorter extended file has no table
    // position to read.
    if (TidIsExtended(tid) && tid.size < kTidExtendedHeaderSize) return nullptr;
    // The sum is done in 64 bits because the index and the offset can both be near 2^32. With a
    // table at 24, extended descriptor 2 starts at 24 + 96 x 2 = 216.
    const uint64_t offset = DescTableOffset(tid) + static_cast<uint64_t>(DescSize(tid)) * i;
    if (!RangeFits(offset, DescSize(tid), tid.size)) return nullptr;
    return tid.data + offset;
}

const uint8_t* TidGetName(TidImage tid) { return TidGetImageDesc(tid, 0); }

std::string_view TidGetImageName(TidImage tid, uint32_t i) {
    const uint8_t* desc = TidGetImageDesc(tid, i);
    if (!desc) return {};
    // The reader is limited to the name field, so a name that fills all 32 bytes does not run on
    // into the fields behind it.
    ByteReader field(desc, kTidNameSize);
    return field.fixedString(kTidNameSize);
}

uint32_t TidGetImageWidth(TidImage tid, uint32_t i) { return DescField(tid, i, kTidDescWidth, 4); }
uint32_t TidGetImageHeight(TidImage tid, uint32_t i) { return DescField(tid, i, kTidDescHeight, 4); }
uint32_t TidGetImageBitCount(TidImage tid, uint32_t i) { return DescField(tid, i, kTidDescBitCount, 4); }

uint32_t TidGetImageMipCount(TidImage tid, uint32_t i) {
    // The missing descriptor has to be told apart before the minimum of 1 is applied. Its count of
    // 0 makes every level, even level 0, fail the level tests in the functions that follow.
    if (!TidGetImageDesc(tid, i)) return 0;
    return std::max<uint32_t>(DescField(tid, i, kTidDescMipCount, 2), 1);
}

uint32_t TidGetImageMipWidth(TidImage tid, uint32_t i, uint32_t level) {
    if (level >= TidGetImageMipCount(tid, i)) return 0;
    return Halved(TidGetImageWidth(tid, i), level);
}

uint32_t TidGetImageMipHeight(TidImage tid, uint32_t i, uint32_t level) {
    if (level >= TidGetImageMipCount(tid, i)) return 0;
    return Halved(TidGetImageHeight(tid, i), level);
}

uint32_t TidGetImageDataSize(TidImage tid, uint32_t i) { return DescField(tid, i, kTidDescDataSize, 4); }
uint32_t TidGetImageDataOffset(TidImage tid, uint32_t i) { return DescField(tid, i, kTidDescDataOffset, 4); }

uint32_t TidGetImagePixelFormatFlags(TidImage tid, uint32_t i) {
    return ReadsPixelFormat(tid) ? DescField(tid, i, kTidDescPixelFormatFlags, 4) : 0;
}

uint32_t TidGetImageFourCC(TidImage tid, uint32_t i) {
    return ReadsPixelFormat(tid) ? DescField(tid, i, kTidDescFourCC, 4) : 0;
}

// The order of the tests decides when several flags are set: compressed beats RGB, RGB beats
// luminance, and luminance beats alpha. Flags 0x6 (alpha and FourCC) therefore go to the FourCC
// comparison. The ARGB header flag matters only when no test matches.
int32_t TidGetImagePixelFormat(TidImage tid, uint32_t i) {
    if (!TidGetImageDesc(tid, i)) return -1;
    const int32_t plain = TidIsArgb(tid) ? kTidClassArgb : kTidClassRgba;
    if (!ReadsPixelFormat(tid)) return plain;
    const uint32_t flags = TidGetImagePixelFormatFlags(tid, i);
    if (flags & (kTidPfFourCC | kTidPfPvrtc)) return ClassOfCompressed(tid, i, flags);
    if (flags & (kTidPfRgb | kTidPfRgbAlpha)) return kTidClassRgb;
    if (flags & kTidPfLuminance) return kTidClassLuminance;
    if (flags & kTidPfAlpha) return kTidClassAlpha;
    return plain;
}

uint32_t TidGetWidth(TidImage tid) { return TidGetImageWidth(tid, 0); }
uint32_t TidGetHeight(TidImage tid) { return TidGetImageHeight(tid, 0); }
uint32_t TidGetBitCount(TidImage tid) { return TidGetImageBitCount(tid, 0); }
uint32_t TidGetMipCount(TidImage tid) { return TidGetImageMipCount(tid, 0); }
uint32_t TidGetDataSize(TidImage tid) { return TidGetImageDataSize(tid, 0); }
uint32_t TidGetPixelFormatFlags(TidImage tid) { return TidGetImagePixelFormatFlags(tid, 0); }
uint32_t TidGetFourCC(TidImage tid) { return TidGetImageFourCC(tid, 0); }
int32_t TidGetPixelFormat(TidImage tid) { return TidGetImagePixelFormat(tid, 0); }

uint64_t TidGetExpandedSize(TidImage tid) {
    const uint64_t size = TidGetDataSize(tid);
    const int32_t pixelClass = TidGetPixelFormat(tid);
    // DXT images also carry bit counts of 4 or 8, so they must leave before those counts are read
    // as texels to expand. For the rest, a 4-bit texel is half a byte and grows to 4 bytes: 128
    // bytes become 1024.
    if (pixelClass >= kTidClassDxt1 && pixelClass <= kTidClassDxt5) return size;
    if (TidGetBitCount(tid) == 4) return size * 8;
    if (TidGetBitCount(tid) == 8) return size * 4;
    return size;
}

// Covers the DXT classes only; a PVRTC image answers false.
bool TidIsCompressed(TidImage tid) {
    const int32_t pixelClass = TidGetPixelFormat(tid);
    return pixelClass >= kTidClassDxt1 && pixelClass <= kTidClassDxt5;
}

uint8_t TidGetExtByte0(TidImage tid) {
    // These bytes exist only in the 96-byte descriptor, which ReadsPixelFormat guarantees by
    // requiring the extended flag.
    const uint8_t* desc = ReadsPixelFormat(tid) ? TidGetImageDesc(tid, 0) : nullptr;
    return desc ? desc[kTidDescExtByte0] : 0;
}

uint8_t TidGetExtByte1(TidImage tid) {
    const uint8_t* desc = ReadsPixelFormat(tid) ? TidGetImageDesc(tid, 0) : nullptr;
    return desc ? desc[kTidDescExtByte1] : 0;
}

int64_t TidCalcImageSize(uint32_t width, uint32_t height, uint32_t bytesPerPixel, int32_t pixelClass) {
    // Sides near 2^32 (an image no check has seen) give products past 64 bits: such a
    // level has no size (-1), like a class without one.
    uint64_t units = 0, bytes = 0;
    switch (pixelClass) {
        case kTidClassArgb:
        case kTidClassRgba:
        case kTidClassRgb:
        case kTidClassLuminance:
        case kTidClassAlpha:
            units = uint64_t{width} * height;
            bytes = bytesPerPixel;
            break;
        case kTidClassDxt1:
            // The 64-bit constant keeps a width near 2^32 from wrapping when it is rounded up. A 5
            // x 5 level has 2 x 2 blocks, which is 32 bytes in DXT1.
            units = ((width + 3ull) / 4) * ((height + 3ull) / 4);
            bytes = 8;
            break;
        case kTidClassDxt2:
        case kTidClassDxt3:
        case kTidClassDxt4:
        case kTidClassDxt5:
            units = ((width + 3ull) / 4) * ((height + 3ull) / 4);
            bytes = 16;
            break;
        default:
            return -1;
    }
    uint64_t size = 0;
    // A size above INT64_MAX would turn negative in the cast and be mistaken for the no-size
    // answer.
    if (!CheckedMul(units, bytes, &size) || size > static_cast<uint64_t>(INT64_MAX)) return -1;
    return static_cast<int64_t>(size);
}

bool TidGetBytesPerPixel(TidImage tid, uint32_t* bytes) {
    const int32_t pixelClass = TidGetPixelFormat(tid);
    *bytes = 0;
    switch (pixelClass) {
        case kTidClassArgb:
        case kTidClassRgba:
        case kTidClassRgb:
        case kTidClassLuminance:
        case kTidClassAlpha: {
            const uint32_t bits = TidGetBitCount(tid);
            // Other bit counts, such as 4, still return true with 0 bytes, so callers must look at
            // the value as well as the result.
            if (bits == 8 || bits == 16 || bits == 24 || bits == 32) *bytes = bits / 8;
            return true;
        }
        // The 3 and 4 given for DXT are not storage sizes; TidCalcImageSize ignores the value for
        // block classes and counts blocks.
        case kTidClassDxt1:
            *bytes = 3;
            return true;
        case kTidClassDxt3:
        case kTidClassDxt5:
            *bytes = 4;
            return true;
        case kTidClassPvrtc14:
        case kTidClassPvrtc12:
        case kTidClassPvrtc24:
        case kTidClassPvrtc22:
            return true;
        default:
            return false;
    }
}

uint64_t TidLevelStoredSize(TidImage tid, uint32_t i, uint32_t width, uint32_t height) {
    const int32_t pixelClass = TidGetImagePixelFormat(tid, i);
    switch (pixelClass) {
        case kTidClassDxt1:
        case kTidClassDxt3:
        case kTidClassDxt5:
            return static_cast<uint64_t>(TidCalcImageSize(width, height, 0, pixelClass));
        case kTidClassPvrtc14:
        case kTidClassPvrtc24:
            return PvrtcDataSize(width, height, false);
        case kTidClassPvrtc12:
        case kTidClassPvrtc22:
            return PvrtcDataSize(width, height, true);
        case kTidClassDxt2:
        case kTidClassDxt4:
        case kTidClassUnknownFourCC:
        case -1:
            return 0;
        default:
            break;
    }
    const uint32_t bits = TidGetImageBitCount(tid, i);
    // The uncompressed classes arrive here and are sized by image i's own bit count, not by that
    // of the first image.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 32) return 0;
    // Rows of the texel reads: (w x bits / 8) bytes, at least the byte that holds x.
    uint64_t packed = 0;
    // The bound of UINT64_MAX - 7 leaves room for the rounding below. A 5 x 3 level at 4 bits is
    // 60 bits, and (60 + 7) / 8 gives 8 bytes.
    if (!CheckedMul(uint64_t{width} * height, bits, &packed) || packed > UINT64_MAX - 7) return 0;
    return (packed + 7) / 8;
}

const uint8_t* TidGetImageData(TidImage tid, uint32_t i, uint32_t level) {
    // This also turns away an image without a descriptor, whose mipmap count is 0.
    if (level >= TidGetImageMipCount(tid, i)) return nullptr;
    const int32_t pixelClass = TidGetImagePixelFormat(tid, i);
    if (pixelClass == kTidClassDxt2 || pixelClass == kTidClassDxt4 || pixelClass == kTidClassUnknownFourCC) {
        return nullptr;
    }
    uint64_t offset = TidGetImageDataOffset(tid, i);
    // PVRTC images skip the walk over the levels, so their offset stays at the start of the
    // image's data.
    if (pixelClass < kTidClassPvrtc14 || pixelClass > kTidClassPvrtc22) {
        uint32_t bytes = 0;
        if (!TidGetBytesPerPixel(tid, &bytes)) return nullptr;
        const int32_t firstClass = TidGetPixelFormat(tid);
        uint32_t width = TidGetImageWidth(tid, i);
        uint32_t height = TidGetImageHeight(tid, i);
        // Levels are stored back to back, so the sizes of all the larger ones are added up. For an
        // 8 x 8 image of 32 bits, level 2 starts 256 + 64 = 320 bytes in. The sides come from
        // image i, but the class and bytes per texel come from the first image.
        for (uint32_t l = 0; l < level; ++l) {
            const int64_t size = TidCalcImageSize(width, height, bytes, firstClass);
            if (size < 0 || !CheckedAdd(offset, static_cast<uint64_t>(size), &offset)) return nullptr;
            width = std::max<uint32_t>(width / 2, 1);
            height = std::max<uint32_t>(height / 2, 1);
        }
        // A level whose own size has no 64-bit value (sides no check has bounded) has
        // no data either.
        if (HasLevelSize(firstClass) && TidCalcImageSize(width, height, bytes, firstClass) < 0) return nullptr;
    }
    // Only the start of the level is tested here; CheckLevels tests its full length and
    // TidReadTexel tests each texel.
    if (offset >= tid.size) return nullptr;
    return tid.data + offset;
}

bool TidReadTexel(TidImage tid, uint32_t i, uint32_t level, uint32_t x, uint32_t y, uint8_t out[4]) {
    const uint8_t* data = TidGetImageData(tid, i, level);
    const uint32_t w = TidGetImageMipWidth(tid, i, level);
    const uint32_t h = TidGetImageMipHeight(tid, i, level);
    if (!data || x >= w || y >= h) return false;
    // The bound is the end of the whole data, counted from the start of this level, not the end of
    // the level.
    const uint64_t available = tid.size - static_cast<uint64_t>(data - tid.data);
    // Below 2^64: w x y is at most (2^32 - 1)^2, which leaves room for x.
    const uint64_t texel = static_cast<uint64_t>(w) * y + x;
    uint64_t byte = 0;
    unsigned width = 1;
    switch (TidGetBitCount(tid)) {
        // Below 8 bits the whole byte is returned and the caller picks its bits out. Texel (10, 1)
        // of a 16-wide 1-bit level is in byte 2 x 1 + 1 = 3.
        case 1: byte = static_cast<uint64_t>(w / 8) * y + x / 8; break;
        case 2: byte = static_cast<uint64_t>(w / 4) * y + x / 4; break;
        case 4: byte = static_cast<uint64_t>(w / 2) * y + x / 2; break;
        case 8: byte = texel; break;
        case 16: width = 2; break;
        case 32: width = 4; break;
        case 24: return false;
        default: return true;
    }
    // The texel index fits in 64 bits, but multiplying it by 2 or 4 may not.
    if (width > 1 && !CheckedMul(texel, width, &byte)) return false;
    if (!RangeFits(byte, width, available)) return false;
    const uint8_t* p = data + byte;
    // Only as many bytes of out as the texel has are written; the others keep what the caller put
    // there.
    if (width == 1) {
        out[0] = p[0];
    } else if (width == 2) {
        uint16_t value = static_cast<uint16_t>(p[0] | p[1] << 8);
        // The lowest bit moves to the top and the rest shift down, so 0x0003 becomes 0x8001. The
        // cast drops what the left shift pushed above 16 bits.
        if (TidIsArgb(tid)) value = static_cast<uint16_t>(value >> 1 | value << 15);
        out[0] = static_cast<uint8_t>(value);
        out[1] = static_cast<uint8_t>(value >> 8);
    } else if (TidIsArgb(tid)) {
        out[0] = p[1];
        out[1] = p[2];
        out[2] = p[3];
        out[3] = p[0];
    } else {
        std::memcpy(out, p, 4);
    }
    return true;
}

bool TidGetPaletteEntry(TidImage tid, uint32_t i, uint32_t j, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    // The entry count is 0 for bit counts other than 4 and 8, so the index test also rejects
    // images without a palette. The outputs are not touched on failure.
    if (!TidGetImageDesc(tid, i) || j >= PaletteEntries(TidGetImageBitCount(tid, i))) return false;
    const uint64_t offset = PaletteOffset(tid, i) + 4ull * j;
    if (!RangeFits(offset, 4, tid.size)) return false;
    const uint8_t* p = tid.data + offset;
    if (TidIsArgb(tid)) {
        *a = p[0], *r = p[1], *g = p[2], *b = p[3];
    } else {
        *r = p[0], *g = p[1], *b = p[2], *a = p[3];
    }
    return true;
}

namespace {

// A byte range within the data, with begin included and end excluded.
struct Extent {
    uint64_t begin;
    uint64_t end;
};

// Every level of image i inside the data; its extent from the first level's start to
// the furthest level end.
bool CheckLevels(TidImage tid, uint32_t i, uint64_t tableEnd, Extent* extent) {
    const uint32_t mips = TidGetImageMipCount(tid, i);
    // Starting from an inverted range lets the first level set both ends. CheckDescriptor has run
    // by then, so there is at least one level.
    extent->begin = UINT64_MAX;
    extent->end = 0;
    for (uint32_t level = 0; level < mips; ++level) {
        const uint8_t* data = TidGetImageData(tid, i, level);
        const uint64_t stored =
            TidLevelStoredSize(tid, i, TidGetImageMipWidth(tid, i, level), TidGetImageMipHeight(tid, i, level));
        if (!data || stored == 0) return false;
        const uint64_t offset = static_cast<uint64_t>(data - tid.data);
        // TidCheck passes the end of the header as tableEnd; keeping clear of the descriptor table
        // is tested by TidCheck itself. Once the range fits, offset + stored below cannot wrap.
        if (offset < tableEnd || !RangeFits(offset, stored, tid.size)) return false;
        extent->begin = std::min(extent->begin, offset);
        extent->end = std::max(extent->end, offset + stored);
    }
    return true;
}

bool CheckDescriptor(TidImage tid, uint32_t i, uint32_t maxDimension) {
    const uint32_t w = TidGetImageWidth(tid, i);
    const uint32_t h = TidGetImageHeight(tid, i);
    // A missing descriptor reads as width 0 and so fails here too.
    if (w == 0 || h == 0 || w > maxDimension || h > maxDimension) return false;
    // A 256 x 64 image may have at most 8 + 1 = 9 levels, the last being 1 x 1.
    if (TidGetImageMipCount(tid, i) > static_cast<uint32_t>(FloorLog2(std::max(w, h))) + 1) return false;
    const int32_t pixelClass = TidGetImagePixelFormat(tid, i);
    // Compressed images need a data size that covers level 0.
    if ((pixelClass >= kTidClassDxt1 && pixelClass <= kTidClassDxt5) ||
        (pixelClass >= kTidClassPvrtc14 && pixelClass <= kTidClassPvrtc22)) {
        if (TidGetImageDataSize(tid, i) < TidLevelStoredSize(tid, i, w, h)) return false;
    }
    // Compressed images carry bit counts of 4 and 8 without a palette.
    if (pixelClass >= kTidClassDxt1 && pixelClass != kTidClassLuminance && pixelClass != kTidClassAlpha) return true;
    // Sixteen entries take 64 bytes and 256 take 1024, so an 8-bit extended image needs data up to
    // at least 128 + 1024 = 1152.
    const uint32_t entries = PaletteEntries(TidGetImageBitCount(tid, i));
    return entries == 0 || RangeFits(PaletteOffset(tid, i), 4ull * entries, tid.size);
}

}  // namespace

bool TidCheck(TidImage tid, uint32_t maxDimension) {
    if (!TidIsValid(tid) || !HasHeader(tid)) return false;
    if (TidIsExtended(tid) && tid.size < kTidExtendedHeaderSize) return false;
    const uint64_t count = TidGetImageCount(tid);
    const uint64_t tableOffset = DescTableOffset(tid);
    uint64_t tableSize = 0;
    // Besides placing the table, this limits the image count to what the data can hold, and the
    // reserve and the loop below depend on that limit.
    if (!CheckedMul(count, DescSize(tid), &tableSize) || !RangeFits(tableOffset, tableSize, tid.size)) return false;
    const uint64_t headerEnd = TidIsExtended(tid) ? kTidExtendedHeaderSize : kTidHeaderSize;
    if (tableOffset < headerEnd) return false;
    // Pixel data lies past the descriptors (and, when it is after them, past the
    // header); a table placed behind the data leaves the header as the bound.
    std::vector<Extent> extents;
    extents.reserve(static_cast<size_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        // Must come before CheckLevels, because it bounds the sides and the mipmap count that the
        // level loop relies on.
        if (!CheckDescriptor(tid, i, maxDimension)) return false;
        Extent extent{};
        if (!CheckLevels(tid, i, headerEnd, &extent)) return false;
        // The image as a whole must end before the table or start after it; levels on both sides
        // of the table are refused. One extended descriptor at 24 ends at 120, so pixels may start
        // at 120.
        const bool clearOfTable = extent.end <= tableOffset || extent.begin >= tableOffset + tableSize;
        if (!clearOfTable) return false;
        extents.push_back(extent);
    }
    // Once sorted by start, comparing neighbours is enough to find any overlap. Images that merely
    // touch pass, while two images sharing the same pixel bytes fail.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    for (size_t k = 1; k < extents.size(); ++k) {
        if (extents[k].begin < extents[k - 1].end) return false;
    }
    return true;
}

#include "SystemLayer/highend/zel/TidTexture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "SystemLayer/highend/zel/TidSwizzle.h"
#include "platform/pvrtc/PVRTexture.h"
#include "platform/pvrtc/PvrtcDecoder.h"

namespace {

// A block of the engine heap under a name, freed when it leaves scope.
class WorkBuffer {
public:
    WorkBuffer(size_t size, const char* name)
        : data_(static_cast<uint8_t*>(gDefaultAllocHooks.aligned(size, 16, name))), size_(data_ ? size : 0) {
        if (data_) std::memset(data_, 0, size_);
    }
    ~WorkBuffer() {
        if (data_) gDefaultAllocHooks.free(data_);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_;
    size_t size_;
};

bool IsPvrtc(int32_t pixelClass) {
    return pixelClass >= kTidClassPvrtc14 && pixelClass <= kTidClassPvrtc22;
}

bool IsTwoBitPvrtc(int32_t pixelClass) {
    return pixelClass == kTidClassPvrtc12 || pixelClass == kTidClassPvrtc22;
}

// Fills the layer descriptions, one per image; false for an image without a format.
bool DescribeLayers(TidImage tid, uint32_t count, TextureLayerDesc* descs) {
    const int32_t filter = TidIsLinearFilter(tid) ? kFilterLinear : kFilterNearest;
    for (uint32_t i = 0; i < count; ++i) {
        TextureLayerDesc& desc = descs[i];
        desc = TextureLayerDesc{};
        desc.kind = kTextureLayerColor;
        desc.width = TidGetImageWidth(tid, i);
        desc.height = TidGetImageHeight(tid, i);
        desc.levels = TidGetImageMipCount(tid, i);
        desc.format = TidLayerFormat(tid, i);
        desc.minFilter = desc.magFilter = filter;
        desc.wrapS = desc.wrapT = kWrapRepeat;
        if (desc.format == 0) return false;
    }
    return true;
}

// Copies rows of width x bytes from the dense source into the layer's pitch.
bool CopyRows(const TidLayerFill& fill, uint32_t bytes) {
    const uint64_t row = static_cast<uint64_t>(fill.width) * bytes;
    const uint64_t stride = static_cast<uint64_t>(fill.pitch) * bytes;
    if (row * fill.height > fill.sourceSize || stride * (fill.height - 1) + row > fill.layerSize) return false;
    for (uint32_t y = 0; y < fill.height; ++y) {
        std::memcpy(fill.layer + y * stride, fill.source + y * row, static_cast<size_t>(row));
    }
    return true;
}

// ARGB texels (a, r, g, b) become (r, g, b, a), row by row over the image's width.
void RotateArgbRows(const TidLayerFill& fill) {
    for (uint32_t y = 0; y < fill.height; ++y) {
        uint8_t* texel = fill.layer + static_cast<size_t>(y) * fill.pitch * 4;
        for (uint32_t x = 0; x < fill.width; ++x, texel += 4) {
            const uint8_t a = texel[0];
            texel[0] = texel[1];
            texel[1] = texel[2];
            texel[2] = texel[3];
            texel[3] = a;
        }
    }
}

// 8 and 32 bits: deswizzled or copied by rows; 32-bit ARGB is rotated either way.
bool FillDirect(const TidLayerFill& fill, uint32_t bits) {
    const bool ok = TidIsSwizzled(fill.tid)
                        ? DeswizzleTexture(fill.layer, fill.layerSize, fill.source, fill.sourceSize, fill.width,
                                           fill.height, bits)
                        : CopyRows(fill, bits / 8);
    if (ok && bits == 32 && TidIsArgb(fill.tid)) RotateArgbRows(fill);
    return ok;
}

// The bytes of the power-of-two area that a swizzled image of that size fills, in
// 64 bits (the sizes are at most the GL limit, so it fits size_t here).
size_t SwizzledAreaSize(uint32_t width, uint32_t height, uint32_t bits) {
    const uint64_t w = 1ull << FloorLog2(2 * width - 1);
    const uint64_t h = 1ull << FloorLog2(2 * height - 1);
    const uint64_t size = (w * h * bits + 7) / 8;
    return size > SIZE_MAX ? 0 : static_cast<size_t>(size);
}

// 4 and 16 bits go texel by texel through the texel reader, last row first: 4-bit
// texels into their nibble of row y, 16-bit texels with their two bytes exchanged.
// A swizzled image is gathered in a work buffer and deswizzled from there.
bool FillByTexels(const TidLayerFill& fill, uint32_t bits) {
    const bool swizzled = TidIsSwizzled(fill.tid);
    uint8_t* target = fill.layer;
    size_t targetSize = fill.layerSize;
    WorkBuffer work(swizzled ? SwizzledAreaSize(fill.width, fill.height, bits) : 0, "DESWIZZLE_WORK");
    if (swizzled) {
        if (!work.data()) return false;
        target = work.data();
        targetSize = work.size();
    }
    const uint64_t needed = ((static_cast<uint64_t>(fill.pitch) * (fill.height - 1) + fill.width) * bits + 7) / 8;
    if (needed > targetSize) return false;
    for (uint32_t y = fill.height; y-- > 0;) {
        for (uint32_t x = fill.width; x-- > 0;) {
            uint8_t texel[4] = {};
            if (!TidReadTexel(fill.tid, fill.image, 0, x, y, texel)) return false;
            const uint64_t position = static_cast<uint64_t>(y) * fill.pitch + x;
            if (bits == 4) {
                const uint8_t value = (texel[0] >> ((x & 1) * 4)) & 0x0F;
                uint8_t& byte = target[position / 2];
                byte = (position & 1) ? static_cast<uint8_t>((byte & 0x0F) | value << 4)
                                      : static_cast<uint8_t>((byte & 0xF0) | value);
            } else {
                target[position * 2] = texel[1];
                target[position * 2 + 1] = texel[0];
            }
        }
    }
    if (!swizzled) return true;
    return DeswizzleTexture(fill.layer, fill.layerSize, work.data(), work.size(), fill.width, fill.height, bits);
}

// DXT: the blocks (rounded-up counts) deswizzled or copied, no more than the lock.
bool FillDxt(const TidLayerFill& fill, int32_t pixelClass) {
    const uint64_t needed = static_cast<uint64_t>(TidCalcImageSize(fill.width, fill.height, 0, pixelClass));
    if (needed > fill.layerSize || needed > fill.sourceSize) return false;
    if (TidIsSwizzled(fill.tid)) {
        return DeswizzleTexture(fill.layer, fill.layerSize, fill.source, fill.sourceSize, (fill.width + 3) / 4,
                                (fill.height + 3) / 4, pixelClass == kTidClassDxt1 ? 64 : 128);
    }
    std::memcpy(fill.layer, fill.source, static_cast<size_t>(needed));
    return true;
}

// PVRTC: the blocks in the format's own order (deswizzled first when the TID is
// swizzled), transcoded to RGBA, and the result copied over the layer.
bool FillPvrtc(const TidLayerFill& fill, int32_t pixelClass) {
    const bool twoBits = IsTwoBitPvrtc(pixelClass);
    const uint64_t needed = PvrtcDataSize(fill.width, fill.height, twoBits);
    if (needed > fill.sourceSize) return false;
    WorkBuffer blocks(static_cast<size_t>(needed), "DESWIZZLE_WORK");
    if (!blocks.data()) return false;
    if (TidIsSwizzled(fill.tid)) {
        uint32_t columns = 0, rows = 0;
        PvrtcBlockGrid(fill.width, fill.height, twoBits, &columns, &rows);
        if (!DeswizzleTexture(blocks.data(), blocks.size(), fill.source, fill.sourceSize, columns, rows, 64)) {
            return false;
        }
    } else {
        std::memcpy(blocks.data(), fill.source, blocks.size());
    }
    static const uint64_t kPixelTypes[] = {
        pvrtexture::ePVRTPF_PVRTCI_4bpp_RGBA, pvrtexture::ePVRTPF_PVRTCI_2bpp_RGBA,
        pvrtexture::ePVRTPF_PVRTCII_4bpp, pvrtexture::ePVRTPF_PVRTCII_2bpp};
    const pvrtexture::CPVRTextureHeader header(kPixelTypes[pixelClass - kTidClassPvrtc14], fill.height, fill.width,
                                               1, 1, 1, 1, pvrtexture::ePVRTCSpacelRGB,
                                               pvrtexture::ePVRTVarTypeUnsignedByteNorm, false);
    pvrtexture::CPVRTexture texture(header, blocks.data(), blocks.size());
    if (!pvrtexture::Transcode(texture, pvrtexture::PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8),
                               pvrtexture::ePVRTVarTypeUnsignedByteNorm, pvrtexture::ePVRTCSpacelRGB,
                               pvrtexture::ePVRTCNormal, false)) {
        return false;
    }
    const void* rgba = texture.getDataPtr(0, 0, 0);
    if (!rgba) return false;
    std::memcpy(fill.layer, rgba, std::min<size_t>(texture.getDataSize(0, false, false), fill.layerSize));
    return true;
}

}  // namespace

uint32_t TidLayerFormat(TidImage tid, uint32_t i) {
    const int32_t pixelClass = TidGetImagePixelFormat(tid, i);
    if (pixelClass == kTidClassDxt1) return kTidLayerDxt1;
    if (pixelClass == kTidClassDxt3) return kTidLayerDxt3;
    if (pixelClass == kTidClassDxt5) return kTidLayerDxt5;
    if (IsPvrtc(pixelClass)) return kTidLayerRgba;
    if (pixelClass == kTidClassDxt2 || pixelClass == kTidClassDxt4 || pixelClass == kTidClassUnknownFourCC) return 0;
    switch (TidGetImageBitCount(tid, i)) {
        case 4: return kTidLayerIndex4;
        case 8: return kTidLayerIndex8;
        case 16: return kTidLayer16;
        case 32: return kTidLayerRgba;
        default: return 0;
    }
}

bool TidFillLayer(const TidLayerFill& fill) {
    const int32_t pixelClass = TidGetImagePixelFormat(fill.tid, fill.image);
    if (IsPvrtc(pixelClass)) return FillPvrtc(fill, pixelClass);
    if (pixelClass == kTidClassDxt1 || pixelClass == kTidClassDxt3 || pixelClass == kTidClassDxt5) {
        return FillDxt(fill, pixelClass);
    }
    const uint32_t bits = TidGetImageBitCount(fill.tid, fill.image);
    if (bits == 8 || bits == 32) return FillDirect(fill, bits);
    if (bits == 4 || bits == 16) return FillByTexels(fill, bits);
    return false;
}

namespace {

// A 32-bit RGBA image stored as the layer holds it (not swizzled, not ARGB, dense
// rows) goes into the layer straight from the file image: a pixel buffer would be a
// third copy of its pixels while it uploads.
bool UploadUnchanged(CSurface* surface, TidImage tid, uint32_t i, const uint8_t* source,
                     const TextureLayerDesc& desc) {
    if (desc.format != kTidLayerRgba || IsPvrtc(TidGetImagePixelFormat(tid, i)) || TidGetImageBitCount(tid, i) != 32 ||
        TidIsSwizzled(tid) || TidIsArgb(tid) || desc.pitch != desc.width) {
        return false;
    }
    const uint64_t bytes = uint64_t{desc.width} * desc.height * 4;
    if (bytes > tid.size - static_cast<size_t>(source - tid.data)) return false;
    return surface->UploadRows(source, 0, desc.height);
}

// Locks layer i, fills it from image i's level 0 and unlocks it (the upload).
bool UploadImage(CTexture* texture, TidImage tid, uint32_t i, const TextureLayerDesc& desc) {
    CSurface* surface = texture->GetLayerSurface(i);
    const uint8_t* source = TidGetImageData(tid, i, 0);
    if (!surface || !source) return false;
    if (UploadUnchanged(surface, tid, i, source, desc)) return true;
    auto* layer = static_cast<uint8_t*>(texture->LockLayer(i, kLockWriteOnly));
    if (!layer) return false;
    const TidLayerFill fill{tid,   i, desc.width, desc.height, desc.pitch, source,
                            static_cast<size_t>(tid.size - static_cast<size_t>(source - tid.data)),
                            layer, surface->GetLockedSize()};
    const bool ok = TidFillLayer(fill);
    texture->UnlockLayer(i);
    return ok;
}

// Hands the first image's palette size of entries of image i to layer i, each as
// (r << 24 | g << 16 | b << 8 | a); entries that cannot be read stay as they are.
// Only paletted layers take one: compressed images carry bit counts of 4 and 8 too.
bool UploadPalette(CTexture* texture, TidImage tid, uint32_t i, const TextureLayerDesc& desc) {
    const uint32_t bits = TidGetBitCount(tid);
    if (bits != 4 && bits != 8) return true;
    if (desc.format != kTidLayerIndex4 && desc.format != kTidLayerIndex8) return true;
    const uint32_t entries = bits == 4 ? 16 : 256;
    CSurface* surface = texture->GetLayerSurface(i);
    auto* palette = static_cast<uint8_t*>(texture->LockLayerPalette(i));
    if (!surface || !palette) return false;
    const uint32_t capacity = surface->GetPaletteSize() / 4;
    for (uint32_t j = 0; j < entries && j < capacity; ++j) {
        uint8_t r, g, b, a;
        if (!TidGetPaletteEntry(tid, i, j, &r, &g, &b, &a)) continue;
        const uint32_t value = static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 |
                               static_cast<uint32_t>(b) << 8 | a;
        std::memcpy(palette + 4 * j, &value, 4);
    }
    texture->UnlockLayerPalette(i);
    return true;
}

uint32_t MaxTextureSize() {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return limit > 0 ? static_cast<uint32_t>(limit) : 0;
}

}  // namespace

int32_t CreateTidTexture(const char* name, const void* data, size_t size, CTexture** result) {
    if (!name || !data || !result) return 0;
    const TidImage tid{static_cast<const uint8_t*>(data), size};
    if (!TidCheck(tid, MaxTextureSize())) return 0;
    const uint32_t count = TidGetImageCount(tid) & 0xFFFF;
    if (count == 0) return 0;
    auto* descs = static_cast<TextureLayerDesc*>(
        gDefaultAllocHooks.aligned(sizeof(TextureLayerDesc) * count, 16, "TEXTURE_DESC_temporary"));
    if (!descs) return 0;
    CTexture* texture = nullptr;
    bool ok = DescribeLayers(tid, count, descs);
    if (ok) {
        texture = CTexture::CreateColor(name, descs, count);
        ok = texture != nullptr;
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        ok = UploadImage(texture, tid, i, descs[i]) && UploadPalette(texture, tid, i, descs[i]);
    }
    gDefaultAllocHooks.free(descs);
    if (!ok) {
        CTexture::Destroy(&texture);
        return 0;
    }
    *result = texture;
    return 1;
}

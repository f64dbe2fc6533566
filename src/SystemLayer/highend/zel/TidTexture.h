// Texture creation from TID data: one texture layer per TID image, each filled with
// the image's first mipmap level. Along the way the Morton-order swizzling of the
// handheld is undone, the channel order fixed, palettes handed to the layers, and
// the PVRTC images, which OpenGL cannot take, transcoded to 32-bit RGBA. The texture
// pool and the container upload call it with the TID data and its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TidFile.h"

class CTexture;

// Layer formats of TID images: DXT1, DXT3 and DXT5 as themselves, PVRTC as 32-bit
// colour (transcoded), 4 and 8 bits through 16- and 256-entry palettes, 16 bits as
// 5-5-5-1 and 32 bits as RGBA.
enum : uint32_t {
    kTidLayerDxt1 = 0x1000001,
    kTidLayerDxt3 = 0x1000003,
    kTidLayerDxt5 = 0x1000005,
    kTidLayerRgba = 6,
    kTidLayerIndex4 = 0x13,
    kTidLayerIndex8 = 0x11,
    kTidLayer16 = 0x10,
};

// Makes the texture `name` from the TID image of `size` bytes: 1 with the texture
// stored at *result, 0 on any failure (null argument, a TID that does not pass its
// check, an image count whose low 16 bits are 0, a format with no layer, a layer or
// palette that cannot be locked), with *result untouched and nothing left allocated.
int32_t CreateTidTexture(const char* name, const void* tid, size_t size, CTexture** result);

// The layer format of image i; 0 when it has none (24 bits and the DXT2, DXT4 and
// unknown compressed classes among them).
uint32_t TidLayerFormat(TidImage tid, uint32_t i);

// What the fill of one layer sees: the image, its level-0 data (up to the end of the
// TID data) and the locked layer with its pitch in texels and its locked size.
struct TidLayerFill {
    TidImage tid;
    uint32_t image;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    const uint8_t* source;
    size_t sourceSize;
    uint8_t* layer;
    size_t layerSize;
};

// Writes image `image`'s level 0 into a locked layer in the layer's format:
// deswizzled, channel-rotated, texel by texel for 4 and 16 bits, DXT blocks copied
// and PVRTC transcoded. Reads and writes stay inside the two sizes; false when the
// image does not fit them or has no layer format. CreateTidTexture calls it for each
// layer (and the fuzz target without a device).
bool TidFillLayer(const TidLayerFill& fill);

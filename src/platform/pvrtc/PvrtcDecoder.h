// Our own decoder of PVRTC texture data (PVRTC-I and PVRTC-II, 2 and 4 bits a texel)
// to 8-bit RGBA, level 0 only: the transcoder stand-in turns the game's PVRTC
// textures into 32-bit colour layers through it. Texture data is outside input, so
// the decoder refuses data shorter than the format's minimum and never reads past
// the size it is given.
//
// The data is a grid of 64-bit blocks in the format's own order (Morton order over
// the block grid: bit i of the block row goes to bit 2i of the index, bit i of the
// block column to bit 2i + 1, the longer side's remaining bits above). A block is
// 4x4 texels at 4 bits, 8x4 at 2 bits; its first 32-bit word (little-endian) holds
// the modulation data, its second the two colours and the mode bits:
//   bit 0       modulation mode (PVRTC-I 4 bits: punch-through; 2 bits: interpolated)
//   bits 1-15   colour A (PVRTC-I: bit 15 opaque, RGB 554 or ARGB 3443 below it;
//               PVRTC-II: bits 1-14, bit 15 the hard-transition flag)
//   bits 16-31  colour B (bit 31 opaque: RGB 555, else ARGB 3444; in PVRTC-II bit 31
//               is the opacity of both colours)
// Colours A and B are upscaled bilinearly over the block centres (wrapping at the
// texture's edges); each texel blends them by its modulation weight in eighths:
// 0, 3, 5, 8 for the 2-bit values (punch-through: 0, 4, 4 with alpha 0, 8), 0 or 8
// for the 1-bit values of 2-bit blocks, whose interpolated mode stores 2-bit values
// on a checkerboard and averages the rest from their neighbours (all four, or the
// horizontal or vertical pair as the block's bits 0 and 20 say). A PVRTC-II block
// with the hard-transition flag is not blended with its neighbours: its texels take
// its own colours.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of PVRTC data for an image of that size: 4 bits a texel max(w, 8) x max(h, 8)
// / 2, 2 bits max(w, 16) x max(h, 8) / 4, the block grid rounded up to powers of two.
uint64_t PvrtcDataSize(uint32_t width, uint32_t height, bool twoBitsPerTexel);

// Block columns and rows of an image of that size (powers of two).
void PvrtcBlockGrid(uint32_t width, uint32_t height, bool twoBitsPerTexel, uint32_t* columns, uint32_t* rows);

// The position of block (x, y) in the data, in blocks.
uint64_t PvrtcBlockIndex(uint32_t x, uint32_t y, uint32_t columns, uint32_t rows);

// Decodes width x height texels into rgba (width x height x 4 bytes, rows top first).
// False, with rgba untouched, for a zero size, data shorter than PvrtcDataSize, or an
// output smaller than the image.
bool PvrtcDecode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBitsPerTexel,
                 bool secondVersion, uint8_t* rgba, size_t rgbaSize);

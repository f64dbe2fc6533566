// The Morton-order swizzling of TID texel data: the handheld stores texels (or
// compressed blocks) of a swizzled TID in Morton order, and texture creation turns
// them back into rows before the upload. The walks here check every element they
// read and write against the sizes they are given.
#pragma once

#include <cstddef>
#include <cstdint>

// The index of the highest set bit; -1 for 0.
int32_t FloorLog2(uint32_t x);

// The swizzled position of element (x, y) of a width x height area: bit i of y goes
// to bit 2i and bit i of x to bit 2i + 1 for i below the smaller side's log2; the
// longer side's remaining high bits are appended above.
uint32_t MortonIndex(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// Morton order to rows for elements of bits / 8 bytes (8, 16, 32, 64 or 128 bits; 4
// goes to DeswizzleTexture4): the source is read over the power-of-two area that
// holds width x height, the destination written densely, width elements a row.
// False, with the destination partly written, when an element lies outside either.
bool DeswizzleTexture(void* destination, size_t destinationSize, const void* source, size_t sourceSize,
                      uint32_t width, uint32_t height, uint32_t bits);

// The same for 4-bit texels: source element k is nibble k (low nibble first);
// destination rows are width nibbles, plus one when the width is odd.
bool DeswizzleTexture4(void* destination, size_t destinationSize, const void* source, size_t sourceSize,
                       uint32_t width, uint32_t height);

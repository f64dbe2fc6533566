/*
 * Turns elements stored in Morton order back into rows. MortonIndex places a single element; the
 * two deswizzle functions call it just for the last column and the last row and use the results as
 * bit masks. MortonWalk steps through the area with those masks and hands each source index to a
 * lambda, which tests it against the source size and copies one element or nibble. The destination
 * size is tested once, before the walk.
 */
#include "SystemLayer/highend/zel/TidSwizzle.h"

#include <algorithm>
#include <cstring>

int32_t FloorLog2(uint32_t x) {
    int32_t bit = -1;
    while (x) {
        x >>= 1;
        ++bit;
    }
    return bit;
}

uint32_t MortonIndex(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const int32_t n = std::max(std::min(FloorLog2(width), FloorLog2(height)), 0);
    uint32_t index = 0;
    for (int32_t i = 0; i < n; ++i) {
        index |= (y >> i & 1u) << (2 * i);
        index |= (x >> i & 1u) << (2 * i + 1);
    }
    if (width >= height) {
        // For 8 x 4, n is 2: x = 7 gives 10 from the loop, and its remaining bit 4 shifted by 2
        // adds 16, so the index is 26.
        index |= (x & ~(height - 1)) << n;
    } else {
        index |= (y & ~(width - 1)) << n;
    }
    return index;
}

namespace {

// The masked-increment walk over Morton indices: visit(index) for each element of
// rows 0 to height - 1, columns 0 to width - 1, in row order; stops at the first
// false answer.
template <class Visit>
bool MortonWalk(uint32_t width, uint32_t height, uint32_t mx, uint32_t my, Visit visit) {
    uint32_t ybits = 0;
    for (uint32_t r = 0; r < height; ++r) {
        uint32_t xbits = 0;
        for (uint32_t c = 0; c < width; ++c) {
            if (!visit(static_cast<uint64_t>(ybits + xbits), r, c)) return false;
            // Subtracting the mask carries a 1 across the bits outside it, so xbits moves to the
            // next column without a call to MortonIndex. With mx = 26 it runs 0, 2, 8, 10, 16.
            xbits = (xbits - mx) & mx;
        }
        ybits = (ybits - my) & my;
    }
    return true;
}

// The smallest power of two not below value (value from 1).
uint32_t PowerOfTwoAbove(uint32_t value) {
    // 5 gives FloorLog2(9) = 3 and so 8, while 4 gives FloorLog2(7) = 2 and stays 4. The callers'
    // limit of 1 << 30 keeps the doubling within 32 bits.
    return value <= 1 ? 1 : 1u << FloorLog2(2 * value - 1);
}

}  // namespace

bool DeswizzleTexture(void* destination, size_t destinationSize, const void* source, size_t sourceSize,
                      uint32_t width, uint32_t height, uint32_t bits) {
    if (bits == 4) return DeswizzleTexture4(destination, destinationSize, source, sourceSize, width, height);
    if (bits != 8 && bits != 16 && bits != 32 && bits != 64 && bits != 128) return false;
    if (!destination || !source || width == 0 || height == 0 || width > (1u << 30) || height > (1u << 30)) {
        return false;
    }
    const size_t element = bits / 8;
    if (static_cast<uint64_t>(width) * height * element > destinationSize) return false;
    const uint32_t W = PowerOfTwoAbove(width);
    const uint32_t H = PowerOfTwoAbove(height);
    const uint32_t mx = MortonIndex(W - 1, 0, W, H);
    const uint32_t my = MortonIndex(0, H - 1, W, H);
    const uint64_t elements = sourceSize / element;
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    return MortonWalk(width, height, mx, my, [&](uint64_t index, uint32_t, uint32_t) {
        if (index >= elements) return false;
        std::memcpy(to, from + index * element, element);
        to += element;
        return true;
    });
}

bool DeswizzleTexture4(void* destination, size_t destinationSize, const void* source, size_t sourceSize,
                       uint32_t width, uint32_t height) {
    if (!destination || !source || width == 0 || height == 0 || width > (1u << 30) || height > (1u << 30)) {
        return false;
    }
    const uint64_t rowNibbles = width + (width & 1u);
    if ((rowNibbles * height + 1) / 2 > destinationSize) return false;
    const uint32_t mx = MortonIndex(width - 1, 0, width, height);
    const uint32_t my = MortonIndex(0, height - 1, width, height);
    const uint64_t nibbles = static_cast<uint64_t>(sourceSize) * 2;
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    return MortonWalk(width, height, mx, my, [&](uint64_t index, uint32_t r, uint32_t c) {
        if (index >= nibbles) return false;
        const uint8_t value = (from[index / 2] >> ((index & 1) * 4)) & 0x0F;
        const uint64_t target = r * rowNibbles + c;
        uint8_t& byte = to[target / 2];
        // Two texels share a byte, so the other nibble must survive the write. The spare nibble at
        // the end of an odd-width row keeps what the destination held.
        byte = (target & 1) ? static_cast<uint8_t>((byte & 0x0F) | value << 4)
                            : static_cast<uint8_t>((byte & 0xF0) | value);
        return true;
    });
}

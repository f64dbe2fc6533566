/*
 * Decodes a PVRTC image to 8-bit RGBA rows without padding. PvrtcDecode checks the sizes, then
 * takes a Decoder through a fixed order: Allocate, ReadBlocks, ReadModulation, Write. Blocks go
 * from their interleaved order into a row-major grid, each texel of that grid gets a weight, and
 * Write mixes colours A and B by it. The grid's sides are powers of two, at least two blocks long,
 * and wrap at the edges; the index and mask arithmetic rests on that.
 */
#include "platform/pvrtc/PvrtcDecoder.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kBlockHeight = 4;
constexpr int32_t kPunchThrough = -1;  // modulation marker: blend half-way, alpha 0
constexpr int32_t kInterpolated = -2;  // modulation marker: average of the neighbours

// Rounds up: 5 gives 8, 8 stays 8, 0 gives 1. The cap at 2^31 stops the shift from wrapping to 0,
// which would loop forever.
uint32_t CeilPowerOfTwo(uint32_t value) {
    uint32_t power = 1;
    while (power < value && power < (1u << 31)) power <<= 1;
    return power;
}

uint32_t FloorLog2(uint32_t value) {
    uint32_t bit = 0;
    while (value >>= 1) ++bit;
    return bit;
}

struct Colour {
    int32_t c[4];  // r, g, b, a in 8 bits
};

// One unpacked block of 8 bytes. mode selects the second reading of the modulation bits; hard
// keeps the block's texels from blending with other blocks' colours.
struct Block {
    Colour a;
    Colour b;
    uint32_t modulation;
    bool mode;
    bool hard;
};

// These expansions repeat the top bits in the new low ones, so that full scale stays full: 31
// gives 255 here, 15 and 7 give 31 below.
int32_t Expand5(uint32_t v) { return static_cast<int32_t>(v << 3 | v >> 2); }
int32_t Expand4To5(uint32_t v) { return static_cast<int32_t>(v << 1 | v >> 3); }
int32_t Expand3To5(uint32_t v) { return static_cast<int32_t>(v << 2 | v >> 1); }
// A zero bit is appended before the four bits are doubled, so 7 gives 14 and then 238: alpha 255
// comes only from the opaque form.
int32_t ExpandAlpha3(uint32_t v) {
    const uint32_t a4 = v << 1;
    return static_cast<int32_t>(a4 << 4 | a4);
}

// Colour B from bits 16-31.
Colour UnpackB(uint32_t word, bool opaque) {
    if (opaque) {
        return {{Expand5(word >> 26 & 31), Expand5(word >> 21 & 31), Expand5(word >> 16 & 31), 255}};
    }
    return {{Expand5(Expand4To5(word >> 24 & 15)), Expand5(Expand4To5(word >> 20 & 15)),
             Expand5(Expand4To5(word >> 16 & 15)), ExpandAlpha3(word >> 28 & 7)}};
}

// Colour A from bits 1-14.
Colour UnpackA(uint32_t word, bool opaque) {
    if (opaque) {
        // Blue has one bit less than in colour B, because bit 0 of the word is the block's mode.
        return {{Expand5(word >> 10 & 31), Expand5(word >> 5 & 31), Expand5(Expand4To5(word >> 1 & 15)), 255}};
    }
    return {{Expand5(Expand4To5(word >> 8 & 15)), Expand5(Expand4To5(word >> 4 & 15)),
             Expand5(Expand3To5(word >> 1 & 7)), ExpandAlpha3(word >> 12 & 7)}};
}

uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

Block UnpackBlock(const uint8_t* p, bool secondVersion) {
    const uint32_t colours = Word(p + 4);
    const bool opaqueB = (colours & 0x80000000u) != 0;
    // In the second version bit 31 sets the form of both colours, which leaves bit 15 for the hard
    // flag; in the first, bit 15 is colour A's own opaque flag.
    const bool opaqueA = secondVersion ? opaqueB : (colours & 0x8000u) != 0;
    Block block{};
    block.a = UnpackA(colours, opaqueA);
    block.b = UnpackB(colours, opaqueB);
    block.modulation = Word(p);
    block.mode = (colours & 1u) != 0;
    block.hard = secondVersion && (colours & 0x8000u) != 0;
    return block;
}

// The decoding of one image: its blocks and the per-texel modulation over the padded
// block grid.
class Decoder {
public:
    Decoder(uint32_t columns, uint32_t rows, bool twoBits)
        : columns_(columns), rows_(rows), blockWidth_(twoBits ? 8 : 4), twoBits_(twoBits),
          width_(columns * blockWidth_), height_(rows * kBlockHeight) {}

    // Neither array is initialised here, so ReadBlocks and ReadModulation must fill them before
    // Write. A failed allocation gives false, not an exception.
    bool Allocate() {
        const size_t blocks = static_cast<size_t>(columns_) * rows_;
        const size_t texels = static_cast<size_t>(width_) * height_;
        blocks_.reset(new (std::nothrow) Block[blocks]);
        weights_.reset(new (std::nothrow) int8_t[texels]);
        return blocks_ && weights_;
    }

    void ReadBlocks(const uint8_t* data, bool secondVersion) {
        for (uint32_t y = 0; y < rows_; ++y) {
            for (uint32_t x = 0; x < columns_; ++x) {
                const uint64_t index = PvrtcBlockIndex(x, y, columns_, rows_);
                // The index stays below columns_ * rows_, so the size check in PvrtcDecode covers
                // this read.
                blocks_[static_cast<size_t>(y) * columns_ + x] = UnpackBlock(data + index * 8, secondVersion);
            }
        }
    }

    // Modulation weight (eighths) or marker of every texel.
    void ReadModulation() {
        for (uint32_t by = 0; by < rows_; ++by) {
            for (uint32_t bx = 0; bx < columns_; ++bx) {
                const Block& block = blocks_[static_cast<size_t>(by) * columns_ + bx];
                if (twoBits_) {
                    ReadTwoBitBlock(block, bx, by);
                } else {
                    ReadFourBitBlock(block, bx, by);
                }
            }
        }
        // Waits until all blocks are read, since a texel at a block's edge averages weights from
        // the next block.
        if (twoBits_) ResolveInterpolated();
    }

    void Write(uint32_t width, uint32_t height, uint8_t* rgba) const {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) WriteTexel(x, y, rgba + (static_cast<size_t>(y) * width + x) * 4);
        }
    }

private:
    int8_t& WeightAt(uint32_t x, uint32_t y) { return weights_[static_cast<size_t>(y) * width_ + x]; }
    int8_t WeightAt(uint32_t x, uint32_t y) const { return weights_[static_cast<size_t>(y) * width_ + x]; }

    void ReadFourBitBlock(const Block& block, uint32_t bx, uint32_t by) {
        static const int8_t kStandard[4] = {0, 3, 5, 8};
        // With mode set, value 1 is an even mix and value 2 the same mix with alpha 0.
        static const int8_t kPunch[4] = {0, 4, kPunchThrough, 8};
        const int8_t* table = block.mode ? kPunch : kStandard;
        for (uint32_t ty = 0; ty < 4; ++ty) {
            for (uint32_t tx = 0; tx < 4; ++tx) {
                const uint32_t value = block.modulation >> (2 * (ty * 4 + tx)) & 3;
                WeightAt(bx * 4 + tx, by * 4 + ty) = table[value];
            }
        }
    }

    void ReadTwoBitBlock(const Block& block, uint32_t bx, uint32_t by) {
        static const int8_t kStored[4] = {0, 3, 5, 8};
        uint32_t bits = block.modulation;
        if (!block.mode) {
            for (uint32_t ty = 0; ty < 4; ++ty) {
                for (uint32_t tx = 0; tx < 8; ++tx) {
                    WeightAt(bx * 8 + tx, by * 4 + ty) = (bits >> (ty * 8 + tx) & 1) ? 8 : 0;
                }
            }
            return;
        }
        // Bits 0 and 20 (the low bits of stored texels 0 and 10) choose how the
        // others are interpolated; those texels then take their high bit twice.
        int8_t how = 0;  // 0: all four neighbours, 1: horizontal pair, 2: vertical pair
        // Bit 20 is a choice only when bit 0 is set; otherwise texel 10 keeps both its bits. Bit 0
        // has to be tested before it is overwritten below. Doubling the high bit leaves those
        // texels the value 0 or 3, thus weight 0 or 8.
        if (bits & 1u) {
            how = (bits & (1u << 20)) ? 2 : 1;
            bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
        }
        bits = (bits & ~1u) | ((bits >> 1) & 1u);
        for (uint32_t ty = 0; ty < 4; ++ty) {
            for (uint32_t tx = 0; tx < 8; ++tx) {
                int8_t& weight = WeightAt(bx * 8 + tx, by * 4 + ty);
                // Block sides are even, so this checkerboard runs on unbroken across blocks. Its
                // 16 stored texels take two bits each: tx 3, ty 1 is k 5, bits 10 and 11.
                if (((tx + ty) & 1) == 0) {
                    const uint32_t k = ty * 4 + tx / 2;
                    weight = kStored[bits >> (2 * k) & 3];
                } else {
                    // Gives -2, -3 or -4, all below kPunchThrough, which is how
                    // ResolveInterpolated tells them from finished weights.
                    weight = static_cast<int8_t>(kInterpolated - how);
                }
            }
        }
    }

    // Interpolated texels lie off the checkerboard, so their neighbours never are.
    void ResolveInterpolated() {
        for (uint32_t y = 0; y < height_; ++y) {
            for (uint32_t x = 0; x < width_; ++x) {
                const int8_t marker = WeightAt(x, y);
                if (marker > kInterpolated) continue;
                // Adding the side before taking off 1 keeps x 0 from wrapping in unsigned
                // arithmetic. The sides are even, so a neighbour across the edge is a stored texel
                // too.
                const uint32_t left = (x + width_ - 1) % width_, right = (x + 1) % width_;
                const uint32_t up = (y + height_ - 1) % height_, down = (y + 1) % height_;
                const int32_t h = WeightAt(left, y) + WeightAt(right, y);
                const int32_t v = WeightAt(x, up) + WeightAt(x, down);
                int32_t weight;
                if (marker == kInterpolated - 1) {
                    weight = (h + 1) / 2;
                } else if (marker == kInterpolated - 2) {
                    weight = (v + 1) / 2;
                } else {
                    // Rounds to nearest, halves up: neighbours 0, 3, 5 and 8 give 18 / 4 = 4. A
                    // pair of 3 and 8 above gives 12 / 2 = 6.
                    weight = (h + v + 2) / 4;
                }
                WeightAt(x, y) = static_cast<int8_t>(weight);
            }
        }
    }

    const Block& BlockAt(uint32_t bx, uint32_t by) const { return blocks_[static_cast<size_t>(by) * columns_ + bx]; }

    void WriteTexel(uint32_t x, uint32_t y, uint8_t* out) const {
        const Block& own = BlockAt(x / blockWidth_, y / kBlockHeight);
        int32_t a[4], b[4];
        int32_t shift;  // log2 of the weights' sum times 8 (all sums are powers of two)
        if (own.hard) {
            for (int k = 0; k < 4; ++k) a[k] = own.a.c[k], b[k] = own.b.c[k];
            shift = 3;
        } else {
            // The four blocks whose centres surround the texel, and its place between them.
            const uint32_t sx = x + width_ - blockWidth_ / 2;
            // The added height keeps the top rows from going below zero: with 4 rows of blocks, y
            // 0 gives sy 14, so y0 is 3, y1 wraps to 0 and fy is 2, half-way between them.
            const uint32_t sy = y + height_ - kBlockHeight / 2;
            // Block counts and sizes are powers of two: masks wrap and take remainders.
            const uint32_t x0 = (sx / blockWidth_) & (columns_ - 1), x1 = (x0 + 1) & (columns_ - 1);
            const uint32_t y0 = (sy / kBlockHeight) & (rows_ - 1), y1 = (y0 + 1) & (rows_ - 1);
            const int32_t fx = static_cast<int32_t>(sx & (blockWidth_ - 1));
            const int32_t fy = static_cast<int32_t>(sy & (kBlockHeight - 1));
            const int32_t bw = static_cast<int32_t>(blockWidth_), bh = static_cast<int32_t>(kBlockHeight);
            const int32_t w00 = (bw - fx) * (bh - fy), w10 = fx * (bh - fy), w01 = (bw - fx) * fy, w11 = fx * fy;
            const Block& p00 = BlockAt(x0, y0);
            const Block& p10 = BlockAt(x1, y0);
            const Block& p01 = BlockAt(x0, y1);
            const Block& p11 = BlockAt(x1, y1);
            for (int k = 0; k < 4; ++k) {
                a[k] = w00 * p00.a.c[k] + w10 * p10.a.c[k] + w01 * p01.a.c[k] + w11 * p11.a.c[k];
                b[k] = w00 * p00.b.c[k] + w10 * p10.b.c[k] + w01 * p01.b.c[k] + w11 * p11.b.c[k];
            }
            // The position weights sum to 4 * 4 = 16 or 8 * 4 = 32; times the 8 of the modulation
            // that is 2^7 or 2^8. A hard block has only the 8, hence its 3.
            shift = blockWidth_ == 8 ? 8 : 7;
        }
        int32_t weight = WeightAt(x, y);
        const bool punch = weight == kPunchThrough;
        if (punch) weight = 4;
        const int32_t half = 1 << (shift - 1);
        for (int k = 0; k < 4; ++k) {
            // The added half rounds to nearest. In a hard block, a 100, b 200 and weight 3 give
            // (500 + 600 + 4) >> 3 = 138.
            out[k] = static_cast<uint8_t>((a[k] * (8 - weight) + b[k] * weight + half) >> shift);
        }
        // Must follow the loop, which writes the blended alpha.
        if (punch) out[3] = 0;
    }

    uint32_t columns_;
    uint32_t rows_;
    // Stays declared before width_, whose initialiser reads it: members are initialised in
    // declaration order.
    uint32_t blockWidth_;
    bool twoBits_;
    uint32_t width_;
    uint32_t height_;
    std::unique_ptr<Block[]> blocks_;
    std::unique_ptr<int8_t[]> weights_;
};

}  // namespace

// Takes at least two blocks each way, then rounds up to powers of two: 20 by 4 texels at 4 bits
// need 5 by 2 blocks and get 8 by 2. The 64-bit sums keep a width near 2^32 from wrapping.
void PvrtcBlockGrid(uint32_t width, uint32_t height, bool twoBitsPerTexel, uint32_t* columns, uint32_t* rows) {
    const uint64_t blockWidth = twoBitsPerTexel ? 8 : 4;
    const uint64_t w = std::max<uint64_t>(width, blockWidth * 2);
    const uint64_t h = std::max<uint64_t>(height, 8);
    *columns = CeilPowerOfTwo(static_cast<uint32_t>((w + blockWidth - 1) / blockWidth));
    *rows = CeilPowerOfTwo(static_cast<uint32_t>((h + kBlockHeight - 1) / kBlockHeight));
}

uint64_t PvrtcDataSize(uint32_t width, uint32_t height, bool twoBitsPerTexel) {
    uint32_t columns = 0, rows = 0;
    PvrtcBlockGrid(width, height, twoBitsPerTexel, &columns, &rows);
    return static_cast<uint64_t>(columns) * rows * 8;
}

// Interleaves the low bits of x and y, y in the even places, as far as the shorter side reaches;
// the longer side's remaining bits go on top. With 8 columns and 2 rows n is 1, and x 5, y 1 gives
// 3 | 2 << 2 = 11. Both sides must be powers of two.
uint64_t PvrtcBlockIndex(uint32_t x, uint32_t y, uint32_t columns, uint32_t rows) {
    const uint32_t n = std::min(FloorLog2(columns), FloorLog2(rows));
    uint64_t index = 0;
    for (uint32_t i = 0; i < n; ++i) {
        index |= static_cast<uint64_t>(y >> i & 1) << (2 * i);
        index |= static_cast<uint64_t>(x >> i & 1) << (2 * i + 1);
    }
    const uint64_t high = columns >= rows ? (x >> n) : (y >> n);
    return index | high << (2 * n);
}

bool PvrtcDecode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBitsPerTexel,
                 bool secondVersion, uint8_t* rgba, size_t rgbaSize) {
    if (!data || !rgba || width == 0 || height == 0) return false;
    // Sizes beyond 2^15 would overflow the padded grid's 32-bit texel coordinates.
    if (width > 32768 || height > 32768) return false;
    if (size < PvrtcDataSize(width, height, twoBitsPerTexel)) return false;
    if (rgbaSize < static_cast<uint64_t>(width) * height * 4) return false;
    uint32_t columns = 0, rows = 0;
    PvrtcBlockGrid(width, height, twoBitsPerTexel, &columns, &rows);
    Decoder decoder(columns, rows, twoBitsPerTexel);
    if (!decoder.Allocate()) return false;
    decoder.ReadBlocks(data, secondVersion);
    decoder.ReadModulation();
    decoder.Write(width, height, rgba);
    return true;
}

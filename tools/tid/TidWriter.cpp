/*
 * Turns RGBA pictures into the bytes of a TID container and holds the palette, DXT and PVRTC
 * encoders this needs. Build checks the images, then settles the layout and the palette, since
 * both depend on all images together. Next it encodes every level, going through EncodeLevel,
 * SwizzleLevel and Halve, to learn the sizes and offsets. The header and descriptors are written
 * only after that, because they carry those numbers. The block encoders take their texels through
 * Texel, which repeats the picture's edges to fill partial blocks.
 */
#include "tid/TidWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "SystemLayer/highend/zel/TidSwizzle.h"
#include "common/ByteWriter.h"
#include "platform/pvrtc/PvrtcDecoder.h"

namespace tid {

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kExtendedHeaderSize = 24;
constexpr uint32_t kDescSize = 64;
constexpr uint32_t kExtendedDescSize = 96;
constexpr uint32_t kExtendedPaletteOffset = 128;
// 128 + 256 * 4 = 1152. A 16-entry palette ends at 192, but the descriptors still start here and
// the gap is filled.
constexpr uint32_t kExtendedPalettedTable = 1152;  // past the 256-entry palette at 128

bool IsPaletted(Format f) { return f == Format::Index4 || f == Format::Index8; }
bool IsDxt(Format f) { return f == Format::Dxt1 || f == Format::Dxt3 || f == Format::Dxt5; }
bool IsPvrtc(Format f) {
    return f == Format::Pvrtc14 || f == Format::Pvrtc12 || f == Format::Pvrtc24 || f == Format::Pvrtc22;
}
bool IsTwoBitPvrtc(Format f) { return f == Format::Pvrtc12 || f == Format::Pvrtc22; }
bool IsSecondPvrtc(Format f) { return f == Format::Pvrtc24 || f == Format::Pvrtc22; }

// Bits a texel, as the descriptor states them. For block formats this is the block size spread
// over its texels: a DXT1 block has 8 bytes for 16 texels, so 4.
uint32_t BitCount(Format f) {
    switch (f) {
        case Format::Index4: return 4;
        case Format::Index8: return 8;
        case Format::Rgba16: return 16;
        case Format::Rgba24: return 24;
        case Format::Rgba32: return 32;
        case Format::Dxt1: return 4;
        case Format::Dxt3:
        case Format::Dxt5: return 8;
        case Format::Pvrtc14:
        case Format::Pvrtc24: return 4;
        case Format::Pvrtc12:
        case Format::Pvrtc22: return 2;
    }
    return 0;
}

// Null for the uncompressed formats; Build then fills the four code bytes instead.
const char* FourCC(Format f) {
    switch (f) {
        case Format::Dxt1: return "DXT1";
        case Format::Dxt3: return "DXT3";
        case Format::Dxt5: return "DXT5";
        case Format::Pvrtc14: return "PV14";
        case Format::Pvrtc12: return "PV12";
        case Format::Pvrtc24: return "PV24";
        case Format::Pvrtc22: return "PV22";
        default: return nullptr;
    }
}

// The smallest power of two that is not below v: 5 gives 8, 8 stays 8, and 0 and 1 both give 1.
uint32_t PowerOfTwoAbove(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Rounds down: 8 gives 3, 5 gives 2, and 0 gives 0.
uint32_t Log2(uint32_t v) {
    uint32_t bit = 0;
    while (v >>= 1) ++bit;
    return bit;
}

// Coordinates past the right or bottom edge read the last column or row. The picture must have at
// least one texel, as width - 1 would wrap for 0; Build has CheckImage refuse such pictures first.
const uint8_t* Texel(const Picture& p, uint32_t x, uint32_t y) {
    x = std::min(x, p.width - 1);
    y = std::min(y, p.height - 1);
    return &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
}

// Box-filtered half size (at least 1 a side).
Picture Halve(const Picture& p) {
    Picture out;
    // An odd size rounds down, so a width of 5 becomes 2 and the last column is not sampled. A
    // width of 1 stays 1, and Texel's clamping then reads that one column twice.
    out.width = std::max<uint32_t>(p.width / 2, 1);
    out.height = std::max<uint32_t>(p.height / 2, 1);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const uint32_t sum = Texel(p, 2 * x, 2 * y)[c] + Texel(p, 2 * x + 1, 2 * y)[c] +
                                     Texel(p, 2 * x, 2 * y + 1)[c] + Texel(p, 2 * x + 1, 2 * y + 1)[c];
                // Adding 2 rounds to the nearest value: 1, 1, 2 and 2 sum to 6 and give 2, where
                // plain division would give 1.
                out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// Squared distance over all four channels, alpha weighing as much as a colour. The largest result,
// 4 * 255 * 255 = 260100, fits an int easily.
int Distance(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

// --- palettes ------------------------------------------------------------------

using Rgba = std::array<uint8_t, 4>;

// The exact colours when they fit; else the mean colours of the most frequent
// buckets (3 bits a channel and 2 of alpha for 16 entries, 4 and 3 for 256).
std::vector<uint8_t> MakePalette(const std::vector<const Picture*>& pictures, uint32_t entries) {
    // Alpha is part of the key, so one colour at two opacities takes two entries. The map's sorted
    // order also makes an exact palette independent of the order of pictures and texels.
    std::map<Rgba, uint32_t> counts;
    for (const Picture* p : pictures) {
        for (size_t k = 0; k + 3 < p->rgba.size(); k += 4) {
            ++counts[{p->rgba[k], p->rgba[k + 1], p->rgba[k + 2], p->rgba[k + 3]}];
        }
    }
    // Entries that no colour or bucket fills stay zero, and Quantise can still choose them as
    // transparent black.
    std::vector<uint8_t> palette(entries * 4, 0);
    if (counts.size() <= entries) {
        size_t j = 0;
        for (const auto& [colour, count] : counts) std::memcpy(&palette[4 * j++], colour.data(), 4);
        return palette;
    }
    // A shift of 5 keeps the top 3 bits of a channel, so 200 falls in step 6 together with 192 to
    // 223. The alpha shift of 6 keeps 2 bits.
    const int shift = entries == 16 ? 5 : 4;
    const int alphaShift = entries == 16 ? 6 : 5;
    struct Bucket {
        uint64_t count = 0;
        uint64_t sum[4] = {};
    };
    // The keys only group the colours. The sums keep the full 8-bit values weighted by how often
    // they occur, so an entry is the true mean of its bucket and not the bucket's corner.
    std::map<Rgba, Bucket> buckets;
    for (const auto& [colour, count] : counts) {
        const Rgba key{static_cast<uint8_t>(colour[0] >> shift), static_cast<uint8_t>(colour[1] >> shift),
                       static_cast<uint8_t>(colour[2] >> shift), static_cast<uint8_t>(colour[3] >> alphaShift)};
        Bucket& bucket = buckets[key];
        bucket.count += count;
        for (int c = 0; c < 4; ++c) bucket.sum[c] += static_cast<uint64_t>(colour[c]) * count;
    }
    std::vector<const Bucket*> ranked;
    // Pointers into the map stay valid because its nodes do not move and nothing is inserted from
    // here on.
    for (const auto& [key, bucket] : buckets) ranked.push_back(&bucket);
    std::sort(ranked.begin(), ranked.end(), [](const Bucket* a, const Bucket* b) { return a->count > b->count; });
    for (size_t j = 0; j < entries && j < ranked.size(); ++j) {
        for (int c = 0; c < 4; ++c) {
            // Half the count is added to round the mean: a sum of 301 over 2 texels gives 302 / 2
            // = 151.
            palette[4 * j + c] = static_cast<uint8_t>((ranked[j]->sum[c] + ranked[j]->count / 2) / ranked[j]->count);
        }
    }
    return palette;
}

// Finds the nearest palette entry for every texel by trying all of them, once for each distinct
// colour; the cache answers repeats. Palettes have at most 256 entries here, so the index fits a
// byte.
std::vector<uint8_t> Quantise(const Picture& p, const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> indices(static_cast<size_t>(p.width) * p.height);
    const size_t entries = palette.size() / 4;
    std::map<Rgba, uint8_t> cache;
    for (size_t k = 0; k < indices.size(); ++k) {
        const uint8_t* colour = &p.rgba[4 * k];
        const Rgba key{colour[0], colour[1], colour[2], colour[3]};
        auto found = cache.find(key);
        if (found == cache.end()) {
            size_t best = 0;
            int bestDistance = INT32_MAX;
            for (size_t j = 0; j < entries; ++j) {
                const int d = Distance(colour, &palette[4 * j]);
                // The strict comparison keeps the lowest index when two entries are equally near,
                // so duplicate entries in a palette resolve to the first.
                if (d < bestDistance) bestDistance = d, best = j;
            }
            found = cache.emplace(key, static_cast<uint8_t>(best)).first;
        }
        indices[k] = found->second;
    }
    return indices;
}

// --- DXT -------------------------------------------------------------------------

uint16_t To565(const int* c) {
    // Adding 127 before dividing rounds to the nearest step: 128 gives 4095 / 255 = 16, and 255
    // gives 31.
    const int r = std::clamp((c[0] * 31 + 127) / 255, 0, 31);
    const int g = std::clamp((c[1] * 63 + 127) / 255, 0, 63);
    const int b = std::clamp((c[2] * 31 + 127) / 255, 0, 31);
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Copies the top bits into the freed low bits so that the full range is reached: 31 becomes 248 |
// 7 = 255, and 16 becomes 128 | 4 = 132.
void From565(uint16_t v, int* c) {
    const int r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
    c[0] = r << 3 | r >> 2;
    c[1] = g << 2 | g >> 4;
    c[2] = b << 3 | b >> 2;
}

// One colour block of the 4x4 texels; threeColour: DXT1 with transparent texels.
void ColourBlock(const uint8_t texels[16][4], bool threeColour, ByteWriter& out) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int k = 0; k < 16; ++k) {
        // Transparent texels take index 3, which has no colour of its own, so letting them widen
        // the range would only worsen the fit of the visible ones.
        if (threeColour && texels[k][3] < 128) continue;
        for (int c = 0; c < 3; ++c) lo[c] = std::min<int>(lo[c], texels[k][c]), hi[c] = std::max<int>(hi[c], texels[k][c]);
    }
    // Only when all 16 texels were skipped is lo still above hi. Both ends then become black.
    if (lo[0] > hi[0]) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    uint16_t c0 = To565(hi), c1 = To565(lo);
    // The order of the two ends selects the DXT1 mode: c0 > c1 means four colours, otherwise three
    // colours and a transparent index 3. The swap therefore has to come before the colours are
    // unpacked and the indices chosen.
    if (threeColour ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    int p[4][3];
    From565(c0, p[0]);
    From565(c1, p[1]);
    const bool four = c0 > c1;
    for (int c = 0; c < 3; ++c) {
        if (four) {
            // The two inner colours lie at thirds: ends of 90 and 0 give 60 and 30. In the other
            // branch there is one midpoint, 45, and entry 3 is black.
            p[2][c] = (2 * p[0][c] + p[1][c]) / 3;
            p[3][c] = (p[0][c] + 2 * p[1][c]) / 3;
        } else {
            p[2][c] = (p[0][c] + p[1][c]) / 2;
            p[3][c] = 0;
        }
    }
    uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        int best = 0;
        if (threeColour && texels[k][3] < 128) {
            // The same limit of 128 as in the range loop above and in EncodeDxt; the three must
            // agree on which texels are transparent.
            best = 3;
        } else if (c0 != c1) {
            // Equal ends skip this search and leave index 0, which is the same colour in either
            // mode. In a three-colour block index 3 is not tried, since it would make an opaque
            // texel transparent.
            int bestDistance = INT32_MAX;
            for (int j = 0; j < (four ? 4 : 3); ++j) {
                int d = 0;
                for (int c = 0; c < 3; ++c) d += (texels[k][c] - p[j][c]) * (texels[k][c] - p[j][c]);
                if (d < bestDistance) bestDistance = d, best = j;
            }
        }
        // Two bits a texel from the low end, row by row: texel 5, the second of the second row,
        // lands in bits 10 and 11.
        indices |= static_cast<uint32_t>(best) << (2 * k);
    }
    out.u16(c0).u16(c1).u32(indices);
}

// Four bits of alpha a texel, rounded, with texel 0 in the lowest bits: an alpha of 128 gives
// (1920 + 127) / 255 = 8.
void AlphaBlockExplicit(const uint8_t texels[16][4], ByteWriter& out) {
    uint64_t bits = 0;
    for (int k = 0; k < 16; ++k) bits |= static_cast<uint64_t>((texels[k][3] * 15 + 127) / 255) << (4 * k);
    out.u64(bits);
}

// Stores the highest and lowest alpha and a 3-bit index for each texel. Putting the highest first
// gives a0 > a1, which selects the form with six steps between the ends.
void AlphaBlockInterpolated(const uint8_t texels[16][4], ByteWriter& out) {
    int a0 = 0, a1 = 255;
    for (int k = 0; k < 16; ++k) a0 = std::max<int>(a0, texels[k][3]), a1 = std::min<int>(a1, texels[k][3]);
    int values[8] = {a0, a1};
    // Fills values[2] to values[7], from near a0 down to near a1: for 140 and 0 they are 120, 100,
    // 80, 60, 40 and 20.
    for (int j = 1; j < 7; ++j) values[j + 1] = ((7 - j) * a0 + j * a1) / 7;
    uint64_t bits = 0;
    // A block of one alpha keeps all indices at 0, which reads a0. This also avoids the form that
    // equal ends select, where the last two indices mean 0 and 255.
    for (int k = 0; k < 16 && a0 != a1; ++k) {
        int best = 0, bestDistance = INT32_MAX;
        for (int j = 0; j < 8; ++j) {
            const int d = std::abs(texels[k][3] - values[j]);
            if (d < bestDistance) bestDistance = d, best = j;
        }
        bits |= static_cast<uint64_t>(best) << (3 * k);
    }
    out.u8(static_cast<uint8_t>(a0)).u8(static_cast<uint8_t>(a1));
    // 16 indices of 3 bits make 48 bits, so only the low six bytes of the word are written.
    for (int k = 0; k < 6; ++k) out.u8(static_cast<uint8_t>(bits >> (8 * k)));
}

// --- PVRTC -----------------------------------------------------------------------

struct PvrBlockColours {
    int a[4];  // 8-bit values after the format's expansion
    int b[4];
};

// These widen a channel as the decoder does. E4 and E3 first go to 5 bits, so a 4-bit 8 becomes 17
// and then 140.
int E5(int v) { return v << 3 | v >> 2; }
int E4(int v) { return E5(v << 1 | v >> 3); }
int E3(int v) { return E5(v << 2 | v >> 1); }
// The 3-bit alpha gets a zero low bit and is then repeated, so 7 becomes 14 and then 224 | 14 =
// 238. A block in the translucent form thus never reaches 255.
int EA(int v) { return (v << 1) << 4 | v << 1; }
// Rounds an 8-bit value to the given number of bits: 200 in 5 bits gives (6200 + 127) / 255 = 24.
int Q(int v, int bits) { return std::clamp((v * ((1 << bits) - 1) + 127) / 255, 0, (1 << bits) - 1); }

// The colour word of a block from its lowest and highest colours; opaque blocks use
// the opaque forms for both colours. Bit 15 marks colour A opaque in the first
// version; in the second it is the hard-transition flag, left clear.
uint32_t PvrColourWord(const int* lo, const int* hi, bool opaque, bool secondVersion, PvrBlockColours* decoded) {
    // The highest colours go into colour B in the upper half and the lowest into colour A in the
    // lower half. The decoded pair holds what the decoder will see after rounding, so that the
    // modulation can make up for it.
    uint32_t word = 0;
    if (opaque) {
        const int br = Q(hi[0], 5), bg = Q(hi[1], 5), bb = Q(hi[2], 5);
        // Colour A has one blue bit fewer than colour B because bit 0 of the word is the
        // modulation mode flag, left clear here.
        const int ar = Q(lo[0], 5), ag = Q(lo[1], 5), ab = Q(lo[2], 4);
        word = 0x80000000u | (secondVersion ? 0 : 0x8000u) | static_cast<uint32_t>(br << 26 | bg << 21 | bb << 16) |
               static_cast<uint32_t>(ar << 10 | ag << 5 | ab << 1);
        *decoded = {{E5(ar), E5(ag), E5(ab << 1 | ab >> 3), 255}, {E5(br), E5(bg), E5(bb), 255}};
    } else {
        // Bit 31 stays clear to mark the translucent form, where 3 bits of alpha are paid for with
        // one bit from each colour channel.
        const int ba = Q(hi[3], 3), br = Q(hi[0], 4), bg = Q(hi[1], 4), bb = Q(hi[2], 4);
        const int aa = Q(lo[3], 3), ar = Q(lo[0], 4), ag = Q(lo[1], 4), ab = Q(lo[2], 3);
        word = static_cast<uint32_t>(ba << 28 | br << 24 | bg << 20 | bb << 16) |
               static_cast<uint32_t>(aa << 12 | ar << 8 | ag << 4 | ab << 1);
        *decoded = {{E4(ar), E4(ag), E3(ab), EA(aa)}, {E4(br), E4(bg), E4(bb), EA(ba)}};
    }
    return word;
}

}  // namespace

// Blocks go out row by row, alpha before colour. Sizes round up to whole blocks, so a width of 5
// makes two, the second padded with repeats of the last column.
std::vector<uint8_t> EncodeDxt(const Picture& picture, Format format) {
    ByteWriter out;
    const uint32_t bw = (picture.width + 3) / 4, bh = (picture.height + 3) / 4;
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            uint8_t texels[16][4];
            bool transparent = false;
            for (int k = 0; k < 16; ++k) {
                std::memcpy(texels[k], Texel(picture, bx * 4 + k % 4, by * 4 + k / 4), 4);
                transparent |= texels[k][3] < 128;
            }
            if (format == Format::Dxt3) AlphaBlockExplicit(texels, out);
            if (format == Format::Dxt5) AlphaBlockInterpolated(texels, out);
            // Only DXT1 may use the three-colour form. DXT3 and DXT5 carry alpha in their own
            // block, so all their texels count towards the colour range.
            ColourBlock(texels, format == Format::Dxt1 && transparent, out);
        }
    }
    return out.take();
}

// Works in two passes. A decoded texel blends the colours of four neighbouring blocks, so every
// block's colours must be fixed before any modulation can be chosen.
std::vector<uint8_t> EncodePvrtc(const Picture& picture, bool twoBits, bool secondVersion) {
    const uint32_t blockWidth = twoBits ? 8 : 4;
    // At least two blocks each way, then up to a power of two: at 4 bits a width of 20 makes 5
    // blocks and so 8 columns. SwizzleLevel repeats this sum and must be changed along with it.
    const uint32_t columns = PowerOfTwoAbove((std::max(picture.width, blockWidth * 2) + blockWidth - 1) / blockWidth);
    const uint32_t rows = PowerOfTwoAbove((std::max(picture.height, 8u) + 3) / 4);
    std::vector<uint32_t> colourWords(static_cast<size_t>(columns) * rows);
    std::vector<PvrBlockColours> decoded(colourWords.size());
    for (uint32_t by = 0; by < rows; ++by) {
        for (uint32_t bx = 0; bx < columns; ++bx) {
            int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
            bool opaque = true;
            for (uint32_t ty = 0; ty < 4; ++ty) {
                for (uint32_t tx = 0; tx < blockWidth; ++tx) {
                    const uint8_t* t = Texel(picture, bx * blockWidth + tx, by * 4 + ty);
                    for (int c = 0; c < 4; ++c) lo[c] = std::min<int>(lo[c], t[c]), hi[c] = std::max<int>(hi[c], t[c]);
                    opaque &= t[3] == 255;
                }
            }
            const size_t k = static_cast<size_t>(by) * columns + bx;
            colourWords[k] = PvrColourWord(lo, hi, opaque, secondVersion, &decoded[k]);
        }
    }
    // Modulation against the colours as the decoder upscales them.
    std::vector<uint32_t> modulation(colourWords.size(), 0);
    const uint32_t width = columns * blockWidth, height = rows * 4;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Block colours sit at block centres, so the position is moved back by half a block.
            // Adding the full size first keeps the unsigned value from wrapping below zero.
            const uint32_t sx = x + width - blockWidth / 2, sy = y + height - 2;
            // Neighbours wrap round to the opposite edge. With 4 columns of 4 texels, x = 0 gives
            // sx = 14, so x0 = 3, x1 = 0 and fx = 2, halfway between the last and first columns.
            const uint32_t x0 = (sx / blockWidth) % columns, x1 = (x0 + 1) % columns;
            const uint32_t y0 = (sy / 4) % rows, y1 = (y0 + 1) % rows;
            const int fx = static_cast<int>(sx % blockWidth), fy = static_cast<int>(sy % 4);
            const int bwi = static_cast<int>(blockWidth);
            // Bilinear weights that add up to blockWidth * 4: in a 4-bit block with fx = 2 and fy
            // = 2 each is 4, together 16. The sums a and b stay undivided so that rounding happens
            // once.
            const int w[4] = {(bwi - fx) * (4 - fy), fx * (4 - fy), (bwi - fx) * fy, fx * fy};
            const PvrBlockColours* p[4] = {&decoded[y0 * columns + x0], &decoded[y0 * columns + x1],
                                           &decoded[y1 * columns + x0], &decoded[y1 * columns + x1]};
            int a[4] = {}, b[4] = {};
            for (int c = 0; c < 4; ++c) {
                for (int q = 0; q < 4; ++q) a[c] += w[q] * p[q]->a[c], b[c] += w[q] * p[q]->b[c];
            }
            // Divides out the position weights and the eighths of the modulation together: 4 * 4 *
            // 8 = 128 at 4 bits a texel and 256 at 2 bits.
            const int scale = bwi * 4 * 8;
            const uint8_t* t = Texel(picture, x, y);
            // The share of colour B in eighths. At 2 bits a texel each texel has a single
            // modulation bit, so only the two end colours can be picked.
            static const int kWeights4[4] = {0, 3, 5, 8};
            static const int kWeights2[2] = {0, 8};
            const int* weights = twoBits ? kWeights2 : kWeights4;
            const int choices = twoBits ? 2 : 4;
            int best = 0, bestDistance = INT32_MAX;
            for (int j = 0; j < choices; ++j) {
                int d = 0;
                for (int c = 0; c < 4; ++c) {
                    const int v = (a[c] * (8 - weights[j]) + b[c] * weights[j] + scale / 2) / scale;
                    d += (v - t[c]) * (v - t[c]);
                }
                if (d < bestDistance) bestDistance = d, best = j;
            }
            const uint32_t tx = x % blockWidth, ty = y % 4;
            const size_t k = static_cast<size_t>(y / 4) * columns + x / blockWidth;
            // Both layouts fill the 32 bits exactly. For x = 5, y = 2 the 2-bit form sets bit 2 *
            // 8 + 5 = 21; the 4-bit form has tx = 1 and shifts by 2 * 9 = 18.
            modulation[k] |= twoBits ? static_cast<uint32_t>(best) << (ty * 8 + tx)
                                     : static_cast<uint32_t>(best) << (2 * (ty * 4 + tx));
        }
    }
    std::vector<uint8_t> out(colourWords.size() * 8);
    for (uint32_t by = 0; by < rows; ++by) {
        for (uint32_t bx = 0; bx < columns; ++bx) {
            const size_t k = static_cast<size_t>(by) * columns + bx;
            // Blocks are worked out row by row but stored where PvrtcBlockIndex puts them, each as
            // the modulation word and then the colour word. Both are low byte first whatever byte
            // order the header fields use.
            uint8_t* block = &out[PvrtcBlockIndex(bx, by, columns, rows) * 8];
            for (int j = 0; j < 4; ++j) {
                block[j] = static_cast<uint8_t>(modulation[k] >> (8 * j));
                block[4 + j] = static_cast<uint8_t>(colourWords[k] >> (8 * j));
            }
        }
    }
    return out;
}

namespace {

// The texels of one level in the file's order, before any swizzling.
std::vector<uint8_t> EncodeLevel(const Picture& p, Format format, const std::vector<uint8_t>& indices,
                                 bool argb) {
    const size_t texels = static_cast<size_t>(p.width) * p.height;
    std::vector<uint8_t> out;
    switch (format) {
        case Format::Index4:
            // Texels are packed without row padding, so with an odd width the next row starts in
            // the middle of a byte. The first texel takes the low half: indices 3 and 10 make
            // 0xA3.
            out.assign((texels + 1) / 2, 0);
            for (size_t k = 0; k < texels; ++k) out[k / 2] |= static_cast<uint8_t>((indices[k] & 15) << ((k & 1) * 4));
            break;
        case Format::Index8:
            out = indices;
            break;
        case Format::Rgba16:
            for (size_t k = 0; k < texels; ++k) {
                const uint8_t* t = &p.rgba[4 * k];
                // The layer's 5-5-5-1 value; the file holds it with its bytes exchanged
                // (and rotated left by one bit for ARGB), as creation reads it back.
                const uint16_t value = static_cast<uint16_t>(Q(t[0], 5) << 11 | Q(t[1], 5) << 6 | Q(t[2], 5) << 1 |
                                                             (t[3] >= 128 ? 1 : 0));
                // Opaque red is 0xF801, so raw is 0x01F8 and the file gets F8 01. With argb it
                // becomes 0x03F0 and the file gets F0 03.
                uint16_t raw = static_cast<uint16_t>(value >> 8 | value << 8);
                if (argb) raw = static_cast<uint16_t>(raw << 1 | raw >> 15);
                out.push_back(static_cast<uint8_t>(raw));
                out.push_back(static_cast<uint8_t>(raw >> 8));
            }
            break;
        case Format::Rgba24:
            // Alpha is dropped, and the argb option changes nothing for this format.
            for (size_t k = 0; k < texels; ++k) out.insert(out.end(), &p.rgba[4 * k], &p.rgba[4 * k] + 3);
            break;
        case Format::Rgba32:
            for (size_t k = 0; k < texels; ++k) {
                const uint8_t* t = &p.rgba[4 * k];
                if (argb) {
                    out.insert(out.end(), {t[3], t[0], t[1], t[2]});
                } else {
                    out.insert(out.end(), t, t + 4);
                }
            }
            break;
        case Format::Dxt1:
        case Format::Dxt3:
        case Format::Dxt5:
            out = EncodeDxt(p, format);
            break;
        default:
            out = EncodePvrtc(p, IsTwoBitPvrtc(format), IsSecondPvrtc(format));
            break;
    }
    return out;
}

// Morton order over the power-of-two area of columns x rows elements of `element`
// bytes (0: 4-bit texels, swizzled over the area as it is).
std::vector<uint8_t> Swizzle(const std::vector<uint8_t>& linear, uint32_t columns, uint32_t rows, size_t element) {
    if (element == 0) {
        std::vector<uint8_t> out((static_cast<size_t>(columns) * rows + 1) / 2, 0);
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < columns; ++x) {
                const size_t k = static_cast<size_t>(y) * columns + x;
                const uint8_t v = (linear[k / 2] >> ((k & 1) * 4)) & 15;
                const uint64_t to = MortonIndex(x, y, columns, rows);
                // The check drops a texel whose index falls past the buffer, which is not rounded
                // up to a power of two here.
                if (to / 2 < out.size()) out[to / 2] |= static_cast<uint8_t>(v << ((to & 1) * 4));
            }
        }
        return out;
    }
    // The output covers the rounded area and leaves the unused places zero: 5 x 3 elements of 4
    // bytes grow from 60 to 8 * 4 * 4 = 128 bytes. Build has to check for this growth between
    // levels.
    const uint32_t W = PowerOfTwoAbove(columns), H = PowerOfTwoAbove(rows);
    std::vector<uint8_t> out(static_cast<size_t>(W) * H * element, 0);
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            std::memcpy(&out[static_cast<size_t>(MortonIndex(x, y, W, H)) * element], &linear[(static_cast<size_t>(y) * columns + x) * element],
                        element);
        }
    }
    return out;
}

// Chooses the unit that is moved: a texel for plain formats, a whole block for compressed ones,
// whose inner bytes keep their order. 24-bit data stays linear.
std::vector<uint8_t> SwizzleLevel(const std::vector<uint8_t>& data, const Picture& p, Format format) {
    switch (format) {
        case Format::Index4: return Swizzle(data, p.width, p.height, 0);
        case Format::Index8: return Swizzle(data, p.width, p.height, 1);
        case Format::Rgba16: return Swizzle(data, p.width, p.height, 2);
        case Format::Rgba24: return data;
        case Format::Rgba32: return Swizzle(data, p.width, p.height, 4);
        case Format::Dxt1: return Swizzle(data, (p.width + 3) / 4, (p.height + 3) / 4, 8);
        case Format::Dxt3:
        case Format::Dxt5: return Swizzle(data, (p.width + 3) / 4, (p.height + 3) / 4, 16);
        default: {
            const uint32_t blockWidth = IsTwoBitPvrtc(format) ? 8 : 4;
            // Must give the same block counts as EncodePvrtc, or Swizzle would read past the end
            // of the data.
            const uint32_t columns = PowerOfTwoAbove((std::max(p.width, blockWidth * 2) + blockWidth - 1) / blockWidth);
            const uint32_t rows = PowerOfTwoAbove((std::max(p.height, 8u) + 3) / 4);
            return Swizzle(data, columns, rows, 8);
        }
    }
}

// The step from one level to the next as the reader takes it, by the first image's
// format; 0 where every level reads the first one (4 bits, PVRTC).
uint64_t LevelStep(Format first, uint32_t w, uint32_t h) {
    // Partial blocks count as whole: a 10 x 6 level has 3 * 2 blocks, which makes 48 bytes in
    // DXT1.
    const uint64_t blocks = static_cast<uint64_t>((w + 3) / 4) * ((h + 3) / 4);
    switch (first) {
        case Format::Index8: return static_cast<uint64_t>(w) * h;
        case Format::Rgba16: return static_cast<uint64_t>(w) * h * 2;
        case Format::Rgba24: return static_cast<uint64_t>(w) * h * 3;
        case Format::Rgba32: return static_cast<uint64_t>(w) * h * 4;
        case Format::Dxt1: return blocks * 8;
        case Format::Dxt3:
        case Format::Dxt5: return blocks * 16;
        default: return 0;
    }
}

// Writes the header and descriptor numbers in the byte order chosen in the options. Pixel and
// palette bytes do not pass through it.
class FieldWriter {
public:
    explicit FieldWriter(bool big) : big_(big) {}
    void u16(ByteWriter& w, uint16_t v) const { big_ ? w.u16be(v) : w.u16(v); }
    void u32(ByteWriter& w, uint32_t v) const { big_ ? w.u32be(v) : w.u32(v); }

private:
    bool big_;
};

struct EncodedImage {
    std::vector<uint8_t> data;  // every level, in place
    // Counted from the start of the file, and a multiple of 16.
    uint32_t offset = 0;
};

std::vector<uint8_t> PaletteBytes(const std::vector<uint8_t>& palette, bool argb) {
    std::vector<uint8_t> out;
    for (size_t j = 0; j + 3 < palette.size(); j += 4) {
        if (argb) {
            out.insert(out.end(), {palette[j + 3], palette[j], palette[j + 1], palette[j + 2]});
        } else {
            out.insert(out.end(), &palette[j], &palette[j] + 4);
        }
    }
    return out;
}

// Runs before any encoding, because Texel, Halve and EncodeLevel rely on a size above zero and on
// exactly four bytes a texel without checking again.
void CheckImage(const Image& image, Format first, bool several) {
    const Picture& p = image.picture;
    if (p.width == 0 || p.height == 0 || p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4) {
        throw Error("tid: image \"" + image.name + "\" has no picture of its size");
    }
    // A full chain ends at 1 x 1: for 8 x 4 that is Log2(8) + 1 = 4 levels. The count must also
    // fit the descriptor's 16-bit field.
    if (image.mipmaps == 0 || image.mipmaps > Log2(std::max(p.width, p.height)) + 1 || image.mipmaps > 0xFFFF) {
        throw Error("tid: image \"" + image.name + "\" has more mipmaps than its size");
    }
    // LevelStep goes by the first image's format, so the levels of an image in another format
    // would lie at the wrong distances. Images with one level take no step and may differ.
    if (several && image.mipmaps > 1 && image.format != first) {
        throw Error("tid: mipmapped images must share the first image's format");
    }
    if (!image.indices.empty() && image.indices.size() != static_cast<size_t>(p.width) * p.height) {
        throw Error("tid: image \"" + image.name + "\" has indices of the wrong count");
    }
}

}  // namespace

std::vector<uint8_t> Build(const std::vector<Image>& images, const Options& options) {
    if (images.empty()) throw Error("tid: no images");
    const Format first = images[0].format;
    bool extended = options.extended;
    size_t paletted = 0;
    uint32_t paletteEntries = 0;
    for (const Image& image : images) {
        CheckImage(image, first, images.size() > 1);
        // Only the extended descriptor has room for the four-character code, so a compressed image
        // forces that form whatever the options say.
        if (IsDxt(image.format) || IsPvrtc(image.format)) extended = true;
        if (IsPaletted(image.format)) {
            const uint32_t entries = image.format == Format::Index4 ? 16 : 256;
            // All paletted images share one palette, which has a single size.
            if (paletteEntries != 0 && entries != paletteEntries) throw Error("tid: 4- and 8-bit images mixed");
            paletteEntries = entries;
            ++paletted;
        }
    }
    if (paletted > 0 && images.size() > 1) extended = true;

    // Palettes: one shared palette in an extended TID, one a descriptor otherwise.
    std::vector<std::vector<uint8_t>> palettes(images.size());
    if (paletted) {
        std::vector<uint8_t> shared;
        std::vector<const Picture*> pictures;
        for (const Image& image : images) {
            if (!IsPaletted(image.format)) continue;
            pictures.push_back(&image.picture);
            if (!image.palette.empty()) {
                // The first palette supplied becomes the shared one and any other must equal it
                // byte for byte. The comparison comes before padding, so palettes that differ only
                // in trailing zero entries are refused too.
                if (!shared.empty() && shared != image.palette) throw Error("tid: an extended TID holds one palette");
                shared = image.palette;
            }
        }
        if (shared.empty()) shared = MakePalette(pictures, paletteEntries);
        // A short palette is padded with zeros and a long one cut, so the layout below can count
        // on 64 or 1024 bytes.
        shared.resize(paletteEntries * 4, 0);
        for (size_t i = 0; i < images.size(); ++i) {
            if (IsPaletted(images[i].format)) palettes[i] = shared;
        }
    }

    const uint32_t count = static_cast<uint32_t>(images.size());
    const uint32_t descSize = extended ? kExtendedDescSize : kDescSize;
    const uint32_t table = extended ? (paletted ? kExtendedPalettedTable : 32) : kHeaderSize;
    uint64_t dataStart = table + static_cast<uint64_t>(descSize) * count;
    // The plain form has a single paletted image, with the palette right behind its descriptor: 16
    // + 64 + 64 = 144 bytes for 16 entries and 1104 for 256.
    if (!extended && paletted) dataStart = std::max<uint64_t>(dataStart, kHeaderSize + kDescSize + paletteEntries * 4);
    // With the present constants the sum is already a multiple of 16; the rounding keeps that true
    // if one of them changes.
    dataStart = (dataStart + 15) & ~15ull;

    // Pixel data of every image, its levels where the reader looks for them.
    std::vector<EncodedImage> encoded(images.size());
    uint64_t offset = dataStart;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        EncodedImage& out = encoded[i];
        // The cast loses nothing for later images because the check at the end of the previous
        // turn has thrown for offsets above 32 bits.
        out.offset = static_cast<uint32_t>(offset);
        Picture level = image.picture;
        for (uint32_t l = 0; l < image.mipmaps; ++l) {
            std::vector<uint8_t> indices = image.indices;
            // Supplied indices fit only the first level. Smaller levels hold averaged colours, so
            // they are matched against the palette again.
            if (IsPaletted(image.format) && (indices.empty() || l > 0)) indices = Quantise(level, palettes[i]);
            std::vector<uint8_t> data = EncodeLevel(level, image.format, indices, options.argb);
            if (options.swizzle) data = SwizzleLevel(data, level, image.format);
            const uint64_t step = LevelStep(first, level.width, level.height);
            if (step == 0) {
                // Every level of these formats reads the first one.
                out.data = std::move(data);
                break;
            }
            if (l + 1 < image.mipmaps) {
                // Swizzling can round a level up: 5 x 5 in rgba32 takes 256 bytes where the step
                // is 100, which would push the next level out of place. The last level has none
                // after it and may grow.
                if (data.size() > step) throw Error("tid: a swizzled level outgrows its place; use power-of-two sizes");
                data.resize(static_cast<size_t>(step), 0);
            }
            out.data.insert(out.data.end(), data.begin(), data.end());
            level = Halve(level);
        }
        offset += (out.data.size() + 15) & ~static_cast<size_t>(15);
        if (offset > UINT32_MAX) throw Error("tid: the file outgrows 32-bit offsets");
    }

    const FieldWriter field(options.bigEndian);
    ByteWriter w;
    uint8_t flags = 0;
    if (options.bigEndian) flags |= 0x01;
    if (options.argb) flags |= 0x02;
    if (options.swizzle) flags |= 0x04;
    if (options.linear) flags |= 0x10;
    if (extended) flags |= 0x80;
    // 3 + 1 + 8 bytes and the 4 of the count make the 16-byte header; the two extended fields
    // bring it to 24.
    w.raw("TID", 3).u8(flags).fill(8);
    field.u32(w, count);
    if (extended) {
        field.u32(w, 1);
        field.u32(w, table);
        if (paletted) {
            w.fill(kExtendedPaletteOffset - w.size());
            // Takes the palette of the first paletted image, since the entry for any other kind of
            // image is empty. The search cannot fail here because paletted is above zero.
            w.raw(PaletteBytes(palettes[std::find_if(images.begin(), images.end(),
                                                     [](const Image& im) { return IsPaletted(im.format); }) -
                                        images.begin()],
                               options.argb));
        }
        w.fill(table - w.size());
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        const size_t start = w.size();
        // Cutting at 31 bytes leaves one of the 32 for a closing zero. With the 4 filled bytes and
        // the fields down to the offset, the descriptor comes to 64 bytes.
        w.fixedString(image.name.substr(0, 31), 32).fill(4);
        field.u32(w, image.picture.width);
        field.u32(w, image.picture.height);
        field.u32(w, BitCount(image.format));
        field.u16(w, 0);
        // The full count is written even where LevelStep gave 0 and only the first level was
        // stored.
        field.u16(w, static_cast<uint16_t>(image.mipmaps));
        field.u32(w, 0);
        field.u32(w, static_cast<uint32_t>(encoded[i].data.size()));
        field.u32(w, encoded[i].offset);
        if (extended) {
            const char* code = FourCC(image.format);
            field.u32(w, IsDxt(image.format) ? 0x4 : IsPvrtc(image.format) ? 0x8 : 0);
            if (code) {
                w.raw(code, 4);
            } else {
                w.fill(4);
            }
            // The format flag and code end at byte 72, and the rest up to 96 is filled so that the
            // next descriptor starts at its fixed step.
            w.fill(kExtendedDescSize - (w.size() - start));
        }
    }
    if (!extended && paletted) {
        // The palette follows the paletted image's descriptor (there is one image).
        const size_t at = kHeaderSize + kDescSize;
        const std::vector<uint8_t> bytes = PaletteBytes(palettes[0], options.argb);
        // patchBytes overwrites existing bytes, so the space behind the descriptor is made first.
        if (w.size() < at + bytes.size()) w.fill(at + bytes.size() - w.size());
        w.patchBytes(at, bytes.data(), bytes.size());
    }
    // Guards the subtraction below, which would wrap to a huge fill if the layout and the bytes
    // written ever disagreed.
    if (w.size() > dataStart) throw Error("tid: descriptors overlap the data");
    w.fill(static_cast<size_t>(dataStart - w.size()));
    for (const EncodedImage& image : encoded) {
        // Closes the gap left by rounding each image up to 16 bytes, so the data lands at the
        // offset its descriptor already states.
        w.fill(image.offset - w.size());
        w.raw(image.data);
    }
    return w.take();
}

// Makes a repeatable opaque test picture that depends only on its size.
Picture Pattern(uint32_t width, uint32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t k = y * width + x;
            // Spread the texel number over the channels so that neighbours differ in each.
            const uint32_t v = (k * 2654435761u) >> 8;
            uint8_t* t = &p.rgba[static_cast<size_t>(k) * 4];
            // Texel 1 multiplies to 0x9E3779B1, so v is 0x9E3779 and the channels are 0x79, 0x37
            // and 0x9E. Texel 0 is black.
            t[0] = static_cast<uint8_t>(v);
            t[1] = static_cast<uint8_t>(v >> 8);
            t[2] = static_cast<uint8_t>(v >> 16);
            t[3] = 255;
        }
    }
    return p;
}

// Matches the whole name with case, so "DXT1" is refused. The names are those FormatName returns,
// and a new format needs its entry in both.
Format ParseFormat(const std::string& name) {
    static const std::pair<const char*, Format> kNames[] = {
        {"index4", Format::Index4}, {"index8", Format::Index8},   {"rgba16", Format::Rgba16},
        {"rgba24", Format::Rgba24}, {"rgba32", Format::Rgba32},   {"dxt1", Format::Dxt1},
        {"dxt3", Format::Dxt3},     {"dxt5", Format::Dxt5},       {"pvrtc14", Format::Pvrtc14},
        {"pvrtc12", Format::Pvrtc12}, {"pvrtc24", Format::Pvrtc24}, {"pvrtc22", Format::Pvrtc22},
    };
    for (const auto& [text, format] : kNames) {
        if (name == text) return format;
    }
    throw Error("tid: unknown format \"" + name + "\"");
}

const char* FormatName(Format format) {
    switch (format) {
        case Format::Index4: return "index4";
        case Format::Index8: return "index8";
        case Format::Rgba16: return "rgba16";
        case Format::Rgba24: return "rgba24";
        case Format::Rgba32: return "rgba32";
        case Format::Dxt1: return "dxt1";
        case Format::Dxt3: return "dxt3";
        case Format::Dxt5: return "dxt5";
        case Format::Pvrtc14: return "pvrtc14";
        case Format::Pvrtc12: return "pvrtc12";
        case Format::Pvrtc24: return "pvrtc24";
        case Format::Pvrtc22: return "pvrtc22";
    }
    // Reached only for a value outside the enumeration; ParseFormat does not accept this text.
    return "?";
}

}  // namespace tid

/*
 * Decodes Huffman streams whose tree precedes the codes, and divided streams made of such blocks.
 * Each Decode call resets the bit reader, reads the tree, and from it builds a 12-bit lookup and
 * then a table of symbol pairs, which the main loop consults first. Symbols are node numbers below
 * 256 and inner nodes start at 256, so one comparison tells them apart. Tree and tables live in
 * the object and are overwritten by later calls, so one decoder cannot serve two threads at once.
 */
#include "SystemLayer/highend/loader/Huffman.h"

#include <cstring>

namespace {

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The first stream byte must land in the top bits, where the bit reader takes its next bits; the
// swap does this on a little-endian host.
uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return __builtin_bswap64(value);
}

}  // namespace

bool HuffmanReadDivideHeader(const uint8_t* stream, size_t size, HuffmanDivideHeader* header) {
    if (stream == nullptr || size < kHuffmanDivideHeaderSize) return false;
    header->reserved = LoadU32(stream);
    header->blockCount = LoadU32(stream + 4);
    header->blockSize = LoadU32(stream + 8);
    header->dataOffset = LoadU32(stream + 12);
    return true;
}

bool HuffmanReadBlockEntry(const uint8_t* stream, size_t size, uint32_t index,
                           HuffmanBlockEntry* entry) {
    // 64-bit arithmetic keeps a large index from wrapping past the size check; entry 2 starts at
    // 16 + 2 * 12 = 40.
    const uint64_t at =
        kHuffmanDivideHeaderSize + static_cast<uint64_t>(index) * kHuffmanBlockEntrySize;
    if (stream == nullptr || at + kHuffmanBlockEntrySize > size) return false;
    entry->unpackedSize = LoadU32(stream + at);
    entry->packedSize = LoadU32(stream + at + 4);
    entry->offset = LoadU32(stream + at + 8);
    return true;
}

void CHuffman::ResetBits(const uint8_t* input, size_t length) {
    input_ = input;
    inputLength_ = input == nullptr ? 0 : length;
    inputPosition_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    endOfInput_ = false;
    Refill();
}

void CHuffman::Refill() {
    if (bitCount_ > 56) return;
    if (inputPosition_ + 8 <= inputLength_) {
        // Whole bytes that fit go in; the part of the next byte that also lands is
        // loaded again, at the same place, by the next refill.
        bits_ |= LoadBigEndian64(input_ + inputPosition_) >> bitCount_;
        // With 13 bits ready, (63 - 13) >> 3 = 6 bytes count as taken, and 13 | 56 = 61 bits are
        // ready.
        inputPosition_ += (63 - bitCount_) >> 3;
        bitCount_ |= 56;
        return;
    }
    while (bitCount_ <= 56 && inputPosition_ < inputLength_) {
        bits_ |= static_cast<uint64_t>(input_[inputPosition_++]) << (56 - bitCount_);
        bitCount_ += 8;
    }
    // From here on the zeros below the last real bits count as input, so a truncated stream still
    // decodes to the end.
    if (inputPosition_ >= inputLength_) {
        endOfInput_ = true;
        bitCount_ = 64;
    }
}

void CHuffman::ConsumeBits(uint32_t n) {
    bits_ <<= n;
    bitCount_ -= n;
}

uint32_t CHuffman::ReadBits(uint32_t n) {
    if (bitCount_ < n) Refill();
    const uint32_t value = PeekBits(n);
    ConsumeBits(n);
    return value;
}

// Reads the tree in preorder: a 0 bit and eight more make a leaf, a 1 bit an inner node followed
// by its left and right subtrees. The bits 1 0 01000001 0 01000010 give node 256 with 'A' on the
// left and 'B' on the right.
bool CHuffman::ReadTree(uint32_t* node, uint32_t depth) {
    if (ReadBits(1) == 0) {
        *node = ReadBits(8);
        return true;
    }
    // A full tree over 256 symbols has 255 inner nodes. The check also ends the recursion on input
    // that is all 1 bits.
    if (nextNode_ >= kFirstInternalNode + kMaxInternalNodes || depth >= kMaxInternalNodes) {
        treeOverflow_ = true;
        return false;
    }
    const uint32_t self = nextNode_++;
    uint32_t child;
    if (!ReadTree(&child, depth + 1)) return false;
    left_[self - kFirstInternalNode] = static_cast<uint16_t>(child);
    if (!ReadTree(&child, depth + 1)) return false;
    right_[self - kFirstInternalNode] = static_cast<uint16_t>(child);
    *node = self;
    return true;
}

void CHuffman::BuildLookup(uint32_t node, uint32_t code, uint32_t length) {
    if (node < kFirstInternalNode || length == kLookupBits) {
        // A code shorter than 12 bits fills every slot that starts with it: code 101 of length 3
        // fills slots 2560 to 3071.
        const uint32_t spread = kLookupBits - length;
        const uint32_t first = code << spread;
        const uint32_t value = node | length << 16;
        for (uint32_t i = 0; i < (1u << spread); ++i)
            lookup_[first + i] = value;
        return;
    }
    BuildLookup(left_[node - kFirstInternalNode], code << 1, length + 1);
    BuildLookup(right_[node - kFirstInternalNode], code << 1 | 1, length + 1);
}

void CHuffman::BuildPairs() {
    constexpr uint32_t kMask = (1u << kLookupBits) - 1;
    for (uint32_t bits = 0; bits <= kMask; ++bits) {
        const uint32_t first = lookup_[bits];
        const uint32_t firstLength = first >> 16;
        pairs_[bits] = 0;
        if ((first & 0xFFFF) >= kFirstInternalNode) continue;
        // Shifting the first code out brings zeros in at the bottom. The second result is kept
        // only when both lengths fit in 12 bits, so those zeros never decide it.
        const uint32_t second = lookup_[(bits << firstLength) & kMask];
        const uint32_t length = firstLength + (second >> 16);
        if ((second & 0xFFFF) >= kFirstInternalNode || length > kLookupBits) continue;
        // Symbols 0x41 and 0x42 with codes of 3 and 4 bits give 0x74241. The length is at least 2,
        // so a real pair is never 0.
        pairs_[bits] = (first & 0xFF) | (second & 0xFF) << 8 | length << 16;
    }
}

uint32_t CHuffman::Decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                          size_t outputCapacity, uint32_t count) {
    ResetBits(input, inputLength);
    nextNode_ = kFirstInternalNode;
    treeOverflow_ = false;
    uint32_t root;
    if (!ReadTree(&root, 0)) return 0;
    if (count == 0) return 0;
    if (output == nullptr || count > outputCapacity) return 0;

    // In a tree of one leaf the symbol's code has no bits, so the output is a plain fill. Past
    // this point the root is an inner node and every code takes at least one bit.
    if (root < kFirstInternalNode) {
        std::memset(output, static_cast<int>(root), count);
        return count;
    }
    BuildLookup(root, 0, 0);
    BuildPairs();

    // The hot loop keeps the bit reader in locals: stores to the output could
    // otherwise alias it and force reloads for every byte.
    const uint8_t* in = input_;
    const size_t length = inputLength_;
    size_t position = inputPosition_;
    uint64_t bits = bits_;
    uint32_t bitCount = bitCount_;
    auto refill = [&] {
        if (position + 8 <= length) {
            bits |= LoadBigEndian64(in + position) >> bitCount;
            position += (63 - bitCount) >> 3;
            bitCount |= 56;
            return;
        }
        while (bitCount <= 56 && position < length) {
            bits |= static_cast<uint64_t>(in[position++]) << (56 - bitCount);
            bitCount += 8;
        }
        if (position >= length) bitCount = 64;
    };
    constexpr uint32_t kShift = 64 - kLookupBits;
    uint32_t i = 0;
    while (i < count) {
        if (bitCount <= 56) refill();
        // At least 56 bits stand ready: four lookups of the lookup's width fit.
        for (int k = 0; k < 4 && i < count; ++k) {
            const uint32_t pair = pairs_[bits >> kShift];
            // A pair writes two bytes, so the last byte goes through the single lookup.
            if (pair != 0 && i + 1 < count) {
                output[i] = static_cast<uint8_t>(pair);
                output[i + 1] = static_cast<uint8_t>(pair >> 8);
                i += 2;
                bits <<= pair >> 16;
                bitCount -= pair >> 16;
                continue;
            }
            const uint32_t entry = lookup_[bits >> kShift];
            uint32_t node = entry & 0xFFFF;
            bits <<= entry >> 16;
            bitCount -= entry >> 16;
            if (node >= kFirstInternalNode) {
                // A code longer than the lookup goes on bit by bit; the tree is
                // finite and bits past the end read as 0, so a leaf is reached.
                do {
                    if (bitCount == 0) refill();
                    const uint32_t bit = static_cast<uint32_t>(bits >> 63);
                    bits <<= 1;
                    --bitCount;
                    node =
                        bit ? right_[node - kFirstInternalNode] : left_[node - kFirstInternalNode];
                } while (node >= kFirstInternalNode);
                output[i++] = static_cast<uint8_t>(node);
                // The long code may have used up the bits that the remaining lookups count on, so
                // the outer loop must refill first.
                break;
            }
            output[i++] = static_cast<uint8_t>(node);
        }
    }
    inputPosition_ = position;
    bits_ = bits;
    bitCount_ = bitCount;
    endOfInput_ = position >= length;
    return count;
}

int64_t CDivideHuffman::DecodeDivided(const uint8_t* stream, size_t streamSize, uint8_t* output,
                                      size_t outputSize) {
    HuffmanDivideHeader header;
    if (!HuffmanReadDivideHeader(stream, streamSize, &header)) return -1;
    if (header.blockCount == 0) return 0;
    const uint64_t tableEnd = kHuffmanDivideHeaderSize +
                              static_cast<uint64_t>(header.blockCount) * kHuffmanBlockEntrySize;
    if (tableEnd > streamSize || header.dataOffset > streamSize) return -1;
    const uint64_t dataSize = streamSize - header.dataOffset;
    uint64_t written = 0;
    for (uint32_t i = 0; i < header.blockCount; ++i) {
        HuffmanBlockEntry block = {};
        HuffmanReadBlockEntry(stream, streamSize, i, &block);
        // The sum is formed in 64 bits, so a large offset and size cannot wrap around and pass.
        if (static_cast<uint64_t>(block.offset) + block.packedSize > dataSize) return -1;
        if (written + block.unpackedSize > outputSize) return -1;
        const uint32_t decoded = Decode(stream + header.dataOffset + block.offset, block.packedSize,
                                        output + written, outputSize - written, block.unpackedSize);
        // Blocks decoded before a failure stay in the output. An empty block passes, since 0
        // equals its size.
        if (decoded != block.unpackedSize) return -1;
        written += decoded;
    }
    return static_cast<int64_t>(written);
}

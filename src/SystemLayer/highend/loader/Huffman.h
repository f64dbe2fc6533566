// Decoders for the byte-oriented Huffman code of pack indexes and pack files.
// A coded stream carries its own tree in front of the codes; a divided stream is a
// run of independently coded blocks behind a block table, so any block decodes alone.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kHuffmanDivideHeaderSize = 16;
constexpr uint32_t kHuffmanBlockEntrySize = 12;

// Fields of a divided stream's header, as stored (little-endian u32 each).
struct HuffmanDivideHeader {
    uint32_t reserved;
    uint32_t blockCount;
    uint32_t blockSize;   // decoded size of every block but the last
    uint32_t dataOffset;  // start of the coded blocks, from the start of the header
};

struct HuffmanBlockEntry {
    uint32_t unpackedSize;
    uint32_t packedSize;
    uint32_t offset;  // from the start of the data area
};

// Reads the header of a divided stream; false when fewer than 16 bytes are given.
bool HuffmanReadDivideHeader(const uint8_t* stream, size_t size, HuffmanDivideHeader* header);
// Reads block entry i; false when the entry lies outside the given bytes.
bool HuffmanReadBlockEntry(const uint8_t* stream, size_t size, uint32_t index,
                           HuffmanBlockEntry* entry);

class CHuffman {
public:
    CHuffman() = default;
    virtual ~CHuffman() = default;
    CHuffman(const CHuffman&) = delete;
    CHuffman& operator=(const CHuffman&) = delete;

    // Decodes count bytes of one coded stream. Bits past the end of the input read
    // as 0. Returns count, or 0 when count exceeds the output capacity or the tree
    // needs more internal nodes than the table holds.
    uint32_t Decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                    size_t outputCapacity, uint32_t count);

protected:
    static constexpr uint32_t kFirstInternalNode = 256;
    static constexpr uint32_t kMaxInternalNodes = 255;
    static constexpr uint32_t kLookupBits = 12;

    void ResetBits(const uint8_t* input, size_t length);
    void Refill();
    uint32_t PeekBits(uint32_t n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
    void ConsumeBits(uint32_t n);
    uint32_t ReadBits(uint32_t n);
    bool ReadTree(uint32_t* root, uint32_t depth);
    void BuildLookup(uint32_t node, uint32_t code, uint32_t length);
    void BuildPairs();

    // Bit reader: the unread bits stand left-aligned in bits_; once the input is
    // exhausted the zeros shifted in below them count as valid bits.
    const uint8_t* input_ = nullptr;
    size_t inputLength_ = 0;
    size_t inputPosition_ = 0;
    uint64_t bits_ = 0;
    uint32_t bitCount_ = 0;
    bool endOfInput_ = false;

    uint16_t left_[kMaxInternalNodes] = {};
    uint16_t right_[kMaxInternalNodes] = {};
    uint32_t nextNode_ = kFirstInternalNode;
    bool treeOverflow_ = false;

    // Node reached after the next kLookupBits bits (low 16 bits) and the bits that
    // took (high bits): a symbol for short codes, an inner node for long ones.
    uint32_t lookup_[1u << kLookupBits] = {};
    // Two short codes at once: symbols in the low 16 bits, the bits both took in
    // the high bits; 0 where the next kLookupBits bits do not hold two whole codes.
    uint32_t pairs_[1u << kLookupBits] = {};
};

class CDivideHuffman : public CHuffman {
public:
    // Decodes every block in table order into consecutive output positions.
    // Returns the bytes written, 0 for a stream with no blocks, or -1 when a block
    // lies outside the stream, would overrun the output, or decodes to a count
    // other than its unpacked size.
    int64_t DecodeDivided(const uint8_t* stream, size_t streamSize, uint8_t* output,
                          size_t outputSize);
};

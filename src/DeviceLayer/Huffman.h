// Decoders for the byte-oriented Huffman code of pack indexes and pack files.
// A coded stream carries its own tree in front of the codes; a divided stream is a
// run of independently coded blocks behind a block table, so any block decodes alone.
//
// Decoding goes through tables built from the tree: one lookup of the next 12 bits
// yields one or two whole symbols, and a code longer than that continues through
// 8-bit tables of its inner node, so a deep tree costs a few lookups a symbol,
// never a step a bit. A divided stream decodes several blocks interleaved in one
// loop, and the blocks of a large stream on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
// True when a coded stream's tree is a single leaf (its first bit is 0, also for
// an empty stream): it decodes to any count of one symbol and reads no code bits.
// Any other stream needs at least one bit a symbol, so it cannot honestly decode
// to more than eight symbols per byte of its input.
bool HuffmanIsSingleLeaf(const uint8_t* input, size_t length);

// The tables of one coded stream, built from its tree.
struct HuffmanTables;

class CHuffman {
public:
    CHuffman();
    virtual ~CHuffman();
    CHuffman(const CHuffman&) = delete;
    CHuffman& operator=(const CHuffman&) = delete;

    // Decodes count bytes of one coded stream. Bits past the end of the input read
    // as 0. Returns count, or 0 when count exceeds the output capacity or the tree
    // needs more internal nodes than the table holds.
    uint32_t Decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                    size_t outputCapacity, uint32_t count);

protected:
    std::unique_ptr<HuffmanTables[]> tables_;  // one set a block decoded side by side
};

class CDivideHuffman : public CHuffman {
public:
    // Decodes every block in table order into consecutive output positions.
    // Returns the bytes written, 0 for a stream with no blocks, or -1 when a block
    // lies outside the stream, would overrun the output, or decodes to a count
    // other than its unpacked size.
    int64_t DecodeDivided(const uint8_t* stream, size_t streamSize, uint8_t* output,
                          size_t outputSize);

    // Threads a large stream may be decoded on (0: one a hardware thread, at most
    // kHuffmanMaxThreads); the result is the same byte for byte on any number.
    void SetThreadCount(unsigned threads) { threads_ = threads; }

private:
    unsigned threads_ = 0;
};

constexpr unsigned kHuffmanMaxThreads = 8;
// Streams below this decoded size, or with fewer blocks than two a thread, stay on
// the calling thread.
constexpr uint64_t kHuffmanThreadedMinSize = 1 << 20;

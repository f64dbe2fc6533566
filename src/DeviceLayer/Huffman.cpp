#include "DeviceLayer/Huffman.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/ByteReader.h"

namespace {

constexpr uint32_t kFirstInternalNode = 256;
constexpr uint32_t kMaxInternalNodes = 255;
// Width of the first lookup, and of each further lookup of a longer code.
constexpr uint32_t kLookupBits = 12;
constexpr uint32_t kLookupMask = (1u << kLookupBits) - 1;
constexpr uint32_t kSubBits = 8;
constexpr uint16_t kNoSubTable = 0xFFFF;
// Blocks decoded side by side in one loop.
constexpr unsigned kInterleave = 2;

// A lookup entry: up to two symbols, the bits they take together, how many there
// are, and the bits the first alone takes. An entry with no symbol holds the inner
// node that the bits lead to instead; its code goes on in that node's own table.
constexpr uint32_t kSymbolCountShift = 20;
constexpr uint32_t kFirstBitsShift = 24;

constexpr uint32_t SymbolEntry(uint32_t first, uint32_t second, uint32_t bits, uint32_t count,
                               uint32_t firstBits) {
    return first | second << 8 | bits << 16 | count << kSymbolCountShift |
           firstBits << kFirstBitsShift;
}
constexpr uint32_t NodeEntry(uint32_t node, uint32_t bits) {
    return node | bits << 16;
}
constexpr uint32_t EntryBits(uint32_t entry) {
    return entry >> 16 & 0xF;
}
constexpr uint32_t EntryCount(uint32_t entry) {
    return entry >> kSymbolCountShift & 3;
}
constexpr uint32_t EntryFirstBits(uint32_t entry) {
    return entry >> kFirstBitsShift & 0xF;
}

// The coded bytes are read eight at a time, most significant bit first.
uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return __builtin_bswap64(value);
}

// The unread bits stand left-aligned in bits; once the input is used up the zeros
// shifted in below them count as valid bits (64 of them are always there).
struct BitCursor {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t bits;
    uint32_t avail;
};

// Tops the cursor up to at least 57 bits, or to the end of the input; never reads
// past it.
inline void RefillCareful(const uint8_t*& p, const uint8_t* end, uint64_t& bits, uint32_t& avail) {
    if (end - p >= 8) {
        bits |= LoadBigEndian64(p) >> avail;
        p += (63 - avail) >> 3;
        avail |= 56;
        return;
    }
    while (avail <= 56 && p < end) {
        bits |= static_cast<uint64_t>(*p++) << (56 - avail);
        avail += 8;
    }
    if (p >= end) avail = 64;
}

}  // namespace

struct HuffmanTables {
    uint16_t left[kMaxInternalNodes];
    uint16_t right[kMaxInternalNodes];
    uint32_t nextNode;
    // Node reached after the next kLookupBits bits and the bits taken: the first
    // step of building the lookup table.
    uint32_t single[1u << kLookupBits];
    uint32_t lookup[1u << kLookupBits];
    // Tables of kSubBits bits for the inner nodes that long codes pass, made when
    // first needed: subAt holds each node's table number, or kNoSubTable.
    uint16_t subAt[kMaxInternalNodes];
    std::vector<uint32_t> sub;

    bool ReadTree(BitCursor* cursor, uint32_t* node, uint32_t depth);
    void BuildSingle(uint32_t node, uint32_t code, uint32_t length);
    void BuildLookup();
    void BuildSub(uint32_t node, uint32_t code, uint32_t length, uint32_t* out);
    const uint32_t* SubTable(uint32_t node);
};

namespace {

uint32_t ReadBits(BitCursor* c, uint32_t n) {
    if (c->avail < n) RefillCareful(c->p, c->end, c->bits, c->avail);
    const auto value = static_cast<uint32_t>(c->bits >> (64 - n));
    c->bits <<= n;
    c->avail -= n;
    return value;
}

}  // namespace

bool HuffmanTables::ReadTree(BitCursor* cursor, uint32_t* node, uint32_t depth) {
    if (ReadBits(cursor, 1) == 0) {
        *node = ReadBits(cursor, 8);
        return true;
    }
    if (nextNode >= kFirstInternalNode + kMaxInternalNodes || depth >= kMaxInternalNodes)
        return false;
    const uint32_t self = nextNode++;
    uint32_t child;
    if (!ReadTree(cursor, &child, depth + 1)) return false;
    left[self - kFirstInternalNode] = static_cast<uint16_t>(child);
    if (!ReadTree(cursor, &child, depth + 1)) return false;
    right[self - kFirstInternalNode] = static_cast<uint16_t>(child);
    *node = self;
    return true;
}

void HuffmanTables::BuildSingle(uint32_t node, uint32_t code, uint32_t length) {
    if (node < kFirstInternalNode || length == kLookupBits) {
        const uint32_t spread = kLookupBits - length;
        const uint32_t first = code << spread;
        for (uint32_t i = 0; i < (1u << spread); ++i)
            single[first + i] = node | length << 16;
        return;
    }
    BuildSingle(left[node - kFirstInternalNode], code << 1, length + 1);
    BuildSingle(right[node - kFirstInternalNode], code << 1 | 1, length + 1);
}

void HuffmanTables::BuildLookup() {
    for (uint32_t bits = 0; bits <= kLookupMask; ++bits) {
        const uint32_t first = single[bits] & 0xFFFF;
        const uint32_t firstBits = single[bits] >> 16;
        if (first >= kFirstInternalNode) {
            lookup[bits] = NodeEntry(first, kLookupBits);
            continue;
        }
        // The second code counts only when all of it lies within the known bits.
        const uint32_t next = single[(bits << firstBits) & kLookupMask];
        const uint32_t second = next & 0xFFFF;
        const uint32_t both = firstBits + (next >> 16);
        if (second < kFirstInternalNode && both <= kLookupBits)
            lookup[bits] = SymbolEntry(first, second, both, 2, firstBits);
        else
            lookup[bits] = SymbolEntry(first, 0, firstBits, 1, firstBits);
    }
    std::fill(std::begin(subAt), std::end(subAt), kNoSubTable);
    sub.clear();
}

void HuffmanTables::BuildSub(uint32_t node, uint32_t code, uint32_t length, uint32_t* out) {
    if (length > 0 && (node < kFirstInternalNode || length == kSubBits)) {
        const uint32_t spread = kSubBits - length;
        const uint32_t value = node < kFirstInternalNode ? SymbolEntry(node, 0, length, 1, length)
                                                         : NodeEntry(node, length);
        for (uint32_t i = 0; i < (1u << spread); ++i)
            out[(code << spread) + i] = value;
        return;
    }
    BuildSub(left[node - kFirstInternalNode], code << 1, length + 1, out);
    BuildSub(right[node - kFirstInternalNode], code << 1 | 1, length + 1, out);
}

const uint32_t* HuffmanTables::SubTable(uint32_t node) {
    uint16_t& at = subAt[node - kFirstInternalNode];
    if (at == kNoSubTable) {
        at = static_cast<uint16_t>(sub.size() >> kSubBits);
        sub.resize(sub.size() + (1u << kSubBits));
        BuildSub(node, 0, 0, sub.data() + (static_cast<size_t>(at) << kSubBits));
    }
    return sub.data() + (static_cast<size_t>(at) << kSubBits);
}

namespace {

// One coded stream on its way: the bit cursor, the output still to fill and the
// tables of its tree.
struct Stream {
    BitCursor cursor;
    uint8_t* out;
    uint8_t* outEnd;
    HuffmanTables* tables;
};

// Reads the tree and builds the tables. A one-leaf tree fills the output at once.
// False when the tree needs more inner nodes than the tables hold.
bool StartStream(Stream* s, HuffmanTables* tables, const uint8_t* input, size_t length,
                 uint8_t* output, uint32_t count) {
    s->cursor = {input, input + (input == nullptr ? 0 : length), 0, 0};
    RefillCareful(s->cursor.p, s->cursor.end, s->cursor.bits, s->cursor.avail);
    s->out = output;
    s->outEnd = output + count;
    s->tables = tables;
    tables->nextNode = kFirstInternalNode;
    uint32_t root;
    if (!tables->ReadTree(&s->cursor, &root, 0)) return false;
    if (root < kFirstInternalNode) {
        if (count != 0) std::memset(output, static_cast<int>(root), count);
        s->out = s->outEnd;
        return true;
    }
    tables->BuildSingle(root, 0, 0);
    tables->BuildLookup();
    return true;
}

struct LongCode {
    const uint8_t* p;
    uint64_t bits;
    uint32_t avail;
    uint32_t symbol;
};

// Finishes a code longer than the first lookup, from the inner node it reached,
// through the 8-bit tables; bits past the end read as 0, so a leaf is reached.
[[gnu::noinline]] LongCode DecodeLong(HuffmanTables* tables, uint32_t node, const uint8_t* p,
                                      const uint8_t* end, uint64_t bits, uint32_t avail) {
    for (;;) {
        if (avail < kSubBits) RefillCareful(p, end, bits, avail);
        const uint32_t entry = tables->SubTable(node)[bits >> (64 - kSubBits)];
        bits <<= EntryBits(entry);
        avail -= EntryBits(entry);
        node = entry & 0xFFFF;
        if (EntryCount(entry) != 0) return {p, bits, avail, node};
    }
}

// Decodes the rest of one stream symbol by symbol, with a careful refill.
void FinishStream(Stream* s) {
    const uint8_t* p = s->cursor.p;
    const uint8_t* end = s->cursor.end;
    uint64_t bits = s->cursor.bits;
    uint32_t avail = s->cursor.avail;
    uint8_t* out = s->out;
    uint8_t* const outEnd = s->outEnd;
    const uint32_t* lookup = s->tables->lookup;
    while (out < outEnd) {
        if (avail < kLookupBits) RefillCareful(p, end, bits, avail);
        const uint32_t entry = lookup[bits >> (64 - kLookupBits)];
        const uint32_t count = EntryCount(entry);
        if (count == 0) {
            bits <<= kLookupBits;
            avail -= kLookupBits;
            const LongCode code = DecodeLong(s->tables, entry & 0xFFFF, p, end, bits, avail);
            p = code.p;
            bits = code.bits;
            avail = code.avail;
            *out++ = static_cast<uint8_t>(code.symbol);
        } else if (count == 2 && outEnd - out >= 2) {
            out[0] = static_cast<uint8_t>(entry);
            out[1] = static_cast<uint8_t>(entry >> 8);
            out += 2;
            bits <<= EntryBits(entry);
            avail -= EntryBits(entry);
        } else {
            *out++ = static_cast<uint8_t>(entry);
            bits <<= EntryFirstBits(entry);
            avail -= EntryFirstBits(entry);
        }
    }
    s->cursor = {p, end, bits, avail};
    s->out = out;
}

// Input bytes one group (a refill and four lookups) can take, and output bytes it
// can write.
constexpr ptrdiff_t kGroupInput = 7;
constexpr ptrdiff_t kGroupOutput = 8;

// Decodes N streams side by side: each group refills every stream once and looks up
// four codes of each, with no bounds check inside; the number of groups that stay
// within every stream's input and output is worked out before each run of them.
// Stops when one stream comes near the end of its input or output.
template <unsigned N>
void RunGroups(Stream* streams) {
    const uint8_t* p[N];
    uint64_t bits[N];
    uint32_t avail[N];
    uint8_t* out[N];
    const uint32_t* lookup[N];
#pragma GCC unroll 4
    for (unsigned k = 0; k < N; ++k) {
        p[k] = streams[k].cursor.p;
        bits[k] = streams[k].cursor.bits;
        avail[k] = streams[k].cursor.avail;
        out[k] = streams[k].out;
        lookup[k] = streams[k].tables->lookup;
    }
    for (;;) {
        ptrdiff_t groups = PTRDIFF_MAX;
#pragma GCC unroll 4
        for (unsigned k = 0; k < N; ++k) {
            // A group's 8-byte load must start at least 8 bytes before the end.
            const ptrdiff_t left = streams[k].cursor.end - p[k];
            const ptrdiff_t input = left < 8 ? 0 : (left - 8) / kGroupInput + 1;
            const ptrdiff_t output = (streams[k].outEnd - out[k]) / kGroupOutput;
            groups = std::min(groups, std::min(input, output));
        }
        if (groups <= 0) break;
        bool longCode = false;
        for (; groups > 0 && !longCode; --groups) {
#pragma GCC unroll 4
            for (unsigned k = 0; k < N; ++k) {
                bits[k] |= LoadBigEndian64(p[k]) >> avail[k];
                p[k] += (63 - avail[k]) >> 3;
                avail[k] |= 56;
#pragma GCC unroll 4
                for (int step = 0; step < 4; ++step) {
                    const uint32_t entry = lookup[k][bits[k] >> (64 - kLookupBits)];
                    const uint32_t count = EntryCount(entry);
                    if (__builtin_expect(count == 0, 0)) {
                        bits[k] <<= kLookupBits;
                        avail[k] -= kLookupBits;
                        const LongCode code = DecodeLong(streams[k].tables, entry & 0xFFFF, p[k],
                                                         streams[k].cursor.end, bits[k], avail[k]);
                        p[k] = code.p;
                        bits[k] = code.bits;
                        avail[k] = code.avail;
                        *out[k]++ = static_cast<uint8_t>(code.symbol);
                        longCode = true;
                        break;
                    }
                    out[k][0] = static_cast<uint8_t>(entry);
                    out[k][1] = static_cast<uint8_t>(entry >> 8);
                    out[k] += count;
                    bits[k] <<= EntryBits(entry);
                    avail[k] -= EntryBits(entry);
                }
            }
        }
    }
#pragma GCC unroll 4
    for (unsigned k = 0; k < N; ++k) {
        streams[k].cursor = {p[k], streams[k].cursor.end, bits[k], avail[k]};
        streams[k].out = out[k];
    }
}

// Decodes N streams to their ends: side by side while all of them are far from
// their ends, then each on its own, the last symbols carefully.
template <unsigned N>
void DecodeStreams(Stream* streams) {
    if (N > 1) RunGroups<N>(streams);
    for (unsigned k = 0; k < N; ++k) {
        RunGroups<1>(&streams[k]);
        FinishStream(&streams[k]);
    }
}

struct BlockJob {
    const uint8_t* input;
    uint32_t packedSize;
    uint8_t* output;
    uint32_t unpackedSize;
};

// Decodes the blocks kInterleave at a time with the given tables; false when a
// block's tree is damaged.
bool DecodeBlocks(const BlockJob* jobs, size_t count, HuffmanTables* tables) {
    Stream streams[kInterleave];
    unsigned ready = 0;
    auto flush = [&] {
        if (ready == kInterleave) {
            DecodeStreams<kInterleave>(streams);
        } else {
            for (unsigned k = 0; k < ready; ++k)
                DecodeStreams<1>(&streams[k]);
        }
        ready = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        Stream& s = streams[ready];
        if (!StartStream(&s, &tables[ready], jobs[i].input, jobs[i].packedSize, jobs[i].output,
                         jobs[i].unpackedSize))
            return false;
        if (s.out == s.outEnd) continue;  // a one-leaf tree, already written
        if (++ready == kInterleave) flush();
    }
    flush();
    return true;
}

// Blocks shared out to helper threads: every thread, the caller's too, takes the
// next few blocks until none are left, so a helper that comes late (on a busy
// machine) only takes less. The caller returns once every block taken is decoded;
// a helper that finds nothing left touches nothing the caller owns.
struct SharedBlocks {
    std::vector<BlockJob> jobs;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable finished;
    size_t done = 0;  // under lock

    // Takes and decodes blocks until none are left.
    void Work(HuffmanTables* tables) {
        for (;;) {
            const size_t first = next.fetch_add(kInterleave);
            if (first >= jobs.size()) return;
            const size_t count = std::min<size_t>(kInterleave, jobs.size() - first);
            if (!DecodeBlocks(jobs.data() + first, count, tables)) failed = true;
            std::lock_guard<std::mutex> hold(lock);
            done += count;
            if (done == jobs.size()) finished.notify_all();
        }
    }
};

// Helper threads that stay for the life of the process, each with tables of its
// own, so that a decode pays neither thread starts nor table allocations. A job is
// offered once a helper wanted; an offer taken after the job is done finds no
// blocks left. In a forked child the pool starts empty again.
class HelperPool {
public:
    static HelperPool& Get() {
        static const bool registered = [] {
            pthread_atfork(nullptr, nullptr, [] {
                // The helpers did not come along; the old pool stays reachable.
                if (gPool == nullptr) return;
                gPool->abandoned_ = gAbandoned;
                gAbandoned = gPool;
                gPool = nullptr;
            });
            return true;
        }();
        (void)registered;
        if (gPool == nullptr) gPool = new HelperPool;
        return *gPool;
    }

    void Offer(const std::shared_ptr<SharedBlocks>& job, unsigned helpers) {
        std::lock_guard<std::mutex> hold(lock_);
        while (tables_.size() < helpers) {
            HuffmanTables* own = new HuffmanTables[kInterleave];
            try {
                std::thread([this, own] { Serve(own); }).detach();
            } catch (const std::system_error&) {
                delete[] own;
                break;  // no more threads to be had: the caller does the rest
            }
            tables_.emplace_back(own);
        }
        for (size_t i = 0; i < std::min<size_t>(helpers, tables_.size()); ++i)
            offers_.push_back(job);
        ready_.notify_all();
    }

private:
    void Serve(HuffmanTables* own) {
        for (;;) {
            std::shared_ptr<SharedBlocks> job;
            {
                std::unique_lock<std::mutex> hold(lock_);
                ready_.wait(hold, [this] { return !offers_.empty(); });
                job = std::move(offers_.front());
                offers_.pop_front();
            }
            job->Work(own);
        }
    }

    static inline HelperPool* gPool = nullptr;
    static inline HelperPool* gAbandoned = nullptr;  // pools left behind by fork
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<SharedBlocks>> offers_;
    std::vector<std::unique_ptr<HuffmanTables[]>> tables_;  // one set a helper
    HelperPool* abandoned_ = nullptr;
};

bool DecodeShared(std::vector<BlockJob> jobs, unsigned helpers, HuffmanTables* tables) {
    auto shared = std::make_shared<SharedBlocks>();
    shared->jobs = std::move(jobs);
    HelperPool::Get().Offer(shared, helpers);
    shared->Work(tables);
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->finished.wait(hold, [&] { return shared->done == shared->jobs.size(); });
    return !shared->failed;
}

unsigned ThreadsFor(unsigned wanted, size_t blocks, uint64_t decoded) {
    unsigned threads = wanted != 0 ? wanted : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kHuffmanMaxThreads);
    if (decoded < kHuffmanThreadedMinSize) return 1;
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, blocks / 2)));
}

}  // namespace

bool HuffmanReadDivideHeader(const uint8_t* stream, size_t size, HuffmanDivideHeader* header) {
    ByteReader reader(stream, size);
    header->reserved = reader.u32();
    header->blockCount = reader.u32();
    header->blockSize = reader.u32();
    header->dataOffset = reader.u32();
    return stream != nullptr && reader.ok();
}

bool HuffmanReadBlockEntry(const uint8_t* stream, size_t size, uint32_t index,
                           HuffmanBlockEntry* entry) {
    ByteReader reader(stream, size);
    ByteReader record =
        reader.sub(kHuffmanDivideHeaderSize + static_cast<uint64_t>(index) * kHuffmanBlockEntrySize,
                   kHuffmanBlockEntrySize);
    entry->unpackedSize = record.u32();
    entry->packedSize = record.u32();
    entry->offset = record.u32();
    return stream != nullptr && record.ok();
}

bool HuffmanIsSingleLeaf(const uint8_t* input, size_t length) {
    return input == nullptr || length == 0 || (input[0] & 0x80) == 0;
}

CHuffman::CHuffman() : tables_(new HuffmanTables[kInterleave]) {}

CHuffman::~CHuffman() = default;

uint32_t CHuffman::Decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                          size_t outputCapacity, uint32_t count) {
    if (count != 0 && (output == nullptr || count > outputCapacity)) {
        // The tree is still read, as for any count, but nothing is written.
        Stream s;
        StartStream(&s, &tables_[0], input, inputLength, nullptr, 0);
        return 0;
    }
    Stream s;
    if (!StartStream(&s, &tables_[0], input, inputLength, output, count)) return 0;
    if (count == 0) return 0;
    DecodeStreams<1>(&s);
    return count;
}

int64_t CDivideHuffman::DecodeDivided(const uint8_t* stream, size_t streamSize, uint8_t* output,
                                      size_t outputSize) {
    ByteReader reader(stream, streamSize);
    HuffmanDivideHeader header = {};
    if (!HuffmanReadDivideHeader(stream, streamSize, &header)) return -1;
    if (header.blockCount == 0) return 0;
    ByteReader table =
        reader.table(kHuffmanDivideHeaderSize, header.blockCount, kHuffmanBlockEntrySize);
    ByteReader data =
        reader.sub(header.dataOffset, streamSize - std::min<size_t>(header.dataOffset, streamSize));
    if (!reader.ok()) return -1;

    // Every block is checked against the stream and the output before any is decoded.
    std::vector<BlockJob> jobs(header.blockCount);
    uint64_t written = 0;
    for (BlockJob& job : jobs) {
        const uint32_t unpacked = table.u32();
        const uint32_t packed = table.u32();
        const uint32_t offset = table.u32();
        ByteReader coded = data.sub(offset, packed);
        if (!coded.ok() || !RangeFits(written, unpacked, outputSize)) return -1;
        job = {coded.data(), packed, output + written, unpacked};
        written += unpacked;
    }

    const unsigned threads = ThreadsFor(threads_, jobs.size(), written);
    if (threads <= 1) {
        if (!DecodeBlocks(jobs.data(), jobs.size(), tables_.get())) return -1;
        return static_cast<int64_t>(written);
    }
    if (!DecodeShared(std::move(jobs), threads - 1, tables_.get())) return -1;
    return static_cast<int64_t>(written);
}

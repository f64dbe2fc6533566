/*
 * Serves allocation, free, resize and lock requests from one caller-supplied buffer, using a byte
 * map in which runs of blocks lie back to back with their length written at both ends, so that
 * neighbours can be walked in either direction. Create lays out the buffer and has to succeed
 * first. The public calls take the lock and use Resolve to turn an address or handle into a block
 * index; the private helpers expect the lock to be held. Allocation runs from AllocLocked through
 * AllocRun, which splits a free run, and freeing ends in FreeRun, which merges free neighbours.
 * The header's free count and its lowest and highest free positions bound the searches, so they
 * must change together with the map.
 */
#include "SystemLayer/highend/zel/LibAmas.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

// The header at the start of the buffer. Map positions are offsets of map bytes from
// the buffer's start. The lock's space is kept but the lock lives in the object, so
// that a buffer of a given size holds the same number of blocks on every platform.
struct AmasHeader {
    uint8_t lockSpace[24];
    uint32_t spare[3];
    uint32_t blockCount;
    uint32_t dataBase;
    uint32_t dataSize;
    uint32_t blockSize;
    uint32_t blockShift;
    uint32_t freeBlocks;
    // Stored with the header size added, so block 0 is kept as 80; the FirstFree and LastFree
    // accessors convert to and from block indices.
    uint32_t firstFree;  // map byte that starts the lowest free run, or the map end
    uint32_t lastFree;   // map byte that ends the highest free run (the map start when none)
    uint32_t mapEnd;
    uint32_t handleTable;  // 0 without handles
    uint32_t name;         // 0 without a name
};
// The map begins at kAmasHeaderSize, so a field added here without shrinking the reserved space
// would shift the layout: 24 + 12 + 11 words of 4 bytes make 80.
static_assert(sizeof(AmasHeader) == kAmasHeaderSize);

namespace {

constexpr uint32_t kTagFixedBytes = 8;  // owner and length words after the name
constexpr int kMaxLengthGroups = 11;    // 32 bits of run length in groups of three

// The owner word of a heap's name tags: unique per created heap, never 0, and spread
// over all 32 bits so that ordinary data rarely looks like a tag of this heap.
uint32_t NextHeapId() {
    // The increment needs atomicity but no ordering, because no other data is published through
    // the counter. Xor-shifts and odd multipliers map different inputs to different outputs, so an
    // id can repeat only after the 32-bit counter has wrapped.
    static std::atomic<uint32_t> counter{0};
    uint32_t id;
    do {
        uint32_t x = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        x = (x ^ (x >> 16)) * 0x7FEB352Du;
        x = (x ^ (x >> 15)) * 0x846CA68Bu;
        id = x ^ (x >> 16);
    } while (id == 0);
    return id;
}

// Counts the map bytes needed at one end of a run. 7 blocks need one group; 100 needs three,
// because 100 >> 6 is 1 and 100 >> 9 is 0.
uint32_t LengthGroups(uint32_t length) {
    uint32_t groups = 1;
    while (groups < kMaxLengthGroups && (static_cast<uint64_t>(length) >> (3 * groups)) != 0)
        ++groups;
    return groups;
}

// Copies through memcpy because the words of the 9-byte table entries and of the name tags may lie
// at unaligned addresses.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteU32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

uint64_t RoundUp(uint64_t value, uint64_t unit) {
    return (value + unit - 1) / unit * unit;
}

bool IsPowerOfTwoOrZero(size_t value) {
    return (value & (value - 1)) == 0;
}

}  // namespace

// Where a request goes: the free run it is taken from and the block it starts at.
struct CLibAmas::Placement {
    // The blocks between runStart and start are skipped for alignment or for a high placement, and
    // AllocRun leaves them free.
    uint32_t runStart;
    uint32_t runLength;
    uint32_t start;
};

CLibAmas::CLibAmas() {
    InitializeCriticalSection(&lock_);
}

CLibAmas::~CLibAmas() {
    DeleteCriticalSection(&lock_);
}

uint32_t CLibAmas::FirstFree() const {
    return header_->firstFree - kAmasHeaderSize;
}
uint32_t CLibAmas::LastFree() const {
    return header_->lastFree - kAmasHeaderSize;
}
void CLibAmas::SetFirstFree(uint32_t block) {
    header_->firstFree = kAmasHeaderSize + block;
}
// With no free run the stored value is the map start, which LastFree reads as block 0, the same as
// a last free run ending at block 0. FirstFree tells the two apart: it equals count_ when nothing
// is free.
void CLibAmas::SetLastFree(uint32_t block) {
    header_->lastFree = kAmasHeaderSize + (block == kNone ? 0 : block);
}
uint32_t CLibAmas::FreeBlocks() const {
    return header_->freeBlocks;
}
void CLibAmas::SetFreeBlocks(uint32_t blocks) {
    header_->freeBlocks = blocks;
}

// The highest three bits come first, so each further byte shifts the length left by three. Bytes
// 0x09, 0x0C, 0x04 read as 1, then 1 * 8 + 4 = 12, then 12 * 8 + 4 = 100. The argument must be the
// first block of a run; the group limit and count_ keep the walk finite and inside the map.
uint32_t CLibAmas::ReadLengthForward(uint32_t start) const {
    uint32_t p = start;
    uint32_t length = map_[p] & kAmasMapLengthBits;
    for (int i = 1; i < kMaxLengthGroups && (map_[p] & kAmasMapMore) && p + 1 < count_; ++i) {
        ++p;
        length = (length << 3) | (map_[p] & kAmasMapLengthBits);
    }
    return length;
}

// The copy at the end of a run is mirrored: the last byte holds the highest group and the walk
// goes down. This is what lets a run's start be found from its end.
uint32_t CLibAmas::ReadLengthBackward(uint32_t last) const {
    uint32_t p = last;
    uint32_t length = map_[p] & kAmasMapLengthBits;
    for (int i = 1; i < kMaxLengthGroups && (map_[p] & kAmasMapMore) && p > 0; ++i) {
        --p;
        length = (length << 3) | (map_[p] & kAmasMapLengthBits);
    }
    return length;
}

// Writes a run's state and its length at both ends. Only a run's first byte keeps
// state bits: every other byte written here is inside a run, and clearing its state
// means a stale address that lands on it is never taken for a run start.
void CLibAmas::WriteRun(uint32_t start, uint32_t length, uint8_t state) {
    // A length of 0 must not be passed, since the last block is computed as start + length - 1.
    // The two copies share a byte only when the length is 1; from 8 blocks up, where a second
    // group appears, the run is long enough to keep them apart.
    const uint32_t groups = LengthGroups(length);
    for (uint32_t i = 0; i < groups; ++i) {
        uint8_t bits = (length >> (3 * (groups - 1 - i))) & kAmasMapLengthBits;
        if (i + 1 < groups) bits |= kAmasMapMore;
        map_[start + i] = bits | (i == 0 ? (state & kAmasMapStateBits) : 0);
    }
    const uint32_t last = start + length - 1;
    for (uint32_t i = 0; i < groups; ++i) {
        uint8_t bits = (length >> (3 * (groups - 1 - i))) & kAmasMapLengthBits;
        if (i + 1 < groups) bits |= kAmasMapMore;
        const uint32_t p = last - i;
        // In a one-block run this rewrites the first byte, so the state has to be put in again or
        // the loop above would have set it for nothing.
        map_[p] = bits | (p == start ? (state & kAmasMapStateBits) : 0);
    }
}

// Bytes inside a run carry no state bits, so this is false for them as well as for free runs. That
// is how the public calls reject a block index that is not the start of an allocation.
bool CLibAmas::IsAllocatedStart(uint32_t block) const {
    return (map_[block] & kAmasMapAllocated) != 0;
}

// Meaningful for the first block of a run alone: a block in the middle of an allocated run would
// also read as free. Callers reach run starts by stepping over whole lengths.
bool CLibAmas::IsFreeStart(uint32_t block) const {
    return !IsAllocatedStart(block);
}

uint8_t* CLibAmas::DataOf(uint32_t block) const {
    return data_ + (static_cast<size_t>(block) << shift_);
}

// A table entry mixes two indexes: byte 0 (lock count) and the word at 1 (handle) belong to the
// block with that number, while the word at 5 (data block) belongs to the handle with that number.
uint32_t CLibAmas::EntryLockCount(uint32_t block) const {
    return table_[static_cast<size_t>(block) * kAmasHandleEntrySize];
}

void CLibAmas::SetEntryLockCount(uint32_t block, uint32_t count) {
    table_[static_cast<size_t>(block) * kAmasHandleEntrySize] = static_cast<uint8_t>(count);
}

uint32_t CLibAmas::EntryHandle(uint32_t block) const {
    return ReadU32(table_ + static_cast<size_t>(block) * kAmasHandleEntrySize + 1);
}

uint32_t CLibAmas::EntryData(uint32_t handle) const {
    return ReadU32(table_ + static_cast<size_t>(handle) * kAmasHandleEntrySize + 5);
}

// A handle is the complement of (its map byte's address + 1): far above any address
// a block can have, so handles and addresses never meet.
uintptr_t CLibAmas::HandleValue(uint32_t handle) const {
    return ~(reinterpret_cast<uintptr_t>(map_) + handle + 1);
}

uint32_t CLibAmas::HandleIndex(uintptr_t value) const {
    if (!table_) return kNone;
    const uintptr_t complement = ~value;
    const uintptr_t mapStart = reinterpret_cast<uintptr_t>(map_);
    // Inverse of HandleValue. With the map at 0x1000, handle 2 is ~0x1003; its complement lies
    // above 0x1000 and gives 0x1003 - 0x1000 - 1 = 2. The added 1 makes the valid range start just
    // after mapStart and include mapStart + count_.
    if (complement <= mapStart || complement > mapStart + count_) return kNone;
    return static_cast<uint32_t>(complement - mapStart - 1);
}

// The block of a handle whose data run is allocated as a handle block and still names
// the handle; kNone for anything else.
uint32_t CLibAmas::LiveHandleBlock(uintptr_t value) const {
    const uint32_t handle = HandleIndex(value);
    if (handle == kNone) return kNone;
    const uint32_t block = EntryData(handle);
    if (block >= count_) return kNone;
    if ((map_[block] & (kAmasMapAllocated | kAmasMapHandle)) !=
        (kAmasMapAllocated | kAmasMapHandle))
        return kNone;
    // The link has to hold in both directions, from handle to block and from block back to handle;
    // otherwise a run owned by another handle would be accepted.
    if (EntryHandle(block) != handle) return kNone;
    return block;
}

// The map position of a handle's data or of the block holding an address; kNone when
// the value is not this heap's.
uint32_t CLibAmas::Resolve(uintptr_t value) const {
    if (!buffer_) return kNone;
    // Handles are tried first, so a value in the handle range whose block is gone yields kNone and
    // is not tested as an address. For an address the result is the block containing it, which may
    // be free or inside a run, so callers still check IsAllocatedStart.
    if (HandleIndex(value) != kNone) return LiveHandleBlock(value);
    const uintptr_t base = reinterpret_cast<uintptr_t>(data_);
    if (value < base || value - base >= dataSize_) return kNone;
    return static_cast<uint32_t>((value - base) >> shift_);
}

uintptr_t CLibAmas::ResultOf(uint32_t start) const {
    // A handle is looked up from the block where the data now lies, so a resize that moves a
    // handle block can return a different handle. Callers must use the returned value.
    if (table_ && (map_[start] & kAmasMapHandle)) return HandleValue(EntryHandle(start));
    return reinterpret_cast<uintptr_t>(DataOf(start));
}

bool CLibAmas::BlocksFor(size_t size, uint32_t* blocks) const {
    // Refusing oversized requests first guarantees that the block count fits 32 bits. With 16-byte
    // blocks, 33 bytes give (33 + 15) >> 4 = 3. A size of 0 gives 0 blocks, which the callers
    // handle beforehand.
    if (size > dataSize_) return false;
    *blocks = static_cast<uint32_t>((static_cast<uint64_t>(size) + blockSize_ - 1) >> shift_);
    return true;
}

// The argument must be a run start or count_; a result of count_ means no free run lies at or
// above it.
uint32_t CLibAmas::NextFreeFrom(uint32_t block) const {
    while (block < count_) {
        if (IsFreeStart(block)) return block;
        block += ReadLengthForward(block);
    }
    return count_;
}

// The argument must be the last block of a run. It is signed and 64 bits wide so that the block
// before block 0 can be passed as -1, which ends the loop at once.
uint32_t CLibAmas::PreviousFreeEndFrom(int64_t block) const {
    while (block >= FirstFree() && block < count_) {
        const uint32_t last = static_cast<uint32_t>(block);
        const uint32_t start = last - ReadLengthBackward(last) + 1;
        if (IsFreeStart(start)) return last;
        block = static_cast<int64_t>(start) - 1;
    }
    return kNone;
}

bool CLibAmas::FindPlacement(uint32_t flags, size_t alignment, uint32_t blocks,
                             Placement* placement) const {
    // Blocks lie a block size apart, so either every block start is misaligned by the
    // same amount, or aligned starts recur every `stride` blocks.
    const uint64_t align = alignment ? alignment : 1;
    const uint64_t firstAddress = reinterpret_cast<uintptr_t>(data_);
    auto skipOf = [&](uint32_t start, uint64_t* skip) {
        const uint64_t address = firstAddress + (static_cast<uint64_t>(start) << shift_);
        // Bytes from this block's address up to the next aligned one; a remainder that is not a
        // whole number of blocks means no block start in the heap can meet the alignment. With
        // 16-byte blocks and alignment 64, an address ending in 0x20 needs 32 more bytes, so skip
        // is 2.
        const uint64_t misaligned = (0 - address) & (align - 1);
        if (misaligned & (blockSize_ - 1)) return false;
        *skip = misaligned >> shift_;
        return true;
    };
    const uint64_t stride = align > blockSize_ ? align >> shift_ : 1;
    auto fits = [&](uint32_t start, uint32_t length, uint64_t* skip) {
        return skipOf(start, skip) && length >= *skip + blocks;
    };
    uint64_t skip = 0;
    if (!(flags & kAmasHigh)) {
        // Walks all runs between the lowest and highest free ones, allocated runs included,
        // because the map has no separate free list. In a full heap FirstFree is count_ and the
        // loop does not start.
        const uint32_t last = LastFree();
        for (uint32_t p = FirstFree(); p < count_ && p <= last;) {
            const uint32_t length = ReadLengthForward(p);
            if (IsFreeStart(p) && fits(p, length, &skip)) {
                *placement = {p, length, static_cast<uint32_t>(p + skip)};
                return true;
            }
            p += length;
        }
        return false;
    }
    for (int64_t p = LastFree(); p >= FirstFree() && p < count_;) {
        const uint32_t end = static_cast<uint32_t>(p);
        const uint32_t length = ReadLengthBackward(end);
        const uint32_t start = end - length + 1;
        if (IsFreeStart(start) && fits(start, length, &skip)) {
            const uint64_t lowest = start + skip;
            const uint64_t highest = static_cast<uint64_t>(start) + length - blocks;
            // Steps down from the highest position that fits to an aligned one. Take data at
            // 0x1000, 16-byte blocks, alignment 64 and a free run of 20 blocks at block 2, with 3
            // wanted: lowest is 4, highest is 19, stride is 4, so place is 19 - 15 % 4 = 16, at
            // address 0x1100.
            const uint64_t place = highest - (highest - lowest) % stride;
            *placement = {start, length, static_cast<uint32_t>(place)};
            return true;
        }
        p = static_cast<int64_t>(start) - 1;
    }
    return false;
}

// Replaces the state bits and keeps the length bits of the same byte, so WriteRun has to come
// first. It also restarts the lock count: a handle block begins unlocked at 0, a fixed block
// counts as locked once.
void CLibAmas::MarkBlock(uint32_t start, bool handle, bool overAligned) {
    uint8_t state = kAmasMapAllocated | (handle ? kAmasMapHandle : kAmasMapLocked);
    if (overAligned) state |= kAmasMapOverAligned;
    map_[start] = (map_[start] & ~kAmasMapStateBits) | state;
    if (table_) SetEntryLockCount(start, handle ? 0 : 1);
}

uint32_t CLibAmas::AllocRun(uint32_t flags, size_t alignment, uint32_t blocks) {
    Placement place;
    // Nothing has been written when this fails, which ReallocLocked relies on to undo a failed
    // move.
    if (blocks == 0 || blocks > FreeBlocks() || !FindPlacement(flags, alignment, blocks, &place))
        return kNone;
    const uint32_t runLast = place.runStart + place.runLength - 1;
    const uint32_t leading = place.start - place.runStart;
    const uint32_t trailing = runLast - (place.start + blocks - 1);
    // Splits the run into up to three. For 3 blocks placed at 4 in a free run covering blocks 2 to
    // 21, leading is 2 and trailing is 15. The pieces left over are written as free runs with
    // their own lengths, so that walks from either side still land on run boundaries.
    if (leading) WriteRun(place.runStart, leading, 0);
    WriteRun(place.start, blocks, 0);
    if (trailing) WriteRun(place.start + blocks, trailing, 0);
    MarkBlock(place.start, (flags & kAmasHandle) && table_, alignment > blockSize_);
    TakeBlocks(place.start, blocks, flags & kAmasZero);
    SetFreeBlocks(FreeBlocks() - blocks);
    // The lowest free run changes only if this was it and no leading piece remains; a trailing
    // piece then takes its place, otherwise the map is searched upwards. The highest end below is
    // handled as the mirror image.
    if (FirstFree() == place.runStart && !leading)
        SetFirstFree(trailing ? place.start + blocks : NextFreeFrom(runLast + 1));
    if (LastFree() == runLast && !trailing)
        SetLastFree(leading ? place.start - 1
                            : PreviousFreeEndFrom(static_cast<int64_t>(place.runStart) - 1));
    return place.start;
}

// Hands blocks [start, start + blocks) out of the pristine range, zeroing them
// when asked: blocks that were still pristine are zero already and are left alone.
// The pristine range stays one interval, the larger of what is left on either side.
void CLibAmas::TakeBlocks(uint32_t start, uint32_t blocks, bool zero) {
    const uint32_t end = start + blocks;
    // The part of the request that is still pristine is [zeroFirst, zeroEnd). If it is empty, the
    // whole run may hold old data and is cleared in full when zeroing was asked for.
    const uint32_t zeroFirst = std::max(start, pristineFirst_);
    const uint32_t zeroEnd = std::min(end, pristineEnd_);
    if (zeroFirst >= zeroEnd) {
        if (zero) std::memset(DataOf(start), 0, static_cast<size_t>(blocks) << shift_);
        return;
    }
    if (zero) {
        std::memset(DataOf(start), 0, static_cast<size_t>(zeroFirst - start) << shift_);
        std::memset(DataOf(zeroEnd), 0, static_cast<size_t>(end - zeroEnd) << shift_);
    }
    // With pristine blocks [0, 100), taking 10 to 19 leaves 10 below and 80 above, so the range
    // becomes [20, 100). Blocks 0 to 9 are dropped from it although they are still zero, which
    // costs no more than a memset later.
    if (zeroFirst - pristineFirst_ >= pristineEnd_ - zeroEnd) {
        pristineEnd_ = zeroFirst;
    } else {
        pristineFirst_ = zeroEnd;
    }
}

// The run that freeing [start, start + length) would make: it and every free run
// directly around it.
void CLibAmas::MergeExtent(uint32_t start, uint32_t length, uint32_t* first, uint32_t* last) const {
    uint32_t mergedFirst = start;
    uint32_t mergedLast = start + length - 1;
    while (mergedLast + 1 < count_ && IsFreeStart(mergedLast + 1))
        mergedLast += ReadLengthForward(mergedLast + 1);
    while (mergedFirst > 0) {
        // The block just below is the end of the previous run, so its mirrored length leads to
        // that run's start: with mergedFirst at 10 and a length of 4, the run starts at 6.
        const uint32_t previous = mergedFirst - ReadLengthBackward(mergedFirst - 1);
        if (!IsFreeStart(previous)) break;
        mergedFirst = previous;
    }
    *first = mergedFirst;
    *last = mergedLast;
}

void CLibAmas::FreeRun(uint32_t start) {
    const uint32_t length = ReadLengthForward(start);
    uint32_t first, last;
    MergeExtent(start, length, &first, &last);
    // The old start may end up deep inside the merged run, where WriteRun does not reach. Its
    // state bits must be cleared here, or a second free of the same address would still find an
    // allocated run.
    map_[start] &= ~kAmasMapStateBits;
    WriteRun(first, last - first + 1, 0);
    // Adds the freed length alone, because the merged neighbours are already in the count.
    SetFreeBlocks(FreeBlocks() + length);
    if (first < FirstFree()) SetFirstFree(first);
    if (last > LastFree()) SetLastFree(last);
}

// Recognises a tag by its owner word, a length that fits in the run, and a terminator at the end
// of the text. The length check comes before the text is touched, so the read stays within the
// run. The returned name points into the run itself and is not a copy.
bool CLibAmas::TagOf(uint32_t start, const char** name, uint32_t* nameLength) const {
    const size_t runBytes = static_cast<size_t>(ReadLengthForward(start)) << shift_;
    const uint8_t* end = DataOf(start) + runBytes;
    const uint32_t owner = ReadU32(end - kTagFixedBytes);
    const uint32_t length = ReadU32(end - 4);
    if (owner != id_ || length == 0 || length > runBytes - kTagFixedBytes) return false;
    const uint8_t* text = end - kTagFixedBytes - length;
    if (text[length - 1] != 0) return false;
    if (name) *name = reinterpret_cast<const char*>(text);
    if (nameLength) *nameLength = length;
    return true;
}

// The tag sits at the very end of the run: text, owner word, length word. A 20-byte request named
// "abc" becomes 20 + 8 + 4 = 32 bytes; with 16-byte blocks the text starts at 20, the owner at 24
// and the length at 28. Rounding slack falls between the data and the tag.
void CLibAmas::WriteTag(uint32_t start, const char* name, size_t nameLength) {
    const size_t runBytes = static_cast<size_t>(ReadLengthForward(start)) << shift_;
    uint8_t* end = DataOf(start) + runBytes;
    uint8_t* text = end - kTagFixedBytes - nameLength;
    std::memcpy(text, name, nameLength - 1);
    text[nameLength - 1] = 0;
    WriteU32(end - kTagFixedBytes, id_);
    WriteU32(end - 4, static_cast<uint32_t>(nameLength));
}

size_t CLibAmas::Create(uint32_t kind, void* buffer, size_t bufferSize, size_t blockSize,
                        const char* name) {
    CriticalSectionGuard guard(&lock_);
    if (buffer_ || !buffer || bufferSize > UINT32_MAX) return 0;
    if (reinterpret_cast<uintptr_t>(buffer) % alignof(AmasHeader)) return 0;
    // A larger size would shift the 32-bit unit out to 0 in the loop below, which would then not
    // end.
    if (blockSize > (1u << 31)) return 0;
    uint32_t unit = 16;
    uint32_t shift = 4;
    // Rounds the block size up to a power of two of at least 16, so that shifts can replace
    // divisions: 0 gives 16, and 100 gives 128 with shift 7.
    while (unit < blockSize) {
        unit <<= 1;
        ++shift;
    }
    const bool handles = kind == kAmasKindHandles;
    const uint64_t perBlock = handles ? 1 + kAmasHandleEntrySize : 1;
    const uint64_t nameCost = name ? std::strlen(name) + 1 : 0;
    const uint64_t size = bufferSize;
    const uint64_t oneBlockHeader =
        handles ? kAmasHeaderSize + kAmasHandleEntrySize : kAmasHeaderSize;
    // Besides refusing a buffer without room for one block, this keeps the unsigned subtraction
    // below from wrapping.
    if (RoundUp(oneBlockHeader + unit + nameCost, unit) + unit > size) return 0;
    auto needed = [&](uint64_t blocks) {
        return RoundUp(kAmasHeaderSize + blocks * perBlock + nameCost, unit) + blocks * unit;
    };
    // First estimate, which ignores the padding before the data area. For a plain unnamed heap of
    // 1000 bytes with 16-byte blocks, 920 / 17 gives 54, but 54 blocks need 144 + 864 = 1008
    // bytes, so the count drops to 53, which needs 992.
    uint64_t blocks = (size - kAmasHeaderSize - nameCost) / (unit + perBlock);
    while (blocks > 0 && needed(blocks) > size)
        --blocks;
    while (needed(blocks + 1) <= size)
        ++blocks;
    if (blocks == 0) return 0;

    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint32_t count = static_cast<uint32_t>(blocks);
    const uint32_t tableOffset = kAmasHeaderSize + count;
    const uint32_t nameOffset = static_cast<uint32_t>(kAmasHeaderSize + blocks * perBlock);
    const uint32_t dataOffset = static_cast<uint32_t>(needed(blocks) - blocks * unit);

    header_ = new (buffer) AmasHeader{};
    header_->blockCount = count;
    header_->dataBase = dataOffset;
    header_->dataSize = count * unit;
    header_->blockSize = unit;
    header_->blockShift = shift;
    header_->freeBlocks = count;
    header_->mapEnd = kAmasHeaderSize + count;
    header_->handleTable = handles ? tableOffset : 0;
    header_->name = name ? nameOffset : 0;

    buffer_ = bytes;
    map_ = bytes + kAmasHeaderSize;
    table_ = handles ? bytes + tableOffset : nullptr;
    data_ = bytes + dataOffset;
    name_ = name ? reinterpret_cast<const char*>(bytes + nameOffset) : nullptr;
    count_ = count;
    blockSize_ = unit;
    shift_ = shift;
    dataSize_ = count * unit;
    id_ = NextHeapId();
    // Starts with no pristine blocks, so zeroed allocations clear their memory until
    // SetDataKnownZero is called. Create itself leaves the data area unwritten.
    pristineFirst_ = pristineEnd_ = 0;

    if (name) std::memcpy(bytes + nameOffset, name, nameCost);
    // WriteRun touches just the two ends, so the bytes between them must be cleared here; leftover
    // state bits would make inner blocks look like allocated starts.
    std::memset(map_, 0, count);
    WriteRun(0, count, 0);
    SetFirstFree(0);
    SetLastFree(count - 1);
    if (table_) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* entry = table_ + static_cast<size_t>(i) * kAmasHandleEntrySize;
            entry[0] = 0;
            // Handle and block numbers begin paired one to one, so a handle block starting at
            // block 5 is reached through handle 5.
            WriteU32(entry + 1, i);
            WriteU32(entry + 5, i);
        }
    }
    return dataSize_;
}

void CLibAmas::SetFreedRunHook(FreedRunHook hook) {
    CriticalSectionGuard guard(&lock_);
    freedRunHook_ = hook;
}

void CLibAmas::SetDataKnownZero() {
    CriticalSectionGuard guard(&lock_);
    if (!buffer_) return;
    pristineFirst_ = 0;
    pristineEnd_ = count_;
}

// Expects the heap's lock to be held. A size of 0 fails without a name, but with one the tag's own
// bytes still make a valid request.
uintptr_t CLibAmas::AllocLocked(uint32_t flags, size_t alignment, size_t size, const char* name) {
    if (!buffer_ || !IsPowerOfTwoOrZero(alignment)) return 0;
    size_t nameLength = 0;
    if (name) {
        nameLength = std::strlen(name) + 1;
        // The name is limited first so that the subtraction cannot wrap; the second test then
        // keeps the grown size from overflowing.
        if (nameLength > dataSize_ || size > SIZE_MAX - kTagFixedBytes - nameLength) return 0;
        size += kTagFixedBytes + nameLength;
    }
    if (size == 0) return 0;
    uint32_t blocks;
    if (!BlocksFor(size, &blocks)) return 0;
    const uint32_t start = AllocRun(flags, alignment, blocks);
    if (start == kNone) return 0;
    if (name) WriteTag(start, name, nameLength);
    return ResultOf(start);
}

uintptr_t CLibAmas::AllocNamed(uint32_t flags, size_t size, const char* name) {
    CriticalSectionGuard guard(&lock_);
    // An alignment of 2 costs no skipped blocks: the buffer is 4-byte aligned and the data area
    // starts a whole number of blocks, 16 bytes or more, after it.
    return AllocLocked(flags, 2, size, name);
}

uintptr_t CLibAmas::AllocAlignedNamed(uint32_t flags, size_t alignment, size_t size,
                                      const char* name) {
    CriticalSectionGuard guard(&lock_);
    return AllocLocked(flags, alignment, size, name);
}

uintptr_t CLibAmas::Free(uintptr_t block) {
    CriticalSectionGuard guard(&lock_);
    const uint32_t start = Resolve(block);
    // A second free of the same block finds no allocated start and gives the argument back. The
    // lock count is not consulted, so a locked handle block is freed too.
    if (start == kNone || !IsAllocatedStart(start)) return block;
    // Has to run before FreeRun, which rewrites the map that the run's length is read from. The
    // hook is called with the heap's lock held.
    if (freedRunHook_)
        freedRunHook_(DataOf(start), static_cast<size_t>(ReadLengthForward(start)) << shift_);
    FreeRun(start);
    return 0;
}

uintptr_t CLibAmas::ReallocLocked(uintptr_t block, uint32_t flags, size_t newSize) {
    if (!block) return AllocLocked(flags, 2, newSize, nullptr);
    const uint32_t start = Resolve(block);
    if (start == kNone || !IsAllocatedStart(start)) return 0;
    // Holds the whole first map byte, length bits included, so that a failed move can put it back;
    // WriteRun masks out the state bits itself.
    const uint8_t state = map_[start];
    // The handle flag wins over the fixed flag, and with neither the block keeps its kind. A call
    // that leaves the length unchanged can therefore still turn a fixed block into a handle block
    // or back.
    const bool handle =
        table_ && ((flags & kAmasHandle) || (!(flags & kAmasFixed) && (state & kAmasMapHandle)));
    const uint32_t length = ReadLengthForward(start);
    uint32_t newLength = length;
    if (newSize != 0 && !BlocksFor(newSize, &newLength)) return 0;

    uint32_t result = start;
    if (newLength > length) {
        const uint32_t next = start + length;
        const uint32_t missing = newLength - length;
        // Read before the grown run is written, because that write can overlay the length bytes of
        // the free run behind it.
        const uint32_t nextLength =
            next < count_ && IsFreeStart(next) ? ReadLengthForward(next) : 0;
        if (nextLength >= missing) {
            WriteRun(start, newLength, state);
            if (nextLength > missing) WriteRun(next + missing, nextLength - missing, 0);
            SetFreeBlocks(FreeBlocks() - missing);
            if (FirstFree() == next)
                SetFirstFree(nextLength > missing ? next + missing
                                                  : NextFreeFrom(next + nextLength));
            if (LastFree() == next + nextLength - 1 && nextLength == missing)
                SetLastFree(PreviousFreeEndFrom(static_cast<int64_t>(start) - 1));
            // Clears just the added blocks when zeroing is asked for; the bytes of the old run are
            // left alone, including any slack in its last block.
            TakeBlocks(next, missing, flags & kAmasZero);
        } else {
            // Freeing first lets the new place reuse the old one and its free
            // neighbours; the bytes freeing touches are kept so a failed move can put
            // the map back exactly as it was.
            uint32_t first, last;
            MergeExtent(start, length, &first, &last);
            uint8_t savedHead[kMaxLengthGroups], savedTail[kMaxLengthGroups];
            // WriteRun changes at most 11 bytes at either end, so saving that many, or the whole
            // merged run if it is shorter, covers what FreeRun overwrites. The old start's byte
            // may lie between the two and is restored from state.
            const uint32_t headBytes = std::min<uint32_t>(kMaxLengthGroups, last - first + 1);
            std::memcpy(savedHead, map_ + first, headBytes);
            std::memcpy(savedTail, map_ + last + 1 - headBytes, headBytes);
            const uint32_t savedFirstFree = header_->firstFree;
            const uint32_t savedLastFree = header_->lastFree;
            const uint32_t savedFreeBlocks = FreeBlocks();
            const uint32_t savedLockCount = table_ ? EntryLockCount(start) : 0;

            FreeRun(start);
            // Passes on the direction flag alone: the handle state is set by MarkBlock at the end,
            // and zeroing inside AllocRun could wipe the old data before it is copied.
            const uint32_t moved = AllocRun(flags & kAmasHigh, 2, newLength);
            if (moved == kNone) {
                std::memcpy(map_ + first, savedHead, headBytes);
                std::memcpy(map_ + last + 1 - headBytes, savedTail, headBytes);
                map_[start] = state;
                header_->firstFree = savedFirstFree;
                header_->lastFree = savedLastFree;
                SetFreeBlocks(savedFreeBlocks);
                if (table_) SetEntryLockCount(start, savedLockCount);
                return 0;
            }
            // Zeroing waits until after the copy: the two places may overlap.
            const size_t oldBytes = static_cast<size_t>(length) << shift_;
            const size_t copied = std::min(oldBytes, newSize);
            std::memmove(DataOf(moved), DataOf(start), copied);
            if (flags & kAmasZero)
                std::memset(DataOf(moved) + copied, 0,
                            (static_cast<size_t>(newLength) << shift_) - copied);
            result = moved;
        }
    } else if (newLength < length) {
        // The cut-off tail is first written as a run of its own, since FreeRun takes the length
        // from the map and looks for the neighbouring run's length at its end.
        WriteRun(start, newLength, state);
        const uint32_t tail = start + newLength;
        WriteRun(tail, length - newLength, kAmasMapAllocated | kAmasMapLocked);
        FreeRun(tail);
    }
    // A moved block was placed with an alignment of 2, so the mark survives only when the block
    // stays where it was.
    const bool overAligned = result == start && (state & kAmasMapOverAligned);
    // This also restarts the lock count, so a handle block that was locked before a successful
    // resize has a count of 0 afterwards.
    MarkBlock(result, handle, overAligned);
    return ResultOf(result);
}

uintptr_t CLibAmas::Realloc(uintptr_t block, uint32_t flags, size_t newSize) {
    CriticalSectionGuard guard(&lock_);
    return ReallocLocked(block, flags, newSize);
}

void* CLibAmas::Lock(uintptr_t handle) {
    CriticalSectionGuard guard(&lock_);
    // Covers fixed addresses and heaps without handles, so callers can pass either kind of result
    // without telling them apart.
    if (HandleIndex(handle) == kNone) return reinterpret_cast<void*>(handle);
    const uint32_t block = LiveHandleBlock(handle);
    if (block == kNone) return nullptr;
    const uint32_t count = EntryLockCount(block);
    // The count is one byte and stops at 255; further locks still return the address but are not
    // counted.
    if (count < kAmasMaxLockCount) {
        SetEntryLockCount(block, count + 1);
        map_[block] |= kAmasMapLocked;
    }
    return DataOf(block);
}

uint32_t CLibAmas::Unlock(uintptr_t handle) {
    CriticalSectionGuard guard(&lock_);
    if (!table_) return 0;
    const uint32_t block = LiveHandleBlock(handle);
    // The result is 256, which a one-byte count cannot reach, so it cannot be mistaken for a
    // remaining count. Fixed addresses in a heap with handles end here too.
    if (block == kNone) return kAmasNoHandle;
    uint32_t count = EntryLockCount(block);
    if (count > 0) {
        --count;
        SetEntryLockCount(block, count);
        if (count == 0) map_[block] &= ~kAmasMapLocked;
    }
    return count;
}

size_t CLibAmas::GetBlockSize(uintptr_t block) {
    CriticalSectionGuard guard(&lock_);
    const uint32_t start = Resolve(block);
    if (start == kNone || !IsAllocatedStart(start)) return 0;
    return static_cast<size_t>(ReadLengthForward(start)) << shift_;
}

size_t CLibAmas::GetTaggedBlockSize(uintptr_t block) {
    CriticalSectionGuard guard(&lock_);
    const uint32_t start = Resolve(block);
    if (start == kNone || !IsAllocatedStart(start)) return 0;
    const size_t bytes = static_cast<size_t>(ReadLengthForward(start)) << shift_;
    uint32_t nameLength;
    // Gives the run's size less the tag, so rounding slack is included: a 21-byte request named
    // "abc" with 16-byte blocks fills a 48-byte run and reports 36.
    if (TagOf(start, nullptr, &nameLength)) return bytes - kTagFixedBytes - nameLength;
    return bytes;
}

size_t CLibAmas::GetFreeBytes() {
    CriticalSectionGuard guard(&lock_);
    if (!buffer_) return 0;
    return static_cast<size_t>(FreeBlocks()) << shift_;
}

uintptr_t CLibAmas::ReadNameTag(uintptr_t block, const char** name, uint32_t* nameLength) {
    CriticalSectionGuard guard(&lock_);
    const uint32_t start = Resolve(block);
    if (start == kNone || !IsAllocatedStart(start)) return 0;
    if (!TagOf(start, name, nameLength)) return 0;
    // Lock enters the critical section again; the thread that owns it may do so. For a fixed
    // address the call changes nothing.
    Lock(block);
    return block;
}

uintptr_t CLibAmas::ReallocTagged(uintptr_t handle, size_t newSize) {
    static constexpr char kTag[] = "libSngm";
    CriticalSectionGuard guard(&lock_);
    if (!ReadNameTag(handle, nullptr, nullptr)) return 0;
    uintptr_t resized = 0;
    // Room for the new tag is added here because ReallocLocked knows nothing of tags; the sum is
    // checked first so that it cannot wrap.
    if (newSize <= SIZE_MAX - (kTagFixedBytes + sizeof kTag))
        resized = ReallocLocked(handle, kAmasHandle, newSize + kTagFixedBytes + sizeof kTag);
    if (!resized) {
        // Undoes the lock taken by ReadNameTag. The successful path needs no unlock, as the resize
        // has already set the handle's count back to 0.
        Unlock(handle);
        return 0;
    }
    // Resolved afresh because the block may have moved, and the tag belongs at the end of the new
    // run.
    WriteTag(Resolve(resized), kTag, sizeof kTag);
    return resized;
}

// Calls through the base class reach this version as well, so the size they get excludes the tag;
// a block without a tag of this heap still reports its whole run.
size_t CLibAmasNamed::GetBlockSize(uintptr_t block) {
    return GetTaggedBlockSize(block);
}

/*
 * Tests a heap that hands out runs of equal blocks, either as plain addresses or as handles that
 * must be locked to reach the bytes. The tests look at it from two sides: the values, sizes and
 * bytes a caller sees, and the block map, one byte per block, read through AmasInspector. A failed
 * allocation or reallocation answers 0, while Free answers 0 on success and otherwise gives its
 * argument back. The fixture supplies a heap of each kind, and the last two tests run threads and
 * a long random sequence checked against a model.
 */
#include "SystemLayer/highend/zel/LibAmas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/HeapChecker.h"
#include "support/TestHeap.h"

namespace {

constexpr uint32_t kFixedLow = kAmasFixed;
constexpr uint32_t kFixedHigh = kAmasFixed | kAmasHigh;

uint32_t BlockOf(const CLibAmas& heap, uintptr_t value) {
    return AmasInspector::BlockOf(heap, value);
}

// Valid for fixed blocks, whose value is their address. A handle has to go through Lock instead.
uint8_t* AddressOf(uintptr_t value) {
    return reinterpret_cast<uint8_t*>(value);
}

// Copies the map, so a snapshot taken before an operation can be compared with the map after it.
std::vector<uint8_t> MapBytes(const CLibAmas& heap) {
    const uint8_t* map = AmasInspector::Map(heap);
    return {map, map + heap.GetBlockCount()};
}

TEST(LibAmasCreate, RealSizeBuffersGiveTheirBlockCounts) {
    struct Case {
        uint32_t kind;
        size_t bytes;
        size_t blockSize;
        const char* name;
        uint32_t blocks;
    };
    // 64 MiB hold 262144 blocks of 256 bytes, and 1021 of them are lost to the part of the buffer
    // outside the data area. Of the 102400 blocks of 2048 bytes in 200 MiB, 498 are lost.
    const Case cases[] = {
        {kAmasKindPlain, 64u << 20, 256, "memInterface", 261123},
        {kAmasKindHandles, 200u << 20, 2048, "memResource", 101902},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHeap t(c.kind, c.bytes, c.blockSize, c.name);
        CLibAmas& heap = t.heap;
        EXPECT_EQ(heap.GetBlockCount(), c.blocks);
        EXPECT_EQ(t.created, size_t{c.blocks} * c.blockSize);
        EXPECT_EQ(heap.GetFreeBytes(), t.created);
        EXPECT_STREQ(heap.GetName(), c.name);
        // Blocks start at a multiple of the block size from the buffer's start, and the data area
        // must end within the buffer.
        const size_t dataOffset = AmasInspector::Data(heap) - AmasInspector::Buffer(heap);
        EXPECT_EQ(dataOffset % c.blockSize, 0u);
        EXPECT_LE(dataOffset + t.created, c.bytes);
        EXPECT_TRUE(AmasInspector::Check(heap));
        // The whole data area is one run, and it is usable to its last byte.
        const uintptr_t all = heap.AllocNamed(kAmasFixed, t.created, nullptr);
        ASSERT_NE(all, 0u);
        AddressOf(all)[t.created - 1] = 1;
        EXPECT_EQ(heap.AllocNamed(kAmasFixed, 1, nullptr), 0u);
        EXPECT_TRUE(AmasInspector::Check(heap));
        EXPECT_EQ(heap.Free(all), 0u);
        EXPECT_TRUE(AmasInspector::Check(heap));
    }
}

TEST(LibAmasCreate, RefusesBadBuffersAndASecondCreate) {
    TestHeap t(kAmasKindPlain, 4096, 100);
    EXPECT_EQ(t.heap.GetUnitSize(), 128u);  // rounded up to a power of two
    // The heap already has a buffer, so a second Create is refused.
    EXPECT_EQ(t.heap.Create(kAmasKindPlain, t.buffer.get(), 4096, 128, nullptr), 0u);

    CLibAmas tooSmall;
    // 112 bytes are the least that give one block of 16; with one byte less Create fails.
    alignas(16) uint8_t small[80 + 16 + 16];
    EXPECT_EQ(tooSmall.Create(kAmasKindPlain, small, sizeof small - 1, 16, nullptr), 0u);
    EXPECT_FALSE(tooSmall.HasBuffer());
    EXPECT_EQ(tooSmall.Create(kAmasKindPlain, nullptr, 4096, 16, nullptr), 0u);
    EXPECT_EQ(tooSmall.Create(kAmasKindPlain, small + 1, sizeof small - 1, 16, nullptr), 0u);
    // A heap without a buffer answers like a full one: no allocation, and Free hands its argument
    // back.
    EXPECT_EQ(tooSmall.AllocNamed(kAmasFixed, 1, nullptr), 0u);
    EXPECT_EQ(tooSmall.Free(1234), 1234u);
    // The refused calls above have left the object fit for a proper Create. The block size asked
    // for, 1, is raised to 16.
    EXPECT_GT(tooSmall.Create(kAmasKindPlain, small, sizeof small, 1, nullptr), 0u);
    EXPECT_EQ(tooSmall.GetUnitSize(), 16u);
    EXPECT_EQ(tooSmall.GetBlockCount(), 1u);
}

class LibAmasTest : public ::testing::Test {
protected:
    LibAmasTest()
        : plain_(kAmasKindPlain, 256 * 1024, 256), handles_(kAmasKindHandles, 256 * 1024, 256) {}
    // Checks the map of both heaps after each fixture test, so a test that damages it fails even
    // if its own expectations hold.
    void TearDown() override {
        EXPECT_TRUE(AmasInspector::Check(plain_.heap));
        EXPECT_TRUE(AmasInspector::Check(handles_.heap));
    }
    CLibAmasNamed& plain() { return plain_.heap; }
    CLibAmasNamed& handles() { return handles_.heap; }

    TestHeap plain_;
    TestHeap handles_;
};

TEST_F(LibAmasTest, OneByteTakesAWholeBlock) {
    const size_t free = plain().GetFreeBytes();
    const uintptr_t a = plain().AllocNamed(kFixedLow, 1, nullptr);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(plain().GetBlockSize(a), 256u);
    EXPECT_EQ(plain().GetFreeBytes(), free - 256);
    // A fixed block counts as locked from the start; the low bits hold the run length, 1.
    EXPECT_EQ(AmasInspector::Map(plain())[0], kAmasMapAllocated | kAmasMapLocked | 1);
}

TEST_F(LibAmasTest, RunLengthTakesOneByteUpToSevenBlocksAndTwoFromEight) {
    const uintptr_t seven = plain().AllocNamed(kFixedLow, 7 * 256, nullptr);
    const uintptr_t eight = plain().AllocNamed(kFixedLow, 8 * 256, nullptr);
    const uint8_t* map = AmasInspector::Map(plain());
    // The length is stored in groups of three bits at both ends of a run, and mirrored at its far
    // end so that it can be read backwards from the last block. Seven fits one group. Eight is 1 *
    // 8 + 0: blocks 7 and 8 hold the groups 1 and 0, and blocks 14 and 13 hold them again.
    EXPECT_EQ(map[0], 0xA7);
    EXPECT_EQ(map[6], 0x07);
    EXPECT_EQ(map[7], 0xA9);  // 0xA0, "more", high group 1
    EXPECT_EQ(map[8], 0x00);  // low group 0
    EXPECT_EQ(map[13], 0x00);
    EXPECT_EQ(map[14], 0x09);
    EXPECT_EQ(plain().GetBlockSize(seven), 7u * 256);
    EXPECT_EQ(plain().GetBlockSize(eight), 8u * 256);
    EXPECT_TRUE(AmasInspector::Check(plain()));
}

TEST_F(LibAmasTest, FreeingTwoNeighboursGivesOneRunFromTheFirstBlock) {
    const uintptr_t a = plain().AllocNamed(kFixedLow, 2 * 256, nullptr);
    const uintptr_t b = plain().AllocNamed(kFixedLow, 3 * 256, nullptr);
    // Keeps the freed blocks apart from the free rest of the heap, which would otherwise join them
    // and make the run longer than 2 + 3 = 5.
    plain().AllocNamed(kFixedLow, 256, nullptr);
    EXPECT_EQ(plain().Free(a), 0u);
    EXPECT_EQ(plain().Free(b), 0u);
    const auto runs = AmasInspector::Runs(plain());
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0u);
    EXPECT_EQ(runs[0].length, 5u);
    EXPECT_EQ(runs[0].state, 0);
    EXPECT_EQ(AmasInspector::FirstFree(plain()), 0u);
}

TEST_F(LibAmasTest, LowAndHighEndsPlaceAtTheEndsOfTheDataArea) {
    const uint32_t count = plain().GetBlockCount();
    const uintptr_t low = plain().AllocNamed(kFixedLow, 3 * 256, nullptr);
    const uintptr_t high = plain().AllocNamed(kFixedHigh, 3 * 256, nullptr);
    EXPECT_EQ(BlockOf(plain(), low), 0u);
    // The high run covers the last three blocks, so the last free block is the one just below it,
    // count - 4.
    EXPECT_EQ(BlockOf(plain(), high), count - 3);
    EXPECT_EQ(AmasInspector::LastFree(plain()), count - 4);
}

TEST_F(LibAmasTest, AlignmentAboveTheBlockSizeLeavesTheSkippedBlocksFree) {
    // Occupies block 0, so the aligned run cannot start there even if the data area itself begins
    // on a 4096-byte boundary.
    plain().AllocNamed(kFixedLow, 1, nullptr);
    const uintptr_t aligned = plain().AllocAlignedNamed(kFixedLow, 4096, 256, nullptr);
    ASSERT_NE(aligned, 0u);
    EXPECT_EQ(aligned % 4096, 0u);
    const uint32_t at = BlockOf(plain(), aligned);
    EXPECT_GT(at, 1u);
    // Compared with the 0xA0 of an ordinary fixed block, an aligned one has the further state bit
    // 0x10.
    EXPECT_EQ(AmasInspector::Map(plain())[at] & kAmasMapStateBits, 0xB0);
    EXPECT_TRUE(AmasInspector::Check(plain()));
    // The skipped blocks are reused by the next low allocations.
    for (uint32_t expected = 1; expected < at; ++expected)
        EXPECT_EQ(BlockOf(plain(), plain().AllocNamed(kFixedLow, 1, nullptr)), expected);
    EXPECT_EQ(BlockOf(plain(), plain().AllocNamed(kFixedLow, 1, nullptr)), at + 1);

    const uintptr_t high = plain().AllocAlignedNamed(kFixedHigh, 8192, 300, nullptr);
    ASSERT_NE(high, 0u);
    EXPECT_EQ(high % 8192, 0u);
    // 300 bytes take two blocks, so the run starts at count - 2 at the latest. Rounding down to
    // 8192 bytes moves it by fewer than 32 blocks.
    EXPECT_GT(BlockOf(plain(), high), plain().GetBlockCount() - 8192 / 256 - 2);
}

TEST_F(LibAmasTest, NamedBlockSizeLeavesOutTheTag) {
    const uintptr_t a = plain().AllocNamed(kFixedLow, 100, "abc");
    ASSERT_NE(a, 0u);
    // The tag takes 12 bytes at the end of the run: "abc" with its terminator is 4, and 8 more
    // follow. The base class method counts the whole run.
    EXPECT_EQ(plain().GetBlockSize(a), 256u - 12);
    EXPECT_EQ(plain().CLibAmas::GetBlockSize(a), 256u);
    const char* name = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(plain().ReadNameTag(a, &name, &length), a);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(length, 4u);
    // The tag grows the request: 245 bytes and a three-letter name take two blocks.
    const uintptr_t b = plain().AllocNamed(kFixedLow, 245, "abc");
    // 245 + 12 = 257 bytes, one too many for a single block, leaving 512 - 12 = 500 for the
    // caller.
    EXPECT_EQ(plain().CLibAmas::GetBlockSize(b), 512u);
    EXPECT_EQ(plain().GetBlockSize(b), 500u);
}

TEST_F(LibAmasTest, OnlyTagsOfThisHeapThatFitTheRunAreTrusted) {
    const uintptr_t mine = plain().AllocNamed(kFixedLow, 100, "abc");
    const uintptr_t theirs = handles().AllocNamed(kFixedLow, 100, nullptr);
    // Copies the whole block with its tag into the other heap. That heap must not accept it, so
    // the block counts as untagged.
    std::memcpy(AddressOf(theirs), AddressOf(mine), 256);
    EXPECT_EQ(handles().GetBlockSize(theirs), 256u);
    EXPECT_EQ(handles().ReadNameTag(theirs, nullptr, nullptr), 0u);

    // The last word of the run holds the length of the name with its terminator. In a run of 256
    // bytes it can be at most 248, which makes 249 the first length that does not fit.
    uint8_t* lengthWord = AddressOf(mine) + 256 - 4;
    for (uint32_t bad : {0u, 249u, 0xFFFFFFF0u}) {
        std::memcpy(lengthWord, &bad, 4);
        EXPECT_EQ(plain().GetBlockSize(mine), 256u) << bad;
        EXPECT_EQ(plain().ReadNameTag(mine, nullptr, nullptr), 0u) << bad;
    }
    // The proper length goes back first, so that the missing terminator is the one thing wrong in
    // the last check.
    const uint32_t good = 4;
    std::memcpy(lengthWord, &good, 4);
    EXPECT_EQ(plain().GetBlockSize(mine), 244u);
    AddressOf(mine)[256 - 9] = 'x';  // the name has lost its terminator
    EXPECT_EQ(plain().GetBlockSize(mine), 256u);
}

// The census the play-through's leak check takes: every allocated block, fixed or
// handle, with its tag or none, and no freed block.
TEST_F(LibAmasTest, TheBlockCensusNamesEveryLiveBlock) {
    const uintptr_t freed = handles().AllocNamed(kFixedLow, 100, "gone");
    handles().AllocNamed(kFixedLow, 300, "fixed");
    handles().AllocNamed(kAmasHandle, 100, "moving");
    handles().AllocNamed(kFixedHigh, 100, nullptr);
    // Freed after the other blocks were placed, so its gap stays empty and a census that listed
    // free runs would show it.
    ASSERT_EQ(handles().Free(freed), 0u);
    std::vector<std::pair<std::string, size_t>> seen;
    for (const AmasNamedBlock& block : AmasInspector::NamedBlocks(handles()))
        seen.emplace_back(block.name, block.bytes);
    // In address order, with whole runs as sizes: "fixed" needs 300 + 14 bytes and so two blocks,
    // and the nameless block lies at the high end.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"fixed", 512}, {"moving", 256}, {"", 256}};
    EXPECT_EQ(seen, expected);
}

TEST_F(LibAmasTest, GrowthInPlaceKeepsTheAddressAndZeroesTheAddedBlocks) {
    const uintptr_t a = plain().AllocNamed(kFixedLow, 256, nullptr);
    std::memset(AddressOf(a), 0x5A, 256);
    std::memset(AddressOf(a) + 256, 0xEE, 2 * 256);  // stale bytes of the free neighbour
    // Blocks 1 and 2 are free, so the run grows over them without moving. The old 256 bytes stay,
    // and zeroing covers just the added ones.
    const uintptr_t grown = plain().Realloc(a, kAmasFixed | kAmasZero, 3 * 256);
    EXPECT_EQ(grown, a);
    EXPECT_EQ(plain().GetBlockSize(a), 3u * 256);
    EXPECT_EQ(AddressOf(a)[255], 0x5A);
    EXPECT_EQ(AddressOf(a)[256], 0);
    EXPECT_EQ(AddressOf(a)[3 * 256 - 1], 0);
    EXPECT_EQ(AmasInspector::FirstFree(plain()), 3u);

    EXPECT_EQ(plain().Realloc(a, 0, 256), a);  // shrinking frees the tail
    EXPECT_EQ(AmasInspector::FirstFree(plain()), 1u);
    EXPECT_EQ(plain().Realloc(a, 0, 0), a);  // 0 keeps the length
    EXPECT_EQ(plain().GetBlockSize(a), 256u);
}

// Over a data area declared zero, zeroed allocations leave alone the blocks no
// allocation had before (here filled with a marker, so that a skipped memset shows)
// and zero every block that was handed out before, by any allocation or growth.
TEST_F(LibAmasTest, ADataAreaKnownZeroIsZeroedOnlyWhereItWasHandedOut) {
    constexpr uint8_t kUntouched = 0xAB;
    // The marker makes the declaration below untrue on purpose: a block that still shows it was
    // not zeroed.
    std::memset(AmasInspector::Data(plain()), kUntouched, plain().GetBlockCount() * 256u);
    plain().SetDataKnownZero();
    const auto holds = [](uintptr_t block, size_t from, size_t to, uint8_t value) {
        return std::all_of(AddressOf(block) + from, AddressOf(block) + to,
                           [value](uint8_t b) { return b == value; });
    };
    const uint32_t zeroLow = kFixedLow | kAmasZero;
    const uintptr_t first = plain().AllocNamed(zeroLow, 2 * 256, nullptr);
    const uintptr_t top = plain().AllocNamed(kFixedHigh | kAmasZero, 256, nullptr);
    EXPECT_TRUE(holds(first, 0, 2 * 256, kUntouched));
    EXPECT_TRUE(holds(top, 0, 256, kUntouched));

    std::memset(AddressOf(first), 0x11, 2 * 256);
    plain().Free(first);
    // The first two blocks held 0x11 and must be cleared; the third has not been handed out yet
    // and keeps the marker.
    const uintptr_t again = plain().AllocNamed(zeroLow, 3 * 256, nullptr);
    ASSERT_EQ(again, first);
    EXPECT_TRUE(holds(again, 0, 2 * 256, 0)) << "blocks handed out before are zeroed";
    EXPECT_TRUE(holds(again, 2 * 256, 3 * 256, kUntouched));
    ASSERT_EQ(plain().Realloc(again, kAmasFixed | kAmasZero, 5 * 256), again);
    EXPECT_TRUE(holds(again, 3 * 256, 5 * 256, kUntouched)) << "growth into untouched blocks";

    // Blocks taken without zeroing, or by growth without zeroing, are no longer untouched.
    const uintptr_t plainBlock = plain().AllocNamed(kFixedLow, 256, nullptr);
    const uintptr_t grown = plain().AllocNamed(kFixedLow, 256, nullptr);
    ASSERT_EQ(plain().Realloc(grown, kAmasFixed, 2 * 256), grown);
    std::memset(AddressOf(plainBlock), 0x22, 256);
    std::memset(AddressOf(grown), 0x33, 2 * 256);
    plain().Free(plainBlock);
    plain().Free(grown);
    // Covers plainBlock and the two blocks of grown, which became one free run. The second block
    // of grown was added without zeroing, and that too counts as handed out.
    const uintptr_t reused = plain().AllocNamed(zeroLow, 3 * 256, nullptr);
    ASSERT_EQ(reused, plainBlock);
    EXPECT_TRUE(holds(reused, 0, 3 * 256, 0));
}

TEST_F(LibAmasTest, GrowthBesideAnAllocatedBlockMovesAndKeepsTheData) {
    const uintptr_t a = plain().AllocNamed(kFixedLow, 256, nullptr);
    // Occupies the next block, so the growth below has to move.
    plain().AllocNamed(kFixedLow, 256, nullptr);
    for (int i = 0; i < 256; ++i)
        AddressOf(a)[i] = static_cast<uint8_t>(i);
    // 600 bytes take three blocks, and zeroing reaches the end of the run at 768, not just the 600
    // bytes asked for.
    const uintptr_t moved = plain().Realloc(a, kAmasFixed | kAmasZero, 600);
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, a);
    EXPECT_EQ(plain().GetBlockSize(moved), 3u * 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(AddressOf(moved)[i], i);
    for (int i = 256; i < 3 * 256; ++i)
        ASSERT_EQ(AddressOf(moved)[i], 0);
    EXPECT_EQ(plain().GetBlockSize(a), 0u);
}

TEST_F(LibAmasTest, AMoveOntoItsOwnFreedPlaceCopiesBeforeZeroing) {
    // [x: 2][a: 2][y: 1]...: with x freed, a's move lands at block 0, over its old place.
    const uintptr_t x = plain().AllocNamed(kFixedLow, 2 * 256, nullptr);
    const uintptr_t a = plain().AllocNamed(kFixedLow, 2 * 256, nullptr);
    plain().AllocNamed(kFixedLow, 256, nullptr);
    std::memset(AddressOf(a), 0x77, 2 * 256);
    plain().Free(x);
    // The new run covers blocks 0 to 2 and the old one blocks 2 and 3. The part to zero, block 2,
    // is where the first 256 bytes of a still lie, so zeroing before copying would wipe them.
    const uintptr_t moved = plain().Realloc(a, kAmasFixed | kAmasZero, 3 * 256);
    ASSERT_EQ(moved, x);
    for (int i = 0; i < 2 * 256; ++i)
        ASSERT_EQ(AddressOf(moved)[i], 0x77) << i;
    for (int i = 2 * 256; i < 3 * 256; ++i)
        ASSERT_EQ(AddressOf(moved)[i], 0) << i;
}

TEST_F(LibAmasTest, AFailedMovePutsTheMapBackExactly) {
    // Runs: p (1), a (3, a locked handle), n (100 free), y (1), z (the rest): a's
    // growth to 150 blocks merges p, a and n (104 blocks, a three-byte length) and
    // then finds no room.
    CLibAmas& heap = handles();
    const uintptr_t p = heap.AllocNamed(kFixedLow, 256, nullptr);
    const uintptr_t a = heap.AllocNamed(kAmasHandle, 3 * 256, nullptr);
    const uintptr_t n = heap.AllocNamed(kFixedLow, 100 * 256, nullptr);
    heap.AllocNamed(kFixedLow, 256, nullptr);
    // Leaves the last block free, which gives LastFree a value of its own to restore.
    const size_t rest = heap.GetFreeBytes() - 256;
    ASSERT_NE(heap.AllocNamed(kFixedLow, rest, nullptr), 0u);
    heap.Free(p);
    heap.Free(n);
    std::memset(heap.Lock(a), 0x42, 3 * 256);
    // A second lock, so the count of 2 has to survive the failed move as well.
    heap.Lock(a);
    const std::vector<uint8_t> before = MapBytes(heap);
    const size_t freeBefore = heap.GetFreeBytes();
    const uint32_t firstBefore = AmasInspector::FirstFree(heap);
    const uint32_t lastBefore = AmasInspector::LastFree(heap);

    // The three runs together have 1 + 3 + 100 = 104 blocks, too few for 150, and no other free
    // run is long enough. 104 is 1 * 64 + 5 * 8 + 0, hence the three bytes of length.
    EXPECT_EQ(heap.Realloc(a, 0, 150 * 256), 0u);
    EXPECT_EQ(MapBytes(heap), before);
    EXPECT_EQ(heap.GetFreeBytes(), freeBefore);
    EXPECT_EQ(AmasInspector::FirstFree(heap), firstBefore);
    EXPECT_EQ(AmasInspector::LastFree(heap), lastBefore);
    // Read before the Lock on the next line, which raises the count again.
    EXPECT_EQ(AmasInspector::LockCount(heap, BlockOf(heap, a)), 2u);
    EXPECT_EQ(static_cast<uint8_t*>(heap.Lock(a))[3 * 256 - 1], 0x42);
    EXPECT_TRUE(AmasInspector::Check(heap));
}

TEST_F(LibAmasTest, LockCountsSaturateAt255) {
    CLibAmas& heap = handles();
    const uintptr_t h = heap.AllocNamed(kAmasHandle, 10, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BlockOf(heap, h), 0u);
    const uintptr_t data = reinterpret_cast<uintptr_t>(AmasInspector::Data(heap));
    // A handle's value lies outside the data area, so it cannot be mistaken for a block's address.
    EXPECT_FALSE(h >= data && h < data + heap.GetBlockCount() * heap.GetUnitSize());
    EXPECT_EQ(AmasInspector::Map(heap)[0] & kAmasMapStateBits, 0xC0);
    void* address = nullptr;
    // 256 locks, one more than the count can hold; the last one still returns the address. The
    // state goes from 0xC0, unlocked, to 0xE0, locked.
    for (int i = 0; i < 256; ++i)
        address = heap.Lock(h);
    EXPECT_EQ(address, AmasInspector::Data(heap));
    EXPECT_EQ(AmasInspector::LockCount(heap, 0), 255u);
    EXPECT_EQ(AmasInspector::Map(heap)[0] & kAmasMapStateBits, 0xE0);
    EXPECT_TRUE(AmasInspector::Check(heap));
    // The 255 counted locks come off one by one, from 254 left down to 0. The unsigned counter
    // then wraps to UINT32_MAX, which ends the loop.
    for (uint32_t left = 254; left != UINT32_MAX; --left)
        ASSERT_EQ(heap.Unlock(h), left);
    EXPECT_EQ(heap.Unlock(h), 0u);
    EXPECT_EQ(AmasInspector::Map(heap)[0] & kAmasMapStateBits, 0xC0);

    EXPECT_EQ(heap.Free(h), 0u);
    // A freed handle is recognised as stale: Lock gives null, Unlock kAmasNoHandle, and Free
    // returns the handle.
    EXPECT_EQ(heap.Lock(h), nullptr);
    EXPECT_EQ(heap.Unlock(h), kAmasNoHandle);
    EXPECT_EQ(heap.Free(h), h);
}

TEST_F(LibAmasTest, HandleBlocksMoveToANewHandle) {
    CLibAmas& heap = handles();
    const uintptr_t h = heap.AllocNamed(kAmasHandle, 256, nullptr);
    // Blocks growth in place, so the reallocation has to move the block and give it a new handle.
    heap.AllocNamed(kFixedLow, 256, nullptr);
    std::memset(heap.Lock(h), 0x31, 256);
    const uintptr_t moved = heap.Realloc(h, 0, 1000);
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, h);
    EXPECT_EQ(heap.Lock(h), nullptr);
    EXPECT_EQ(heap.Unlock(moved), 0u);  // the moved block starts unlocked
    const auto* bytes = static_cast<uint8_t*>(heap.Lock(moved));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0x31);
    EXPECT_EQ(bytes[255], 0x31);
    EXPECT_EQ(heap.GetBlockSize(moved), 1024u);
    // Asked for fixed, a handle block becomes a plain address.
    const uintptr_t fixed = heap.Realloc(moved, kAmasFixed, 1000);
    EXPECT_EQ(fixed, reinterpret_cast<uintptr_t>(bytes));
    EXPECT_EQ(heap.Unlock(fixed), kAmasNoHandle);
    EXPECT_EQ(AmasInspector::LockCount(heap, BlockOf(heap, fixed)), 1u);
}

// The handle flag has no effect in this heap. Lock and Unlock can still be called on its blocks:
// Lock returns the address itself and Unlock answers 0, where a heap with handles answers
// kAmasNoHandle for a fixed block.
TEST_F(LibAmasTest, AHeapWithoutHandlesGivesFixedBlocks) {
    const uintptr_t a = plain().AllocNamed(kAmasHandle | kAmasHigh, 10, nullptr);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(AmasInspector::Map(plain())[BlockOf(plain(), a)] & kAmasMapStateBits, 0xA0);
    EXPECT_EQ(plain().Lock(a), AddressOf(a));
    EXPECT_EQ(plain().Unlock(a), 0u);
}

TEST_F(LibAmasTest, SecondAndStaleFreesLeaveTheMapAlone) {
    CLibAmas& heap = plain();
    const uintptr_t x = heap.AllocNamed(kFixedLow, 256, nullptr);
    const uintptr_t a = heap.AllocNamed(kFixedLow, 2 * 256, nullptr);
    heap.AllocNamed(kFixedLow, 256, nullptr);
    EXPECT_EQ(heap.Free(x), 0u);
    EXPECT_EQ(heap.Free(a), 0u);  // a's start is now inside the run from block 0
    const std::vector<uint8_t> before = MapBytes(heap);
    const size_t free = heap.GetFreeBytes();
    // None of these values is the start of an allocated run any more, so each comes back and
    // neither map nor free count changes.
    EXPECT_EQ(heap.Free(a), a);
    EXPECT_EQ(heap.Free(x), x);
    EXPECT_EQ(heap.Free(a + 256), a + 256);
    EXPECT_EQ(MapBytes(heap), before);
    EXPECT_EQ(heap.GetFreeBytes(), free);
    EXPECT_TRUE(AmasInspector::Check(heap));

    // An address inside a run but past its first block is no block of its own.
    const uintptr_t b = heap.AllocNamed(kFixedLow, 3 * 256, nullptr);
    EXPECT_EQ(heap.Free(b + 2 * 256), b + 2 * 256);
    EXPECT_EQ(heap.GetBlockSize(b + 256), 0u);
    int outside = 0;
    EXPECT_EQ(heap.Free(reinterpret_cast<uintptr_t>(&outside)),
              reinterpret_cast<uintptr_t>(&outside));
    EXPECT_EQ(heap.Realloc(reinterpret_cast<uintptr_t>(&outside), 0, 10), 0u);
}

TEST_F(LibAmasTest, OutsizedRequestsAndBadAlignmentsAreRefused) {
    const size_t dataSize = plain().GetBlockCount() * plain().GetUnitSize();
    struct Case {
        size_t alignment;
        size_t size;
        const char* name;
    };
    // The size with its tag must fit the data area: "name" adds 13 bytes, so dataSize - 4 is 9 too
    // many. "x" adds 10 and brings SIZE_MAX - 10 up to SIZE_MAX, where rounding up to whole blocks
    // would wrap. The alignments 3 and 48 are no powers of two.
    const Case cases[] = {
        {2, 0, nullptr},         {2, dataSize + 1, nullptr},     {2, SIZE_MAX, nullptr},
        {2, SIZE_MAX - 10, "x"}, {2, dataSize - 4, "name"},      {3, 16, nullptr},
        {48, 16, nullptr},       {size_t{1} << 40, 16, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain().AllocAlignedNamed(kFixedLow, c.alignment, c.size, c.name), 0u)
            << c.alignment << " " << c.size;
    }
    EXPECT_EQ(plain().GetFreeBytes(), dataSize);
    EXPECT_NE(plain().AllocAlignedNamed(kFixedLow, 0, 16, nullptr), 0u);  // no alignment asked

    const uintptr_t a = plain().AllocNamed(kFixedLow, 300, "tagged");
    for (size_t size : {dataSize + 1, SIZE_MAX})
        EXPECT_EQ(plain().Realloc(a, 0, size), 0u);
    // The refused growth leaves the block with its two blocks and its tag of 15 bytes.
    EXPECT_EQ(plain().GetBlockSize(a), 512u - 15);

    const uintptr_t h = handles().AllocNamed(kAmasHandle, 300, "libSngm");
    EXPECT_EQ(handles().ReallocTagged(h, SIZE_MAX), 0u);
    // The tag of "libSngm" takes 16 bytes, and SIZE_MAX - 8 + 16 would wrap around to 7, a size
    // that looks harmless.
    EXPECT_EQ(handles().ReallocTagged(h, SIZE_MAX - 8), 0u);
    EXPECT_EQ(handles().Unlock(h), 0u);  // the tag read left no lock behind
}

TEST_F(LibAmasTest, TaggedReallocationKeepsTheTag) {
    CLibAmas& heap = handles();
    const uintptr_t h = heap.AllocNamed(kAmasHandle, 100, "libSngm");
    // Takes the block behind h, so that growing h means a move.
    heap.AllocNamed(kFixedLow, 1, nullptr);
    std::memset(heap.Lock(h), 0x66, 100);
    heap.Unlock(h);
    const uintptr_t grown = heap.ReallocTagged(h, 1000);
    ASSERT_NE(grown, 0u);
    // 1000 bytes and the tag's 16 fit into four blocks of 256, which leaves 1008 for the caller.
    EXPECT_EQ(handles().GetBlockSize(grown), 1024u - 16);
    const char* name = nullptr;
    EXPECT_EQ(heap.ReadNameTag(grown, &name, nullptr), grown);
    EXPECT_STREQ(name, "libSngm");
    EXPECT_EQ(heap.Unlock(grown), 0u);
    EXPECT_EQ(static_cast<uint8_t*>(heap.Lock(grown))[99], 0x66);
    heap.Unlock(grown);
    // An untagged block is not resized.
    const uintptr_t bare = heap.AllocNamed(kAmasHandle | kAmasZero, 100, nullptr);
    EXPECT_EQ(heap.ReallocTagged(bare, 1000), 0u);
    EXPECT_EQ(heap.GetBlockSize(bare), 256u);
}

TEST(LibAmasThreads, ThreadsAllocatingTogetherKeepTheMapConsistent) {
    TestHeap t(kAmasKindHandles, 512 * 1024, 64);
    CLibAmas& heap = t.heap;
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back([&heap, n] {
            // Seeded with the thread's number, so each thread draws the same choices in each run,
            // though their interleaving differs.
            std::mt19937 random(n);
            std::vector<uintptr_t> mine;
            for (int i = 0; i < 2000; ++i) {
                // Holds at most 20 blocks per thread, which keeps allocating and freeing mixed
                // throughout.
                if (mine.size() < 20 && random() % 3 != 0) {
                    const uint32_t flags = random() % 2 ? kAmasHandle : kAmasFixed | kAmasHigh;
                    if (uintptr_t v = heap.AllocNamed(flags, 1 + random() % 500, "t")) {
                        // The first byte carries the thread's number. If another thread were given
                        // the same block, the check before freeing could find a different number.
                        std::memset(heap.Lock(v), n, 1);
                        heap.Unlock(v);
                        mine.push_back(v);
                    }
                } else if (!mine.empty()) {
                    const size_t k = random() % mine.size();
                    // Aborts the process, because an ASSERT inside this lambda would return from
                    // the lambda alone.
                    if (*static_cast<uint8_t*>(heap.Lock(mine[k])) != n) std::abort();
                    heap.Unlock(mine[k]);
                    if (heap.Free(mine[k]) != 0) std::abort();
                    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(k));
                }
            }
            // Gives back what is left, so that the free bytes must equal the whole data area at
            // the end.
            for (uintptr_t v : mine)
                heap.Free(v);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(AmasInspector::Check(heap));
    EXPECT_EQ(heap.GetFreeBytes(), t.created);
}

// A model of every live block, checked against the heap after each step.
TEST(LibAmasRandom, LongSequenceKeepsTheMapConsistent) {
    for (uint32_t kind : {kAmasKindPlain, kAmasKindHandles}) {
        SCOPED_TRACE(kind);
        TestHeap t(kind, 96 * 1024, 64);
        CLibAmas& heap = t.heap;
        // What the test expects of a live block. locks counts just the locks that the lock step
        // leaves in place, as verify and fill release their own.
        struct Block {
            size_t size;
            uint8_t fill;
            bool handle;
            uint32_t locks;
        };
        std::map<uintptr_t, Block> live;
        std::vector<uintptr_t> dead;
        // A fixed seed per kind, so a failing step number can be reached again.
        std::mt19937 random(20261218 + kind);
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        auto bytesOf = [&](uintptr_t value) { return static_cast<uint8_t*>(heap.Lock(value)); };
        // Undoes the Lock in bytesOf. Fixed blocks are skipped, since their lock count is not the
        // test's to change.
        auto release = [&](uintptr_t value, const Block& b) {
            if (b.handle) heap.Unlock(value);
        };
        auto verify = [&](uintptr_t value, const Block& b, size_t bytes) {
            const uint8_t* data = bytesOf(value);
            ASSERT_NE(data, nullptr);
            for (size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(data[i], b.fill) << i;
            release(value, b);
        };
        // Writes a new random byte over the requested size, so a later overlap with another block
        // is likely to be seen by verify.
        auto fill = [&](uintptr_t value, Block& b) {
            b.fill = static_cast<uint8_t>(random());
            std::memset(bytesOf(value), b.fill, b.size);
            release(value, b);
        };
        // Needs a live block, because pick(0) would divide by zero. The main loop sees to that by
        // allocating whenever live is empty.
        auto anyLive = [&] {
            auto it = live.begin();
            std::advance(it, pick(live.size()));
            return it;
        };
        static const uint32_t kFlags[] = {2, 10, 18, 26, 1, 9, 0, 17};
        for (int step = 0; step < 6000; ++step) {
            // Of ten draws, 0 to 3 allocate, 4 and 5 free, 6 frees a stale value, 7 reallocates,
            // and 8 and 9 lock or unlock.
            const size_t op = pick(10);
            if (op < 4 || live.empty()) {
                const uint32_t flags = kFlags[pick(8)];
                const size_t alignment = size_t{1} << pick(10);
                // One request in four may reach 3000 bytes, the others at most 300, so both single
                // blocks and long runs occur.
                const size_t size = 1 + pick(pick(4) == 0 ? 3000 : 300);
                const char* name = pick(3) == 0 ? "randomName" : nullptr;
                const uintptr_t value = heap.AllocAlignedNamed(flags, alignment, size, name);
                if (value) {
                    // A value that is still live must not be handed out a second time.
                    ASSERT_EQ(live.count(value), 0u);
                    Block b{size, 0, kind == kAmasKindHandles && (flags & kAmasHandle), 0};
                    if (!b.handle) {
                        ASSERT_EQ(reinterpret_cast<uintptr_t>(heap.Lock(value)) % alignment, 0u);
                    }
                    ASSERT_GE(heap.CLibAmas::GetBlockSize(value), size);
                    fill(value, b);
                    live[value] = b;
                }
            } else if (op < 6) {
                auto it = anyLive();
                verify(it->first, it->second, it->second.size);
                ASSERT_EQ(heap.Free(it->first), 0u);
                dead.push_back(it->first);
                live.erase(it);
            } else if (op == 6) {
                if (!dead.empty()) {
                    const uintptr_t stale = dead[pick(dead.size())];
                    // Values that name a live run again are not stale; the rest must
                    // leave the map alone.
                    if (heap.CLibAmas::GetBlockSize(stale) == 0) {
                        ASSERT_EQ(heap.Free(stale), stale);
                    }
                }
            } else if (op == 7) {
                auto it = anyLive();
                // A copy, because the map entry is erased below while the block's data is still
                // needed.
                Block b = it->second;
                const uint32_t flags = kFlags[pick(8)] & (kAmasHandle | kAmasFixed | kAmasZero);
                const size_t newSize = pick(5) == 0 ? 0 : 1 + pick(2000);
                const uintptr_t value = heap.Realloc(it->first, flags, newSize);
                if (!value) {
                    // A refused reallocation must leave the old block and its bytes as they were.
                    verify(it->first, b, b.size);
                } else {
                    // The bytes that must survive: from 300 to 120 that is 120, from 300 to 1000
                    // it is 300, and a new size of 0 keeps the old length.
                    const size_t kept = newSize == 0 ? b.size : std::min(b.size, newSize);
                    if (newSize) b.size = newSize;
                    // The handle flag wins over the fixed one, and with neither the block keeps
                    // its kind. In the heap without handles a request for a handle gives a fixed
                    // block.
                    if (flags & kAmasHandle)
                        b.handle = kind == kAmasKindHandles;
                    else if (flags & kAmasFixed)
                        b.handle = false;
                    // After a successful reallocation the block counts as unlocked, whatever locks
                    // it held before.
                    b.locks = 0;
                    verify(value, b, kept);
                    // The old entry goes first: growth in place returns the same value, which the
                    // next line would otherwise take for a duplicate.
                    live.erase(it);
                    ASSERT_EQ(live.count(value), 0u);
                    fill(value, b);
                    live[value] = b;
                }
            } else {
                auto it = anyLive();
                Block& b = it->second;
                // Draw 8 locks and draw 9 unlocks, but a handle without locks is locked in either
                // case, so the expected count cannot fall below 0. Fixed blocks are left alone.
                if (b.handle && (op == 8 || b.locks == 0)) {
                    ASSERT_NE(heap.Lock(it->first), nullptr);
                    ++b.locks;
                } else if (b.handle) {
                    ASSERT_EQ(heap.Unlock(it->first), --b.locks);
                }
            }
            // Checking after each step ties damage to the operation that caused it.
            ASSERT_TRUE(AmasInspector::Check(heap)) << "step " << step;
        }
        for (auto& [value, b] : live) {
            verify(value, b, b.size);
            ASSERT_EQ(heap.Free(value), 0u);
        }
        EXPECT_EQ(heap.GetFreeBytes(), t.created);
        // With every block freed, the neighbours must have merged back into a single run.
        EXPECT_EQ(AmasInspector::Runs(heap).size(), 1u);
    }
}

}  // namespace

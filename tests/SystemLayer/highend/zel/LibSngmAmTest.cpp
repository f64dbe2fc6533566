/*
 * Exercises a registry that hands out heap blocks under a name and an id and keeps its entries in
 * a table taken from the same heap. The tests set a registry up over a heap, register blocks, then
 * compare lookups and counts with what the heap itself reports. Initialize has to come before
 * Register, which gives 0 while there is no table. The registries are locals of the test bodies,
 * so they are gone by the time TearDown checks the heap.
 */
#include "SystemLayer/highend/zel/LibSngmAm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HeapChecker.h"
#include "support/TestHeap.h"

namespace {

// Used wherever a test does not care about handles; the last test passes kAmasHandle instead.
constexpr uint32_t kNamedFlags = kAmasFixed | kAmasZero | kAmasHigh;

class LibSngmAmTest : public ::testing::Test {
protected:
    // The 2048-byte block size decides the capacities expected on this heap, since a table takes
    // whole blocks.
    LibSngmAmTest() : heap_(kAmasKindHandles, 4u << 20, 2048, "memResource") {}
    void TearDown() override { EXPECT_TRUE(AmasInspector::Check(heap())); }
    CLibAmasNamed& heap() { return heap_.heap; }

    TestHeap heap_;
};

TEST_F(LibSngmAmTest, TableCapacityIsWhatItsBlocksHoldWithoutTheTag) {
    CLibSngmAm registry;
    // 1000 entries of 8 bytes plus the 16-byte tag need 8016 bytes, which round up to four blocks:
    // (8192 - 16) / 8 = 1022.
    EXPECT_EQ(registry.Initialize(&heap(), 1000), 1022u);
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_EQ(registry.Initialize(&heap(), 1000), 0u);  // it has its table already
    CLibSngmAm one;
    // Zero entries still cost one block, so the capacity is 254 and not 0.
    EXPECT_EQ(one.Initialize(&heap(), 0), (2048u - 16) / 8);
    CLibSngmAm none;
    EXPECT_EQ(none.Initialize(nullptr, 10), 0u);
    EXPECT_EQ(none.Register("a", 1, kNamedFlags, 10), 0u);
    EXPECT_EQ(none.FindByNameAndId("a", 1), 0u);
    // A heap object that was never created is refused just like a null one.
    CLibAmas uncreated;
    EXPECT_EQ(none.Initialize(&uncreated, 10), 0u);
}

TEST_F(LibSngmAmTest, GrowsPastItsFirstCapacityAndKeepsEveryEntry) {
    CLibSngmAm registry;
    ASSERT_EQ(registry.Initialize(&heap(), 1000), 1022u);
    std::vector<uintptr_t> blocks;
    // One entry more than the 1022 that fit, so the last call has to enlarge the table. Taking i
    // modulo 7 makes ids repeat while the names stay distinct.
    for (uint32_t i = 0; i < 1023; ++i) {
        const std::string name = "entry" + std::to_string(i);
        blocks.push_back(registry.Register(name.c_str(), i % 7, kNamedFlags, 16));
        ASSERT_NE(blocks.back(), 0u) << i;
    }
    EXPECT_EQ(registry.GetCount(), 1023u);
    EXPECT_EQ(registry.GetCapacity(), (5u * 2048 - 16) / 8);  // 1022 × 8 + 8 + 16 bytes
    for (uint32_t i = 0; i < 1023; ++i) {
        const std::string name = "entry" + std::to_string(i);
        ASSERT_EQ(registry.FindByNameAndId(name.c_str(), i % 7), blocks[i]) << i;
    }
}

TEST_F(LibSngmAmTest, GrowsOnAHeapWithoutHandlesToo) {
    TestHeap plain(kAmasKindPlain, 1u << 20, 256, "memInterface");
    {
        // This scope ends the registry before the free bytes are compared, so its cleanup is part
        // of what is measured.
        CLibSngmAm registry;
        // One 256-byte block holds (256 - 16) / 8 = 30 entries, too few for the 100 registered
        // below.
        ASSERT_EQ(registry.Initialize(&plain.heap, 1), 30u);
        std::vector<uintptr_t> blocks;
        for (uint32_t i = 0; i < 100; ++i) {
            blocks.push_back(registry.Register("n", i, kNamedFlags, 1));
            ASSERT_NE(blocks.back(), 0u);
        }
        // Every entry is still found after the table grew past its first 30.
        for (uint32_t i = 0; i < 100; ++i)
            EXPECT_EQ(registry.FindByNameAndId("n", i), blocks[i]) << i;
        EXPECT_TRUE(AmasInspector::Check(plain.heap));
    }
    // The registry's end frees every block and the table.
    EXPECT_EQ(plain.heap.GetFreeBytes(), plain.created);
}

TEST_F(LibSngmAmTest, ARepeatedNameFindsTheFirstAndRemovalMovesTheLastIntoTheHole) {
    CLibSngmAm registry;
    registry.Initialize(&heap(), 16);
    std::vector<uintptr_t> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(registry.Register("STCM2SCRIPT_GROUP3", 3, kNamedFlags, 100));
    EXPECT_EQ(registry.FindByNameAndId("STCM2SCRIPT_GROUP3", 3), blocks[0]);
    // The table holds blocks 0, 1, 2, 3; removing the first puts block 3 in its place and leaves
    // 3, 1, 2. Registration order is therefore not kept after a removal, and the same name now
    // leads to block 3.
    registry.FreeByHandle(blocks[0]);
    EXPECT_EQ(registry.GetCount(), 3u);
    EXPECT_EQ(heap().GetBlockSize(blocks[0]), 0u);
    EXPECT_EQ(registry.FindByNameAndId("STCM2SCRIPT_GROUP3", 3), blocks[3]);
    registry.FreeByHandle(blocks[0]);  // no longer registered: nothing happens
    registry.FreeByHandle(12345);
    EXPECT_EQ(registry.GetCount(), 3u);
}

TEST_F(LibSngmAmTest, NamesMatchWholeAndWithTheirId) {
    CLibSngmAm registry;
    registry.Initialize(&heap(), 16);
    const uintptr_t block = registry.Register("mmMemAcbPlayWork_voice", 1, kNamedFlags, 16);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(registry.FindByNameAndId("mmMemAcbPlayWork_voice", 1), block);
    // Near misses: one letter short, a shorter prefix, one letter too many, a last letter in the
    // other case, and an empty name.
    for (const char* other : {"mmMemAcbPlayWork_voic", "mmMemAcbPlayWork",
                              "mmMemAcbPlayWork_voices", "mmMemAcbPlayWork_voicE", ""})
        EXPECT_EQ(registry.FindByNameAndId(other, 1), 0u) << other;
    EXPECT_EQ(registry.FindByNameAndId("mmMemAcbPlayWork_voice", 2), 0u);
    EXPECT_EQ(registry.FindByNameAndId(nullptr, 1), 0u);
}

TEST_F(LibSngmAmTest, FreeByIdFreesExactlyThatId) {
    CLibSngmAm registry;
    registry.Initialize(&heap(), 16);
    // Id 1 comes first, in the middle and last. Removing entry 0 moves entry 4, also id 1, into
    // the hole, so a forward pass that stepped on without looking at that slot again would leave
    // it behind. Only b1 and b3 may remain.
    const uint32_t ids[] = {1, 2, 1, 3, 1};
    std::vector<uintptr_t> blocks;
    for (uint32_t id : ids)
        blocks.push_back(
            registry.Register(("b" + std::to_string(blocks.size())).c_str(), id, kNamedFlags, 64));
    registry.FreeById(1);
    EXPECT_EQ(registry.GetCount(), 2u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string name = "b" + std::to_string(i);
        const bool kept = ids[i] != 1;
        EXPECT_EQ(registry.FindByNameAndId(name.c_str(), ids[i]), kept ? blocks[i] : 0u) << i;
        EXPECT_EQ(heap().GetBlockSize(blocks[i]) != 0, kept) << i;
    }
}

TEST_F(LibSngmAmTest, AFailedAllocationRegistersNothing) {
    CLibSngmAm registry;
    registry.Initialize(&heap(), 16);
    // 64 MiB cannot fit in the 4 MiB heap, and SIZE_MAX would wrap to a small number if anything
    // were added to it unchecked.
    EXPECT_EQ(registry.Register("huge", 1, kNamedFlags, 64u << 20), 0u);
    EXPECT_EQ(registry.Register("huge", 1, kNamedFlags, SIZE_MAX), 0u);
    EXPECT_EQ(registry.GetCount(), 0u);
    // Handle blocks register too; a block freed behind the registry's back is skipped.
    const uintptr_t h = registry.Register("handle", 5, kAmasHandle, 10);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(registry.FindByNameAndId("handle", 5), h);
    EXPECT_EQ(heap().Unlock(h), 0u);  // the search left it unlocked
    heap().Free(h);
    EXPECT_EQ(registry.FindByNameAndId("handle", 5), 0u);
}

}  // namespace

// The fixed thresholds of the C library: a large block freed from its own mapping does
// not send the blocks after it into the heap, and a freed heap top of a frame's small
// blocks is kept.
#include "platform/base/LargeBlocks.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;  // the sanitizer's allocator ignores the setting
#else
constexpr bool kOwnAllocator = false;
#endif

// Whether a block of bytes, written and held, lives in a mapping of its own.
bool MappedOnItsOwn(size_t bytes) {
    const size_t before = mallinfo2().hblks;
    void* block = std::malloc(bytes);
    if (block == nullptr) return false;
    std::memset(block, 1, bytes);
    const bool mapped = mallinfo2().hblks == before + 1;
    std::free(block);
    return mapped;
}

TEST(LargeBlocksTest, ABlockFreedFromItsMappingKeepsTheNextLargeBlocksMapped) {
    if (kOwnAllocator) GTEST_SKIP() << "the C library's allocator is not the one in use";
    ASSERT_TRUE(FixLargeBlockThreshold());
    // Without the fixed threshold, freeing this 8 MB block would raise it to 8 MB.
    void* big = std::malloc(8 << 20);
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, 8 << 20);
    std::free(big);
    EXPECT_TRUE(MappedOnItsOwn(kLargeBlockBytes));
    EXPECT_TRUE(MappedOnItsOwn(4 << 20));
    EXPECT_FALSE(MappedOnItsOwn(kLargeBlockBytes / 4));  // small blocks stay in the heap
}

// A frame's worth of small blocks freed at the heap's top stays with the library, so
// the next frame's blocks are not grown into fresh pages again.
TEST(LargeBlocksTest, TheHeapKeepsAFreedTopOfAFramesSmallBlocks) {
    if (kOwnAllocator) GTEST_SKIP() << "the C library's allocator is not the one in use";
    ASSERT_TRUE(FixLargeBlockThreshold());
    constexpr size_t kBlock = kLargeBlockBytes / 2;
    std::vector<void*> blocks;
    for (size_t bytes = 0; bytes < kKeptHeapTopBytes / 2; bytes += kBlock) {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, kBlock);
    }
    void* const end = sbrk(0);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    EXPECT_EQ(sbrk(0), end);
}

}  // namespace

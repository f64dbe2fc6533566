/*
 * Exercises the process's three heaps and the allocation hooks that sit above them, against real
 * memory. The heaps can be built a single time per process, so tests that need them go through
 * InitializeOnce and share gMemoryAreas, and they free what they take because the heaps outlive
 * them. Block contents, name tags and owning heap are checked directly, while mincore shows which
 * pages are resident. The hook tests swap global function sets, so their fixture copies the sets
 * beforehand and restores them afterwards.
 */
#include "SystemLayer/highend/zel/MemoryAreas.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/AllocHooks.h"
#include "support/ChildProcess.h"
#include "support/HeapChecker.h"

namespace {

// The areas are built once per process, as start-up does.
int32_t InitializeOnce() {
    // The static runs Initialize on the first call and keeps its result for later ones. A direct
    // second call returns -1, so without this a test would pass or fail by its place in the run.
    static const int32_t result = MemoryAreas::Initialize();
    return result;
}

// BlockOf answers UINT32_MAX when it finds no block of this heap for the address, so the same
// pointer can be tried against several heaps.
bool Owns(const CLibAmas& heap, const void* address) {
    return AmasInspector::BlockOf(heap, reinterpret_cast<uintptr_t>(address)) != UINT32_MAX;
}

// A failed read gives an empty string, so the comparison with the expected name fails cleanly
// instead of building a std::string from a null pointer.
std::string TagOf(CLibAmas& heap, const void* address) {
    const char* name = nullptr;
    if (!heap.ReadNameTag(reinterpret_cast<uintptr_t>(address), &name, nullptr)) return "";
    return name;
}

TEST(MemoryAreas, BuildsTheThreeHeapsOnce) {
    ASSERT_EQ(InitializeOnce(), 0);
    MemoryAreas& areas = gMemoryAreas;
    EXPECT_EQ(areas.interfaceHeap.GetBlockCount(), 261123u);
    EXPECT_EQ(areas.interfaceHeap.GetUnitSize(), 256u);
    EXPECT_FALSE(areas.interfaceHeap.HasHandles());
    EXPECT_EQ(areas.resourceHeap.GetBlockCount(), 101902u);
    EXPECT_EQ(areas.resourceHeap.GetUnitSize(), 2048u);
    EXPECT_TRUE(areas.resourceHeap.HasHandles());
    EXPECT_TRUE(areas.resource2Heap.HasHandles());
    EXPECT_STREQ(areas.interfaceHeap.GetName(), "memInterface");
    EXPECT_STREQ(areas.resource2Heap.GetName(), "memResource");
    EXPECT_EQ(areas.interfaceRegistry.GetCapacity(), 1022u);
    EXPECT_EQ(areas.resourceRegistry.GetCapacity(), 1022u);
    EXPECT_EQ(areas.resource2Registry.GetCapacity(), 1022u);
    EXPECT_TRUE(AmasInspector::Check(areas.interfaceHeap));
    EXPECT_TRUE(AmasInspector::Check(areas.resourceHeap));
    EXPECT_TRUE(AmasInspector::Check(areas.resource2Heap));
    EXPECT_EQ(MemoryAreas::InterfaceHeap(), &areas.interfaceHeap);
    EXPECT_EQ(MemoryAreas::ResourceHeap(), &areas.resourceHeap);
    EXPECT_EQ(MemoryAreas::Resource2Heap(), &areas.resource2Heap);
    EXPECT_EQ(MemoryAreas::Initialize(), -1);  // the heaps exist already
}

TEST(MemoryAreas, AllocationsAreZeroedNamedBlocksAtTheirEnd) {
    ASSERT_EQ(InitializeOnce(), 0);
    MemoryAreas& areas = gMemoryAreas;
    auto* low = static_cast<uint8_t*>(MemoryAreas::AllocInterfaceLow(300, "memGameCore"));
    ASSERT_NE(low, nullptr);
    // The block is dirtied and freed first, so that a second allocation landing on the same units
    // finds 0xFF there. Fresh pages from the system are zero anyway and would hide a missing
    // clear.
    std::memset(low, 0xFF, 300);
    ASSERT_EQ(MemoryAreas::FreeInterface(low), 0u);
    low = static_cast<uint8_t*>(MemoryAreas::AllocInterfaceLow(300, "memGameCore"));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(low[i], 0) << i;
    EXPECT_EQ(TagOf(areas.interfaceHeap, low), "memGameCore");
    // The usable size is whole units less 20 bytes. 300 + 20 = 320 does not fit one 256-byte unit,
    // so the block takes two and reports 512 - 20 = 492.
    EXPECT_EQ(areas.interfaceHeap.GetBlockSize(reinterpret_cast<uintptr_t>(low)), 512u - 20);

    void* high = MemoryAreas::AllocInterfaceHigh(10, "UiExtraTop");
    // Low and high requests are served from opposite ends of the heap, so the high block has the
    // greater address.
    EXPECT_GT(high, static_cast<void*>(low));
    void* aligned = MemoryAreas::AllocInterfaceAligned(4096, 10, "a");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);

    void* resource = MemoryAreas::AllocResourceLow(5000, "wndSystemWork");
    void* resourceHigh = MemoryAreas::AllocResourceHigh(10, "r");
    // 65536 is 32 of this heap's 2048-byte units, so unit granularity alone does not give the
    // alignment.
    void* resourceAligned = MemoryAreas::AllocResourceAligned(65536, 10, "r");
    void* second = MemoryAreas::AllocResource2High(10, "r2");
    void* secondAligned = MemoryAreas::AllocResource2Aligned(64, 10, "r2");
    for (void* p : {resource, resourceHigh, resourceAligned})
        EXPECT_TRUE(Owns(areas.resourceHeap, p));
    for (void* p : {second, secondAligned})
        EXPECT_TRUE(Owns(areas.resource2Heap, p));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(resourceAligned) % 65536, 0u);

    // Each free takes only its own heap's blocks.
    EXPECT_EQ(MemoryAreas::FreeResource(second), reinterpret_cast<uintptr_t>(second));
    EXPECT_EQ(MemoryAreas::FreeResource2(resource), reinterpret_cast<uintptr_t>(resource));
    EXPECT_EQ(MemoryAreas::FreeInterface(resource), reinterpret_cast<uintptr_t>(resource));
    for (void* p : {resource, resourceHigh, resourceAligned})
        EXPECT_EQ(MemoryAreas::FreeResource(p), 0u);
    for (void* p : {second, secondAligned})
        EXPECT_EQ(MemoryAreas::FreeResource2(p), 0u);
    for (void* p : {static_cast<void*>(low), high, aligned})
        EXPECT_EQ(MemoryAreas::FreeInterface(p), 0u);
    EXPECT_TRUE(AmasInspector::Check(areas.interfaceHeap));
    EXPECT_TRUE(AmasInspector::Check(areas.resourceHeap));
}

// The heaps' pages cost memory only once written: a large zeroed block that nothing
// has written yet is zero without its pages being resident (the name tag at its end
// takes one). The tests before it write pages of the heaps, which are made once per
// process, so it runs in a new process of its own.
TEST(MemoryAreas, AFreshZeroedBlockLeavesItsPagesUnfaulted) {
    // The parent process stops inside this branch: it reruns this one test in a child and judges
    // the child's exit code and output. In the child InFreshRun is true and the measurement below
    // runs.
    if (!testchild::InFreshRun()) {
        const testchild::Result fresh = testchild::RunAloneInFreshProcess(
            "MemoryAreas.AFreshZeroedBlockLeavesItsPagesUnfaulted");
        EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
        // Exit code 0 alone is not enough, because a gtest run whose filter matches nothing can
        // also end with 0. The summary line proves that one test ran.
        EXPECT_NE(fresh.output.find("[  PASSED  ] 1 test."), std::string::npos) << fresh.output;
        return;
    }
    ASSERT_EQ(InitializeOnce(), 0);
    constexpr size_t kBytes = 4u << 20;
    auto* block = static_cast<uint8_t*>(MemoryAreas::AllocResourceHigh(kBytes, "untouched"));
    ASSERT_NE(block, nullptr);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // mincore demands a page-aligned start, so the address is rounded down and the count up. With
    // 4096-byte pages and a block 100 bytes into a page, (100 + 4194304 + 4095) / 4096 gives 1025
    // pages.
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) / page * page;
    const size_t pages = (reinterpret_cast<uintptr_t>(block) + kBytes - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), pages * page, resident.data()), 0);
    size_t count = 0;
    // The lowest bit of a mincore byte says whether the page is resident; the other bits carry no
    // promised meaning and are masked off.
    for (unsigned char r : resident) count += r & 1;
    // Clearing the block by writing would make about a thousand pages resident. The small
    // allowance covers the tag's page and neighbours touched by bookkeeping.
    EXPECT_LT(count, 4u) << "of " << pages << " pages";
    // The contents are read after the count, because a read faults the page in and would spoil the
    // measurement.
    for (size_t i = 0; i < kBytes; i += 4096)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(MemoryAreas::FreeResource(block), 0u);
}

// Needs a page-aligned start and a whole number of pages: mincore writes one byte for every page
// begun, while the vector's size is rounded down. A failed call gives SIZE_MAX, which none of the
// equality or upper-bound checks accepts.
size_t ResidentPages(const uint8_t* start, size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(bytes / page);
    if (mincore(const_cast<uint8_t*>(start), bytes, resident.data()) != 0) return SIZE_MAX;
    size_t count = 0;
    for (unsigned char r : resident) count += r & 1;
    return count;
}

// A page-aligned resource block of the given size, written whole (so resident).
uint8_t* WrittenBlock(size_t bytes, const char* name) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* block = static_cast<uint8_t*>(MemoryAreas::AllocResourceAligned(page, bytes, name));
    // The filler is not zero, so a cleared byte can be told from an untouched one. A null block is
    // passed on for the caller to assert.
    if (block != nullptr) std::memset(block, 0xA5, bytes);
    return block;
}

// Zero clears exactly its range: inside a heap the written whole pages go back to the
// system (and read as zeros), the partial pages at its ends are written, and the
// bytes beside the range keep their values; outside the heaps it writes zeros.
TEST(MemoryAreas, ZeroGivesAWrittenRangesWholePagesBack) {
    ASSERT_EQ(InitializeOnce(), 0);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kBytes = 1u << 20;
    uint8_t* block = WrittenBlock(kBytes, "zeroed");
    ASSERT_NE(block, nullptr);
    // The starting point: with 4096-byte pages all 256 are resident, so a lower count later is due
    // to Zero.
    ASSERT_EQ(ResidentPages(block, kBytes), kBytes / page);

    const size_t from = 100, to = kBytes - 300;  // neither end on a page boundary
    MemoryAreas::Zero(block + from, to - from);
    // With 4096-byte pages the range runs from byte 100 of page 0 to byte 3796 of page 255, so
    // pages 1 to 254 are whole and can go. Counting has to come before the loop below, whose reads
    // bring pages back in.
    EXPECT_EQ(ResidentPages(block, kBytes), 2u);  // the two partly cleared end pages
    for (size_t i = 0; i < kBytes; ++i)
        ASSERT_EQ(block[i], i >= from && i < to ? 0 : 0xA5) << i;
    block[page * 3] = 7;  // a given-back page takes writes again
    EXPECT_EQ(block[page * 3], 7);
    EXPECT_EQ(MemoryAreas::FreeResource(block), 0u);

    // Three pages less two bytes contain at least one whole page wherever the vector lies, so this
    // range would qualify for giving back if it were taken for heap memory. The first and last
    // bytes stand guard on both sides.
    std::vector<uint8_t> outside(3 * page, 0x5A);
    MemoryAreas::Zero(outside.data() + 1, outside.size() - 2);
    EXPECT_EQ(outside.front(), 0x5A);
    EXPECT_EQ(outside.back(), 0x5A);
    for (size_t i = 1; i + 1 < outside.size(); ++i)
        ASSERT_EQ(outside[i], 0) << i;
    MemoryAreas::Zero(nullptr, 10);  // nothing to clear
}

// A large freed block gives its written pages back, so that a screen's passing loads
// (texture file images) stay resident no longer than they are held; a small one
// keeps them. A zeroed allocation over the given-back pages still reads as zeros.
TEST(MemoryAreas, AFreedLargeBlockGivesItsPagesBack) {
    ASSERT_EQ(InitializeOnce(), 0);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kBytes = 1u << 20;
    uint8_t* block = WrittenBlock(kBytes, "image");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(MemoryAreas::FreeResource(block), 0u);
    // The heap's address range stays mapped after the free, so the freed block can still be asked
    // about. mincore does not touch the pages it reports on.
    EXPECT_LE(ResidentPages(block, kBytes), 1u);  // the page of the name tag may stay

    auto* again = static_cast<uint8_t*>(MemoryAreas::AllocResourceAligned(page, kBytes, "image"));
    // The second block must lie on the first one's address, or the zero check would look at pages
    // that were never written and given back.
    ASSERT_EQ(again, block);
    for (size_t i = 0; i < kBytes; i += 512)
        ASSERT_EQ(again[i], 0) << i;
    ASSERT_EQ(MemoryAreas::FreeResource(again), 0u);

    uint8_t* small = WrittenBlock(4 * page, "small");
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(MemoryAreas::FreeResource(small), 0u);
    // Four pages are under the size from which a free returns memory to the system, so all of them
    // stay resident. Together the two cases place that limit above 4 pages and at most at 1 MiB.
    EXPECT_EQ(ResidentPages(small, 4 * page), 4u);
}

// Saves the three hook sets and puts them back after the test.
class AllocHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_[0] = gDefaultAllocHooks;
        saved_[1] = gSecondAllocHooks;
        saved_[2] = gSmallStorageAllocHooks;
    }
    // gtest calls TearDown even when a failed assertion ends the test body early, so engine hooks
    // never stay installed for the tests that follow.
    void TearDown() override {
        gDefaultAllocHooks = saved_[0];
        gSecondAllocHooks = saved_[1];
        gSmallStorageAllocHooks = saved_[2];
    }
    AllocHookSet saved_[3];
};

TEST_F(AllocHooksTest, StartWithTheRuntimeHeapAllocator) {
    for (const AllocHookSet* set :
         {&gDefaultAllocHooks, &gSecondAllocHooks, &gSmallStorageAllocHooks}) {
        EXPECT_EQ(set->allocate, &DefaultAlloc);
        EXPECT_EQ(set->aligned, &DefaultAlignedAlloc);
        EXPECT_EQ(set->free, &DefaultFree);
    }
}

TEST_F(AllocHooksTest, DefaultAlignedAllocatorKeepsItsRawBlockBeforeTheAddress) {
    // Alignments that are not powers of two, such as 3 and 48, are refused with null.
    EXPECT_EQ(DefaultAlignedAlloc(10, 3, nullptr), nullptr);
    EXPECT_EQ(DefaultAlignedAlloc(10, 48, nullptr), nullptr);
    // The raw block needs 16 + 8 bytes more than the request. SIZE_MAX - 20 + 24 would wrap round
    // to 3, so the request has to be refused before a tiny block is handed out for it.
    EXPECT_EQ(DefaultAlignedAlloc(SIZE_MAX - 20, 8, nullptr), nullptr);
    // Alignments 0 and 4 are raised to 8; larger ones are used as given.
    for (size_t alignment : {size_t{0}, size_t{4}, size_t{8}, size_t{64}, size_t{4096}}) {
        auto* p = static_cast<uint8_t*>(DefaultAlignedAlloc(100, alignment, "x"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % std::max<size_t>(alignment, 8), 0u) << alignment;
        uintptr_t words[2];
        // Two words lie directly before the returned address: where the raw block starts and how
        // long it is. For alignment 64 the length is 100 + 16 + 64 = 180. The address is at least
        // 16 past the raw start, or the words themselves would fall outside the block.
        std::memcpy(words, p - 16, sizeof words);
        EXPECT_GE(reinterpret_cast<uintptr_t>(p), words[0] + 16);
        EXPECT_EQ(words[1], 100 + 16 + std::max<size_t>(alignment, 8));
        std::memset(p, 1, 100);
        DefaultFree(p);
    }
    void* p = DefaultAlloc(24, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    // One DefaultFree serves plain and aligned blocks alike, and null is accepted as nothing to
    // free.
    DefaultFree(p);
    DefaultFree(nullptr);
    // The default hooks are in place here, yet the result still lies on a 64-byte boundary with
    // both middle arguments zero.
    void* lib = LibAlloc(100, 0, 0, "Zkn2File");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lib) % 64, 0u);
    EXPECT_EQ(LibFree(lib), 1);
}

TEST_F(AllocHooksTest, ASetWithANullMemberIsRefused) {
    // The null sits in a different position for each setter, and the checks below look at that
    // very member: a refused set must not be stored even in part.
    EXPECT_FALSE(SetDefaultAllocHooks(nullptr, customMemAlign, customMamFree));
    EXPECT_FALSE(SetSecondAllocHooks(customMam2Alloc, nullptr, customMam2Free));
    EXPECT_FALSE(
        SetSmallStorageAllocHooks(customSmallStrageAlloc, customSmallStrageAlign, nullptr));
    EXPECT_EQ(gDefaultAllocHooks.allocate, &DefaultAlloc);
    EXPECT_EQ(gSecondAllocHooks.aligned, &DefaultAlignedAlloc);
    EXPECT_EQ(gSmallStorageAllocHooks.free, &DefaultFree);
}

TEST_F(AllocHooksTest, EngineHooksRouteToTheirHeapsUnderTheirNames) {
    ASSERT_EQ(InitializeOnce(), 0);
    MemoryAreas& areas = gMemoryAreas;
    // The heaps have to exist before this point, since from here on the hooks allocate from them.
    ASSERT_TRUE(SetDefaultAllocHooks(customMamAlloc, customMemAlign, customMamFree));
    ASSERT_TRUE(SetSecondAllocHooks(customMam2Alloc, customMem2Align, customMam2Free));
    ASSERT_TRUE(SetSmallStorageAllocHooks(customSmallStrageAlloc, customSmallStrageAlign,
                                          customSmallStrageFree));

    struct Case {
        AllocHookSet* set;
        CLibAmas* heap;
        const char* allocName;
        const char* alignName;
    };
    // The second set tags its blocks with the same names as the first, so the tag cannot tell the
    // two apart; the owning heap does.
    const Case cases[] = {
        {&gDefaultAllocHooks, &areas.resourceHeap, "customMamAlloc", "customMemAlign"},
        {&gSecondAllocHooks, &areas.resource2Heap, "customMamAlloc", "customMemAlign"},
        {&gSmallStorageAllocHooks, &areas.interfaceHeap, "customSmallStrageAlloc",
         "customSmallStrageAlign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allocName);
        // Taken before the allocations and compared after the frees, so any unit lost to a tag, to
        // alignment or to the null free would show.
        const size_t free = c.heap->GetFreeBytes();
        // With a null name the hook falls back on its own name for the tag; a given name, as in
        // the third call, replaces it.
        void* plain = c.set->allocate(100, nullptr);
        void* aligned = c.set->aligned(100, 16, nullptr);
        void* named = c.set->aligned(100, 16, "FrameworkInstance");
        ASSERT_TRUE(Owns(*c.heap, plain));
        ASSERT_TRUE(Owns(*c.heap, aligned));
        EXPECT_EQ(TagOf(*c.heap, plain), c.allocName);
        EXPECT_EQ(TagOf(*c.heap, aligned), c.alignName);
        EXPECT_EQ(TagOf(*c.heap, named), "FrameworkInstance");
        for (void* p : {plain, aligned, named})
            c.set->free(p);
        c.set->free(nullptr);
        EXPECT_EQ(c.heap->GetFreeBytes(), free);
    }

    // LibAlloc goes through the default set and LibAllocSecondary through the second, which is why
    // the blocks land in the resource and resource2 heaps.
    void* lib = LibAlloc(100, 0, 7, "Zkn2File");
    void* lib2 = LibAllocSecondary(100, 0, 7, "font");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lib) % 64, 0u);
    EXPECT_TRUE(Owns(areas.resourceHeap, lib));
    EXPECT_TRUE(Owns(areas.resource2Heap, lib2));
    EXPECT_EQ(TagOf(areas.resourceHeap, lib), "Zkn2File");
    EXPECT_EQ(LibFree(lib), 1);
    EXPECT_EQ(LibFreeSecondary(lib2), 1);
    // A freed address may still fall inside a free block that BlockOf finds, so either answer is
    // accepted: no block at all, or one whose size reads as 0.
    EXPECT_FALSE(Owns(areas.resourceHeap, lib) &&
                 areas.resourceHeap.GetBlockSize(reinterpret_cast<uintptr_t>(lib)));
}

}  // namespace

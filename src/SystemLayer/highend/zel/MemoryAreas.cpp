#include "SystemLayer/highend/zel/MemoryAreas.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VELMORA_LEAK_CHECKER 1
#endif
#endif
#ifdef VELMORA_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

MemoryAreas& gMemoryAreas = *new MemoryAreas;

namespace {

// The heaps' buffers, for Zero: [start, end) of each, set once by Initialize.
struct HeapSpan {
    uintptr_t start = 0;
    uintptr_t end = 0;
};
HeapSpan gHeapSpans[3];
size_t gHeapSpanCount = 0;

constexpr uint32_t kLow = kAmasFixed | kAmasZero;
constexpr uint32_t kHigh = kAmasFixed | kAmasZero | kAmasHigh;

// A freed run of at least this size gives its whole pages back: the texture file
// images and other large passing loads would otherwise stay resident after their
// free, wherever the next allocations land.
constexpr size_t kGiveBackBytes = 64u << 10;

// Whether [start, start + size) lies inside one heap's buffer.
bool InHeap(uintptr_t start, size_t size) {
    for (size_t i = 0; i < gHeapSpanCount; ++i)
        if (start >= gHeapSpans[i].start && size <= gHeapSpans[i].end - start) return true;
    return false;
}

// The whole pages inside [start, start + size): [*first, *end), empty when none.
void WholePages(uintptr_t start, size_t size, uintptr_t* first, uintptr_t* end) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    *first = (start + page - 1) / page * page;
    *end = std::max(*first, (start + size) / page * page);
}

// The heaps are private anonymous mappings: a page given back reads as zeros and
// costs memory again only once written.
bool GiveBack(uintptr_t first, uintptr_t end) {
    return first < end && madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) == 0;
}

void GiveBackFreedRun(void* data, size_t bytes) {
    if (bytes < kGiveBackBytes) return;
    uintptr_t first, end;
    WholePages(reinterpret_cast<uintptr_t>(data), bytes, &first, &end);
    GiveBack(first, end);
}

// Heap buffers are fresh anonymous pages: page aligned, so that every block is
// aligned to its own size, and zero until written, so that the heap need not zero
// what it hands out first. A page costs memory only once something writes it.
bool CreateHeap(CLibAmas* heap, uint32_t kind, size_t bytes, size_t blockSize, const char* name) {
    void* buffer = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (buffer == MAP_FAILED) return false;
    if (heap->Create(kind, buffer, bytes, blockSize, name) == 0) {
        munmap(buffer, bytes);
        return false;
    }
    heap->SetDataKnownZero();
    heap->SetFreedRunHook(GiveBackFreedRun);
    if (gHeapSpanCount < std::size(gHeapSpans)) {
        const auto start = reinterpret_cast<uintptr_t>(buffer);
        gHeapSpans[gHeapSpanCount++] = {start, start + bytes};
    }
#ifdef VELMORA_LEAK_CHECKER
    // Objects in the heaps hold runtime-heap memory; the leak checker, which scans
    // no mapping it did not make, must follow those pointers.
    __lsan_register_root_region(buffer, bytes);
#endif
    return true;
}

void* AsAddress(uintptr_t block) {
    return reinterpret_cast<void*>(block);
}

}  // namespace

int32_t MemoryAreas::Initialize() {
    MemoryAreas& areas = gMemoryAreas;
    if (!CreateHeap(&areas.interfaceHeap, kAmasKindPlain, kMemInterfaceBytes,
                    kMemInterfaceBlockSize, "memInterface"))
        return -1;
    if (!areas.interfaceRegistry.Initialize(&areas.interfaceHeap, kMemRegistryCapacity)) return -1;
    if (!CreateHeap(&areas.resourceHeap, kAmasKindHandles, kMemResourceBytes, kMemResourceBlockSize,
                    "memResource"))
        return -1;
    if (!areas.resourceRegistry.Initialize(&areas.resourceHeap, kMemRegistryCapacity)) return -1;
    if (!CreateHeap(&areas.resource2Heap, kAmasKindHandles, kMemResource2Bytes,
                    kMemResourceBlockSize, "memResource"))
        return -1;
    if (!areas.resource2Registry.Initialize(&areas.resource2Heap, kMemRegistryCapacity)) return -1;
    return 0;
}

CLibAmasNamed* MemoryAreas::InterfaceHeap() {
    return &gMemoryAreas.interfaceHeap;
}
CLibAmasNamed* MemoryAreas::ResourceHeap() {
    return &gMemoryAreas.resourceHeap;
}
CLibAmasNamed* MemoryAreas::Resource2Heap() {
    return &gMemoryAreas.resource2Heap;
}

void* MemoryAreas::AllocInterfaceLow(size_t size, const char* name) {
    return AsAddress(gMemoryAreas.interfaceHeap.AllocNamed(kLow, size, name));
}

void* MemoryAreas::AllocInterfaceHigh(size_t size, const char* name) {
    return AsAddress(gMemoryAreas.interfaceHeap.AllocNamed(kHigh, size, name));
}

void* MemoryAreas::AllocInterfaceAligned(size_t alignment, size_t size, const char* name) {
    return AsAddress(gMemoryAreas.interfaceHeap.AllocAlignedNamed(kHigh, alignment, size, name));
}

uintptr_t MemoryAreas::FreeInterface(void* address) {
    return gMemoryAreas.interfaceHeap.Free(reinterpret_cast<uintptr_t>(address));
}

void* MemoryAreas::AllocResourceLow(size_t size, const char* name) {
    return AsAddress(gMemoryAreas.resourceHeap.AllocNamed(kLow, size, name));
}

void* MemoryAreas::AllocResourceHigh(size_t size, const char* name) {
    return AsAddress(gMemoryAreas.resourceHeap.AllocNamed(kHigh, size, name));
}

void* MemoryAreas::AllocResourceAligned(size_t alignment, size_t size, const char* name) {
    return AsAddress(gMemoryAreas.resourceHeap.AllocAlignedNamed(kHigh, alignment, size, name));
}

uintptr_t MemoryAreas::FreeResource(void* address) {
    return gMemoryAreas.resourceHeap.Free(reinterpret_cast<uintptr_t>(address));
}

void* MemoryAreas::AllocResource2High(size_t size, const char* name) {
    return AsAddress(gMemoryAreas.resource2Heap.AllocNamed(kHigh, size, name));
}

void* MemoryAreas::AllocResource2Aligned(size_t alignment, size_t size, const char* name) {
    return AsAddress(gMemoryAreas.resource2Heap.AllocAlignedNamed(kHigh, alignment, size, name));
}

uintptr_t MemoryAreas::FreeResource2(void* address) {
    return gMemoryAreas.resource2Heap.Free(reinterpret_cast<uintptr_t>(address));
}

void MemoryAreas::Zero(void* address, size_t size) {
    if (address == nullptr || size == 0) return;
    const auto start = reinterpret_cast<uintptr_t>(address);
    uintptr_t first, end;
    WholePages(start, size, &first, &end);
    if (!InHeap(start, size) || !GiveBack(first, end)) {
        std::memset(address, 0, size);
        return;
    }
    std::memset(address, 0, first - start);
    std::memset(reinterpret_cast<void*>(end), 0, start + size - end);
}

void* customMamAlloc(size_t size, const char* name) {
    return MemoryAreas::AllocResourceHigh(size, name ? name : "customMamAlloc");
}

void* customMemAlign(size_t size, size_t alignment, const char* name) {
    return MemoryAreas::AllocResourceAligned(alignment, size, name ? name : "customMemAlign");
}

void customMamFree(void* address) {
    if (address) MemoryAreas::FreeResource(address);
}

void* customMam2Alloc(size_t size, const char* name) {
    return MemoryAreas::AllocResource2High(size, name ? name : "customMamAlloc");
}

void* customMem2Align(size_t size, size_t alignment, const char* name) {
    return MemoryAreas::AllocResource2Aligned(alignment, size, name ? name : "customMemAlign");
}

void customMam2Free(void* address) {
    if (address) MemoryAreas::FreeResource2(address);
}

void* customSmallStrageAlloc(size_t size, const char* name) {
    return MemoryAreas::AllocInterfaceHigh(size, name ? name : "customSmallStrageAlloc");
}

void* customSmallStrageAlign(size_t size, size_t alignment, const char* name) {
    return MemoryAreas::AllocInterfaceAligned(alignment, size,
                                              name ? name : "customSmallStrageAlign");
}

void customSmallStrageFree(void* address) {
    if (address) MemoryAreas::FreeInterface(address);
}

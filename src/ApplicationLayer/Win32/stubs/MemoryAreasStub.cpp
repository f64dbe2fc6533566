/*
 * Serves every heap from the C library: the allocation functions all lead to Zeroed, the free
 * functions to std::free. The three hook sets start out with the same default functions, and each
 * setter replaces its set as a whole. No heap keeps books of its own, so a block from one
 * allocation function can go to any free function here.
 */
#include "ApplicationLayer/Win32/stubs/MemoryAreasStub.h"

#include <cstdlib>
#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {

CLibAmasNamed gInterface{"memInterface"};
CLibAmasNamed gResource{"memResource"};
// Bears the same name as gResource, so only the address tells the two apart.
CLibAmasNamed gResource2{"memResource"};

// A named allocation that a test asked to fail answers null.
void* Zeroed(size_t size, size_t alignment, const char* name) {
    // A request without a name skips StubCall, so it can't be made to fail this way.
    if (name && StubCall(name)) return nullptr;
    // Raised before the power-of-two test, so small values such as 0 or 3 are accepted. A larger
    // one must be a power of two: 24 is refused, as 24 & 23 is 16.
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    // Rounded up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16 give 35
    // / 16 * 16 = 32.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    // A size of 0 still asks for one alignment unit, so null keeps meaning failure.
    void* block = std::aligned_alloc(alignment, rounded ? rounded : alignment);
    if (block) std::memset(block, 0, rounded);
    return block;
}

void* DefaultAlloc(size_t size, const char* name) {
    return Zeroed(size, 8, name);
}
void* DefaultAlignedAlloc(size_t size, size_t alignment, const char* name) {
    return Zeroed(size, alignment, name);
}
void DefaultFree(void* address) {
    std::free(address);
}

// All three or nothing: one null hook leaves the old set whole, so allocation and free functions
// stay matched.
bool Install(AllocHookSet* set, AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    if (!allocate || !aligned || !free) return false;
    *set = {allocate, aligned, free};
    return true;
}

}  // namespace

AllocHookSet gDefaultAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
AllocHookSet gSecondAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
AllocHookSet gSmallStorageAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};

// 0 is success and -1 failure, the reverse of the bool results of the setters below.
int32_t MemoryAreas::Initialize() {
    return StubCall("MemoryAreas::Initialize") ? -1 : 0;
}
CLibAmasNamed* MemoryAreas::InterfaceHeap() {
    return &gInterface;
}
CLibAmasNamed* MemoryAreas::ResourceHeap() {
    return &gResource;
}
CLibAmasNamed* MemoryAreas::Resource2Heap() {
    return &gResource2;
}

void* MemoryAreas::AllocResourceLow(size_t size, const char* name) {
    return Zeroed(size, 8, name);
}

uint32_t MemoryAreas::FreeResource(void* address) {
    std::free(address);
    return 0;
}

// StubCall's answer is dropped here and in the two setters below; only a null hook makes them
// fail.
bool SetDefaultAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    StubCall("SetDefaultAllocHooks");
    return Install(&gDefaultAllocHooks, allocate, aligned, free);
}
bool SetSecondAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    StubCall("SetSecondAllocHooks");
    return Install(&gSecondAllocHooks, allocate, aligned, free);
}
bool SetSmallStorageAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    StubCall("SetSmallStorageAllocHooks");
    return Install(&gSmallStorageAllocHooks, allocate, aligned, free);
}

// The fallback name lets an unnamed request reach StubCall too, unlike one through
// AllocResourceLow.
void* customMamAlloc(size_t size, const char* name) {
    return Zeroed(size, 8, name ? name : "customMamAlloc");
}
void* customMemAlign(size_t size, size_t alignment, const char* name) {
    return Zeroed(size, alignment, name ? name : "customMemAlign");
}
void customMamFree(void* address) {
    std::free(address);
}
// Falls back to the same name as customMamAlloc, so a failure asked for under it meets unnamed
// requests of both.
void* customMam2Alloc(size_t size, const char* name) {
    return Zeroed(size, 8, name ? name : "customMamAlloc");
}
void* customMem2Align(size_t size, size_t alignment, const char* name) {
    return Zeroed(size, alignment, name ? name : "customMemAlign");
}
void customMam2Free(void* address) {
    std::free(address);
}
void* customSmallStrageAlloc(size_t size, const char* name) {
    return Zeroed(size, 8, name ? name : "customSmallStrageAlloc");
}
void* customSmallStrageAlign(size_t size, size_t alignment, const char* name) {
    return Zeroed(size, alignment, name ? name : "customSmallStrageAlign");
}
void customSmallStrageFree(void* address) {
    std::free(address);
}

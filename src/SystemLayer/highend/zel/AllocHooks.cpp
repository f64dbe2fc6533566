/*
 * Supplies the process's allocation entry points: replaceable hook sets, the malloc-backed
 * functions that fill them at start, and thin fronts over MemoryAreas with the same signatures,
 * which can be installed as hooks. The Lib functions look their set up on each call, so a setter
 * called later redirects them. A block must go back through the free function that matches its
 * allocator, because DefaultFree depends on a prefix written in front of the address.
 */
#include "SystemLayer/highend/zel/AllocHooks.h"

#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/zel/MemoryAreas.h"

// Constant initialisation fills the sets before constructors of static objects run, so an
// allocation made that early already finds its functions.
constinit AllocHookSet gDefaultAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
constinit AllocHookSet gSecondAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
constinit AllocHookSet gSmallStorageAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};

namespace {

constexpr size_t kDefaultPrefix = 16;  // raw block address and total size
constexpr size_t kMinDefaultAlignment = 8;
constexpr size_t kLibAlignment = 64;

bool SetHooks(AllocHookSet* set, AllocHookFn alloc, AlignedAllocHookFn alignedAlloc,
              FreeHookFn free) {
    // A set is replaced whole or left alone: one null pointer among the three refuses the call.
    if (!alloc || !alignedAlloc || !free) return false;
    *set = {alloc, alignedAlloc, free};
    return true;
}

}  // namespace

bool SetDefaultAllocHooks(AllocHookFn alloc, AlignedAllocHookFn alignedAlloc, FreeHookFn free) {
    return SetHooks(&gDefaultAllocHooks, alloc, alignedAlloc, free);
}

bool SetSecondAllocHooks(AllocHookFn alloc, AlignedAllocHookFn alignedAlloc, FreeHookFn free) {
    return SetHooks(&gSecondAllocHooks, alloc, alignedAlloc, free);
}

bool SetSmallStorageAllocHooks(AllocHookFn alloc, AlignedAllocHookFn alignedAlloc,
                               FreeHookFn free) {
    return SetHooks(&gSmallStorageAllocHooks, alloc, alignedAlloc, free);
}

void* DefaultAlignedAlloc(size_t size, size_t alignment, const char*) {
    // The padding mask below needs a power of two; 0 also passes and is raised to 8.
    if (alignment & (alignment - 1)) return nullptr;
    if (alignment < kMinDefaultAlignment) alignment = kMinDefaultAlignment;
    // Tested by subtraction, because the sum itself could wrap to a small total.
    if (size > SIZE_MAX - kDefaultPrefix - alignment) return nullptr;
    const size_t total = size + kDefaultPrefix + alignment;
    auto* raw = static_cast<unsigned char*>(std::malloc(total));
    if (!raw) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kDefaultPrefix;
    // Pads up to the next multiple of the alignment, by at most alignment - 1 bytes, which total
    // has room for. With raw at 0x1010 and alignment 64, first is 0x1020, the padding 32 and the
    // address 0x1040, with the prefix at 0x1030.
    unsigned char* address = raw + kDefaultPrefix + ((0 - first) & (alignment - 1));
    const uintptr_t words[2] = {reinterpret_cast<uintptr_t>(raw), total};
    std::memcpy(address - kDefaultPrefix, words, sizeof words);
    return address;
}

void* DefaultAlloc(size_t size, const char* name) {
    return gDefaultAllocHooks.alignedAlloc(size, kMinDefaultAlignment, name);
}

void DefaultFree(void* address) {
    if (!address) return;
    unsigned char* prefix = static_cast<unsigned char*>(address) - kDefaultPrefix;
    uintptr_t raw;
    // The padding varies from block to block, so the pointer malloc returned can only be recovered
    // from the prefix.
    std::memcpy(&raw, prefix, sizeof raw);
    std::memset(prefix, 0, kDefaultPrefix);
    std::free(reinterpret_cast<void*>(raw));
}

void* customMamAlloc(size_t size, const char* name) {
    return MemoryAreas::AllocResourceHigh(size, name ? name : "customMamAlloc");
}

void* customMemAlign(size_t size, size_t alignment, const char* name) {
    // MemoryAreas takes the alignment before the size, the reverse of the hook signature.
    return MemoryAreas::AllocResourceAligned(alignment, size, name ? name : "customMemAlign");
}

void customMemFree(void* address) {
    if (address) MemoryAreas::FreeResource(address);
}

void* customMamAlloc2(size_t size, const char* name) {
    // The fallback label is the one customMamAlloc uses, so unnamed blocks of both carry the same
    // name.
    return MemoryAreas::AllocResource2High(size, name ? name : "customMamAlloc");
}

void* customMemAlign2(size_t size, size_t alignment, const char* name) {
    return MemoryAreas::AllocResource2Aligned(alignment, size, name ? name : "customMemAlign");
}

void customMemFree2(void* address) {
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

void* LibAlloc(size_t size, int32_t, int32_t, const char* name) {
    return gDefaultAllocHooks.alignedAlloc(size, kLibAlignment, name);
}

void* LibAllocSecondary(size_t size, int32_t, int32_t, const char* name) {
    return gSecondAllocHooks.alignedAlloc(size, kLibAlignment, name);
}

int32_t LibFree(void* address) {
    // The hook reports nothing back, so the answer is 1 in every case.
    gDefaultAllocHooks.free(address);
    return 1;
}

int32_t LibFreeSecondary(void* address) {
    gSecondAllocHooks.free(address);
    return 1;
}

/*
 * Holds the three hook sets and the runtime-heap allocator they start with. The library calls and
 * DefaultAlloc go through whichever set is installed at that moment, so a block has to be freed
 * through the set that made it: DefaultFree relies on a prefix that DefaultAlignedAlloc writes.
 */
#include "DeviceLayer/AllocHooks.h"

#include <cstdlib>
#include <cstring>

// Constant initialisation fills the sets before any constructor of a global object can allocate.
constinit AllocHookSet gDefaultAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
constinit AllocHookSet gSecondAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
constinit AllocHookSet gSmallStorageAllocHooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};

namespace {

constexpr size_t kDefaultPrefix = 16;  // raw block address and total size
constexpr size_t kMinDefaultAlignment = 8;
constexpr size_t kLibAlignment = 64;

bool SetHooks(AllocHookSet* set, AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    // Checked before the assignment, so a set never mixes old and new hooks.
    if (!allocate || !aligned || !free) return false;
    *set = {allocate, aligned, free};
    return true;
}

}  // namespace

bool SetDefaultAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    return SetHooks(&gDefaultAllocHooks, allocate, aligned, free);
}

bool SetSecondAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    return SetHooks(&gSecondAllocHooks, allocate, aligned, free);
}

bool SetSmallStorageAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    return SetHooks(&gSmallStorageAllocHooks, allocate, aligned, free);
}

void* DefaultAlignedAlloc(size_t size, size_t alignment, const char*) {
    // An alignment of 0 passes this test and becomes 8 on the next line.
    if (alignment & (alignment - 1)) return nullptr;
    if (alignment < kMinDefaultAlignment) alignment = kMinDefaultAlignment;
    // Keeps the sum below from wrapping round to a block that is too small.
    if (size > SIZE_MAX - kDefaultPrefix - alignment) return nullptr;
    const size_t total = size + kDefaultPrefix + alignment;
    auto* raw = static_cast<unsigned char*>(std::malloc(total));
    if (!raw) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kDefaultPrefix;
    // Rounds up past the prefix: with raw 0x1000 and alignment 64, first is 0x1010, 48 bytes are
    // added and the address is 0x1040.
    unsigned char* address = raw + kDefaultPrefix + ((0 - first) & (alignment - 1));
    const uintptr_t words[2] = {reinterpret_cast<uintptr_t>(raw), total};
    std::memcpy(address - kDefaultPrefix, words, sizeof words);
    return address;
}

void* DefaultAlloc(size_t size, const char* name) {
    // Goes through the installed hook, so after a switch it allocates from the new heap.
    return gDefaultAllocHooks.aligned(size, kMinDefaultAlignment, name);
}

void DefaultFree(void* address) {
    if (!address) return;
    unsigned char* prefix = static_cast<unsigned char*>(address) - kDefaultPrefix;
    uintptr_t raw;
    std::memcpy(&raw, prefix, sizeof raw);
    std::memset(prefix, 0, kDefaultPrefix);
    std::free(reinterpret_cast<void*>(raw));
}

void* LibAlloc(size_t size, int32_t, int32_t, const char* name) {
    return gDefaultAllocHooks.aligned(size, kLibAlignment, name);
}

void* LibAllocSecondary(size_t size, int32_t, int32_t, const char* name) {
    return gSecondAllocHooks.aligned(size, kLibAlignment, name);
}

int32_t LibFree(void* address) {
    gDefaultAllocHooks.free(address);
    return 1;
}

int32_t LibFreeSecondary(void* address) {
    gSecondAllocHooks.free(address);
    return 1;
}

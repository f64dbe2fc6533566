// The allocator hooks: three process-wide sets of function words through which the
// engine allocates. Each starts out with a plain aligned allocator on the runtime
// heap; start-up switches them to the engine heaps once those exist, before any
// second thread runs, and they are only read afterwards. The engine's heap hooks
// are declared beside the heaps (SystemLayer/highend/zel/MemoryAreas.h).
#pragma once

#include <cstddef>
#include <cstdint>

using AllocHook = void* (*)(size_t size, const char* name);
using AlignedAllocHook = void* (*)(size_t size, size_t alignment, const char* name);
using FreeHook = void (*)(void* address);

struct AllocHookSet {
    AllocHook allocate;
    AlignedAllocHook aligned;
    FreeHook free;
};

extern AllocHookSet gDefaultAllocHooks;
extern AllocHookSet gSecondAllocHooks;
extern AllocHookSet gSmallStorageAllocHooks;

// Install a set; false, and nothing changed, when any of the three is null.
bool SetDefaultAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);
bool SetSecondAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);
bool SetSmallStorageAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);

// The runtime-heap allocators every set holds before start-up. The aligned one takes
// size + 16 + alignment bytes, keeps the raw block's address and the total size in the
// 16 bytes before the address it returns, and refuses (null) an alignment that is not
// a power of two; alignments below 8 become 8. The name is not used.
void* DefaultAlloc(size_t size, const char* name);
void* DefaultAlignedAlloc(size_t size, size_t alignment, const char* name);
void DefaultFree(void* address);

// Allocations of the engine libraries: 64-byte aligned through the default (or the
// second) set's aligned hook; kind and line are not used. The frees return 1.
void* LibAlloc(size_t size, int32_t kind, int32_t line, const char* name);
void* LibAllocSecondary(size_t size, int32_t kind, int32_t line, const char* name);
int32_t LibFree(void* address);
int32_t LibFreeSecondary(void* address);

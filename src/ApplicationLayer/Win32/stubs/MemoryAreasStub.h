// Stand-in for the memory areas and allocator hooks until the heap module lands:
// the heaps are names only and every block comes from the C library, zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

class CLibAmasNamed {
public:
    const char* name;
};

struct MemoryAreas {
    static int32_t Initialize();
    static CLibAmasNamed* InterfaceHeap();
    static CLibAmasNamed* ResourceHeap();
    static CLibAmasNamed* Resource2Heap();
    static void* AllocResourceLow(size_t size, const char* name);
    static uint32_t FreeResource(void* address);
};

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

bool SetDefaultAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);
bool SetSecondAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);
bool SetSmallStorageAllocHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);

// The engine-heap hooks that start-up installs.
void* customMamAlloc(size_t size, const char* name);
void* customMemAlign(size_t size, size_t alignment, const char* name);
void customMamFree(void* address);
void* customMam2Alloc(size_t size, const char* name);
void* customMem2Align(size_t size, size_t alignment, const char* name);
void customMam2Free(void* address);
void* customSmallStrageAlloc(size_t size, const char* name);
void* customSmallStrageAlign(size_t size, size_t alignment, const char* name);
void customSmallStrageFree(void* address);

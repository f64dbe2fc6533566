// The three engine heaps that hold all engine memory after start-up, with a registry
// of named allocations on each: "memInterface" (64 MiB of 256-byte blocks) for small
// and interface data, and two "memResource" heaps (200 MiB and 180 MiB of 2048-byte
// blocks, with handles) for resources. The registry of the first resource heap is the
// one the system uses for named memory; the other two stay empty. The heaps are
// anonymous mappings that cost memory only where written, and a freed block of 64 KiB
// or more gives its whole pages back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/LibSngmAm.h"

constexpr size_t kMemInterfaceBytes = 64u << 20;
constexpr size_t kMemResourceBytes = 200u << 20;
constexpr size_t kMemResource2Bytes = 180u << 20;
constexpr size_t kMemInterfaceBlockSize = 256;
constexpr size_t kMemResourceBlockSize = 2048;
constexpr uint32_t kMemRegistryCapacity = 1000;

// Every allocation here is a zero-filled fixed block named by its tag; frees return 0
// when the heap owned the block (otherwise the address itself).
class MemoryAreas {
public:
    CLibAmasNamed interfaceHeap;
    CLibAmasNamed resourceHeap;
    CLibAmasNamed resource2Heap;
    CLibSngmAm interfaceRegistry;
    CLibSngmAm resourceRegistry;  // named memory of the whole system
    CLibSngmAm resource2Registry;

    // Builds the heaps and their registries: 0, or -1 at the first failure (what was
    // built stays). The heaps live until the process ends.
    static int32_t Initialize();

    static CLibAmasNamed* InterfaceHeap();
    static CLibAmasNamed* ResourceHeap();
    static CLibAmasNamed* Resource2Heap();

    static void* AllocInterfaceLow(size_t size, const char* name);
    static void* AllocInterfaceHigh(size_t size, const char* name);
    static void* AllocInterfaceAligned(size_t alignment, size_t size, const char* name);
    static uintptr_t FreeInterface(void* address);

    static void* AllocResourceLow(size_t size, const char* name);
    static void* AllocResourceHigh(size_t size, const char* name);
    static void* AllocResourceAligned(size_t alignment, size_t size, const char* name);
    static uintptr_t FreeResource(void* address);

    static void* AllocResource2High(size_t size, const char* name);
    static void* AllocResource2Aligned(size_t alignment, size_t size, const char* name);
    static uintptr_t FreeResource2(void* address);

    // Zeroes size bytes at address. The whole pages of a range inside one of the heaps
    // go back to the system instead of being written (they read as zeros and cost
    // memory again only once written), so that clearing a large area that is mostly
    // unused costs no resident memory; anything else is written with zeros.
    static void Zero(void* address, size_t size);
};

// The process-wide object; never destroyed, so that blocks may be freed at any point
// of the process's end.
extern MemoryAreas& gMemoryAreas;

// The engine-heap hooks that start-up installs. A null name becomes the hook's own.
// Default set: the first memResource heap, from its high end.
void* customMamAlloc(size_t size, const char* name);
void* customMemAlign(size_t size, size_t alignment, const char* name);
void customMamFree(void* address);
// Second set: the second memResource heap.
void* customMam2Alloc(size_t size, const char* name);
void* customMem2Align(size_t size, size_t alignment, const char* name);
void customMam2Free(void* address);
// Small-storage set: the memInterface heap.
void* customSmallStrageAlloc(size_t size, const char* name);
void* customSmallStrageAlign(size_t size, size_t alignment, const char* name);
void customSmallStrageFree(void* address);

// The console graphics command layer: the port's thin emulation, on OpenGL, of the
// handheld's graphics command records (render targets, textures, programs and GPU
// memory blocks) and their release. Engine-side render surfaces hand back what they hold
// here; no part of the game makes such records yet, so the releases meet empty ones.
// The layer's begin-scene road is not built: nothing sets the device it would act on.
//
// Records are freed by the layer that made them; the memory-block table, its free ids
// and the deferred frees sit under one lock. Everything else runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The colour and depth buffer descriptors that a render surface keeps for the layer.
struct LibWinColorBufferDesc {
    uint32_t words[12];
};
struct LibWinDepthBufferDesc {
    uint32_t words[5];
};
static_assert(sizeof(LibWinColorBufferDesc) == 48);
static_assert(sizeof(LibWinDepthBufferDesc) == 20);

// A render target: its GL renderbuffer and framebuffer (0 = none). Allocated with new.
struct LibWinRenderTarget {
    uint32_t renderbuffer;
    uint32_t framebuffer;
};

// A texture: its GL buffer object and texture (0 = none). Allocated with new.
struct LibWinTexture {
    uint32_t buffer;
    uint32_t texture;
};

// A vertex or fragment program: its use count, name and entry in the program table.
struct LibWinProgram {
    int32_t useCount;
    char name[64];
    int32_t index;
};

enum : uint32_t {
    kLibWinProgramSlots = 256,      // the program table
    kLibWinMemBlockSlots = 65536,   // block ids 1 .. 65535; 0 is never a block
    kLibWinDeferredFreeSlots = 2,   // one filling, one freed a frame later
    kLibWinDeferredFreeIds = 2048,  // ids a slot holds; past that a block is freed at once
};

// Null does nothing; otherwise deletes the renderbuffer and the framebuffer that are
// non-zero and frees the record.
void libWinDestroyRenderTarget(LibWinRenderTarget* target);
// When *texture is set: deletes its buffer object and GL texture that are non-zero,
// frees the record and clears the pointer.
void libWinReleaseTexture(LibWinTexture** texture);

// A program with use count 1 in the first free table entry; null when the table is
// full or the name is null. The name is cut to the record's field.
LibWinProgram* libWinCreateProgram(const char* name);
// The program of a table entry, or null.
LibWinProgram* libWinGetProgram(int32_t index);
// Drops the use count by one when it is positive; at 0 clears the program's table
// entry and frees it, and only then answers true. Null: false.
bool libWinReleaseProgram(LibWinProgram* program);

// A block of size bytes under a name, zero-filled; its id, or 0 when none can be made.
uint32_t libWinAllocMemBlock(size_t size, const char* name);
// Queues a live block for freeing in the current deferred slot; when that slot is full
// the block is freed at once and its id taken back. An id that names no block is refused.
void libWinFreeMemBlockDeferred(uint32_t blockId);
// 0 with the live block's address in *address; -1 for an id that names no block.
int32_t libWinGetMemBlockAddress(uint32_t blockId, void** address);
// The ids waiting in the current deferred slot.
uint32_t libWinGetDeferredFreeCount();

// The running total of surface memory, which render surfaces give back on release.
void libWinSubtractSurfaceMemory(uint32_t bytes);
int64_t libWinGetSurfaceMemory();

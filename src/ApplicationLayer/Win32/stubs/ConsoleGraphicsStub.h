// Stand-in for the console graphics command layer until it lands: the records that
// engine-side render surfaces hold, their release calls, and the begin-scene road of
// a surface bound as the draw target. Nothing in the engine creates these records
// yet, so the releases only ever meet empty ones.
#pragma once

#include <cstdint>

struct LibWinRenderTarget;  // a framebuffer with its renderbuffer
struct LibWinTexture;       // a GL texture with its buffer object

// The colour and depth buffer descriptors a render surface hands to the layer.
struct LibWinColorBufferDesc {
    uint32_t words[12];
};
struct LibWinDepthBufferDesc {
    uint32_t words[5];
};
static_assert(sizeof(LibWinColorBufferDesc) == 48);
static_assert(sizeof(LibWinDepthBufferDesc) == 20);

// Release contract: null records do nothing.
void libWinDestroyRenderTarget(LibWinRenderTarget* target);
void libWinReleaseTexture(LibWinTexture** texture);
// Queues a memory block for freeing (block ids; 0 is never a block).
void libWinFreeMemBlockDeferred(uint32_t blockId);
// The running total of surface memory that render surfaces give back on release.
void libWinSubtractSurfaceMemory(uint32_t bytes);

// The begin-scene road.
bool libWinIsSceneOpen();
void libWinEndScene();
void libWinSetRenderTarget(LibWinRenderTarget* target, const LibWinColorBufferDesc* color,
                           const LibWinDepthBufferDesc* depth, uint32_t mode);
void libWinBeginScene();
void libWinResetTargetState(uint32_t value);
void libWinSetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Mask bit 0 colour, bit 1 depth.
void libWinClear(uint32_t mask);

// Test read of the stand-in: what the last libWinSetRenderTarget and libWinSetViewport
// and libWinClear received.
struct ConsoleGraphicsStubState {
    const LibWinColorBufferDesc* color;
    const LibWinDepthBufferDesc* depth;
    int32_t viewportWidth;
    int32_t viewportHeight;
    uint32_t clearMask;
};
const ConsoleGraphicsStubState& ConsoleGraphicsStubLast();

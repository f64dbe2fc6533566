// Stand-in for the graphics facade until the device lands.
#pragma once

#include <cstdint>

// What the device is initialised with.
struct DisplayDesc {
    uint32_t displayWidth;
    uint32_t displayHeight;
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t mode;
    uint32_t colorFormat;
    uint32_t depthFormat;
    uint32_t sampleCode;
};

bool gfxCreateGpuMemLock();
bool gfxCreateGraphicsDevice();
bool gfxInitializeDevice(const DisplayDesc* desc);
void gfxEndFrame();

// The facade's state setters that render targets call. The device codes of the
// depth function: 0 never, 1 less, 2 equal, 3 less or equal, 4 greater, 5 not
// equal, 6 greater or equal, 7 always. Viewports are a centre and a half-extent
// per axis; scissors inclusive corners.
void gfxSetDepthFunc(uint32_t code);
void gfxSetDepthWrite(uint8_t write);
void gfxSetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre, float zHalf);
void gfxSetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// Test read of the stand-in: the last values the four setters received.
struct GraphicsDeviceStubState {
    uint32_t depthFunc;
    uint8_t depthWrite;
    float viewport[6];
    uint32_t scissor[4];
};
GraphicsDeviceStubState& GraphicsDeviceStubLast();

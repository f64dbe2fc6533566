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

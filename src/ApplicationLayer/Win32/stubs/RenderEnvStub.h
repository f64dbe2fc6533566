// Stand-in for the render environment until it lands; the target description is
// the render-target module's.
#pragma once

#include <cstdint>

struct RenderTargetDesc {
    uint32_t width;
    uint32_t height;
    uint32_t colorFormat;
    uint32_t sampleCode;
    uint32_t depthFormat;
};

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc* shadow);
void RenderEnvSwap();

// Stand-in for the render environment until it lands; the target description is
// the render-target module's.
#pragma once

#include <cstdint>

#include "ApplicationLayer/Win32/Win32RenderTarget.h"

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc* shadow);
void RenderEnvSwap();

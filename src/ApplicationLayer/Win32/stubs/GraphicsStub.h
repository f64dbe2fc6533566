// Stand-ins for the graphics side that the window layer talks to until the device
// lands: where the letterbox callback is installed, and the end of the current
// shader set that present performs.
#pragma once

#include <cstdint>

// Six out-parameters: centre x, centre y, drawn width, drawn height, output width,
// output height.
using LetterboxCallback = void (*)(float*, float*, float*, float*, float*, float*);

void gfxSetLetterboxCallback(LetterboxCallback callback);
void gfxEndShaderSet();

// Test reads of the stand-in.
LetterboxCallback GraphicsStubLetterboxCallback();
int GraphicsStubEndShaderSetCount();

// Stand-ins for the graphics side that the window layer talks to until it lands:
// where the letterbox callback and the shader-source loader are installed, and the
// end of the current shader set that present performs.
#pragma once

#include <cstdint>

// Six out-parameters: centre x, centre y, drawn width, drawn height, output width,
// output height.
using LetterboxCallback = void (*)(float*, float*, float*, float*, float*, float*);
// Resource id, out bytes (not terminated), out size; 0 or a negative value.
using LoadShaderCallback = int32_t (*)(uint32_t, const void**, uint32_t*);

void gfxSetLetterboxCallback(LetterboxCallback callback);
void ShaderProgramSetLoadCallback(LoadShaderCallback callback);
void gfxEndShaderSet();

// Test reads of the stand-in.
LetterboxCallback GraphicsStubLetterboxCallback();
LoadShaderCallback GraphicsStubLoadShaderCallback();
int GraphicsStubEndShaderSetCount();

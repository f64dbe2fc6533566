// Stand-in for the primitive renderer and its 2D drawing interface until they land:
// each call is recorded with its arguments.
#pragma once

#include <cstdint>

struct Matrix44;

bool gptInit(int32_t width, int32_t height);
void PrimBeginFrame();
// is2D: 0 for 3D, 1 for 2D; a negative layer is the mode's default layer.
void PrimSetMode(int32_t is2D, int32_t layer);
// Null returns to the identity.
void PrimSetViewMatrix(const Matrix44* matrix);
// PrimSetViewMatrix(null); true.
bool gptResetViewMatrix();
bool gptSetCullMode(int32_t code);
bool gptSetDepthState(int32_t function, int32_t write);
bool gptSetBlendMode(int32_t mode);
void gptFlush();
// The virtual screen of the 2D drawing (1920 x 1080 by default).
void gptSetScreenSize(int32_t width, int32_t height);

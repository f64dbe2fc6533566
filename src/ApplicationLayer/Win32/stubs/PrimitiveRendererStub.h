// Stand-in for the primitive renderer and its 2D drawing interface until they land:
// each call is recorded with its arguments.
#pragma once

#include <cstdint>

struct Matrix44;
struct GptTexture;  // a texture of the pool, opaque to its users

// The vertex of gptDrawPrimitive, in virtual-screen coordinates; w is not used.
struct PrimVertex {
    float x, y, z, w;
    float r, g, b, a;
    float u, v;
};

// Primitive types of gptDrawPrimitive and the vertices `count` primitives take.
enum PrimType : int32_t {
    kPrimTriangleList = 0,   // 3 x count
    kPrimTriangleStrip = 1,  // count + 2
    kPrimTriangleFan = 2,    // count + 2 (a quad: top-left, top-right, bottom-right, bottom-left)
    kPrimLineList = 3,       // 2 x count
    kPrimLineStrip = 4,      // count + 1
};
// The vertices that count primitives of the type read; 0 for an unknown type or count.
int32_t PrimVertexCount(int32_t type, int32_t count);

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
// Records count primitives of a type, textured or not (null).
bool gptDrawPrimitive(int32_t type, const PrimVertex* vertices, int32_t count,
                      GptTexture* texture);
void PrimSetScissor(float x0, float y0, float x1, float y1);
void PrimDisableScissor();

// What the stand-in hands on besides its call log, for the recording layer of the
// tests: each call with its arguments. Null stops it.
struct PrimObserver {
    virtual ~PrimObserver() = default;
    virtual void SetMode(int32_t is2D, int32_t layer) = 0;
    virtual void SetViewMatrix(const Matrix44* matrix) = 0;
    virtual void SetBlendMode(int32_t mode) = 0;
    virtual void SetScreenSize(int32_t width, int32_t height) = 0;
    virtual void SetScissor(bool on, float x0, float y0, float x1, float y1) = 0;
    virtual void Flush() = 0;
    virtual void Draw(int32_t type, const PrimVertex* vertices, int32_t vertexCount,
                      int32_t count, GptTexture* texture) = 0;
};
void PrimSetObserver(PrimObserver* observer);

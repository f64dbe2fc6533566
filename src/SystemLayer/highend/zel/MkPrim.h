// The primitive renderer: every 2D draw of the game, and the engine's simple 3D
// draws, are converted into compact vertex formats, merged into batches that share a
// texture, a device primitive kind and a monotone flag, and recorded with every
// render-state change as commands into five layers. The layer nodes replay the
// layers through the device later in the frame; the device's end of frame discards
// the recording, so nothing recorded in one frame is replayed in another.
//
// Everything here runs on the main thread. The 2D space is a virtual screen of
// 1920 x 1080 units, origin top left, y down. Every entry point does nothing (and
// answers false or null) while the area it needs is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/GptTexture.h"

class CShaderSet;
class CTexture;
struct DamageRect;
struct FrameDraws;
struct GpuMemHandle;

enum : uint32_t {
    kPrimLayerCount = 5,
    kPrimAreaBytes = 3u << 20,  // each of the three per-frame areas
    kPrimScreenWidth = 1920,
    kPrimScreenHeight = 1080,
    kPrimMaxBatchVertices = 65535,  // indices are 16-bit from the batch's first vertex
};

// Primitive types that callers pass: the vertices taken for n primitives.
enum : int32_t {
    kPrimTriangleList = 0,   // 3n
    kPrimTriangleStrip = 1,  // n + 2, drawn as a triangle list
    kPrimTriangleFan = 2,    // n + 2, drawn as a triangle list
    kPrimLineList = 3,       // 2n
    kPrimLineStrip = 4,      // n + 1, drawn as a line list
    kPrimNone = 5,           // 0
    kPrimPoints = 6,         // n
};

// Device primitive kinds of a batch (DrawByPrimitiveKind).
enum : int32_t {
    kPrimKindPoints = 1,
    kPrimKindLines = 2,
    kPrimKindTriangles = 5,
};

// Vertex formats of the areas.
enum : int32_t {
    kPrimFormat2DFlat = 0,  // 16 bytes: x, y, z floats; r, g, b, a bytes
    kPrimFormat2DTex = 1,   // 24 bytes: x, y, z, u, v floats; r, g, b, a bytes
    kPrimFormat3DFlat = 2,
    kPrimFormat3DTex = 3,  // as 2D textured, v stored as 1 - v
};

// Blend modes: they choose the shader set of a batch.
enum : int32_t {
    kPrimBlendMix = 0,       // "MIX": source alpha over
    kPrimBlendMultiple = 1,  // "MULTIPLE": source x source alpha + destination colour
    kPrimBlendAdd = 2,       // "ADD"
    kPrimBlendSubtract = 3,  // "SUBTRACT": destination minus source x source alpha
    kPrimBlendCustom = 4,    // "CUSTOM": no set, nothing drawn
    kPrimBlendCount = 5,
};

// The renderer's depth codes (apart from the device's, where 0 is never).
enum : int32_t {
    kPrimDepthAlways = 0,
    kPrimDepthNever = 1,
    kPrimDepthLess = 2,
    kPrimDepthEqual = 3,
    kPrimDepthLessEqual = 4,
    kPrimDepthGreater = 5,
    kPrimDepthNotEqual = 6,
    kPrimDepthGreaterEqual = 7,
    kPrimDepthPass = 8,  // always as well: the depth of every mode switch
};

// The renderer's cull codes: 0 off, 1 front faces counter-clockwise, 2 front faces
// clockwise, 3 off.
enum : int32_t {
    kPrimCullOff = 0,
    kPrimCullCounterClockwise = 1,
    kPrimCullClockwise = 2,
    kPrimCullNone = 3,  // off as well
};

// PrimLayerState flags.
enum : uint32_t { kPrimLayerScissorOn = 1 };

// The vertex callers pass. Colours are 0..1; w is carried and not used.
struct PrimVertex {
    float x, y, z, w;
    float r, g, b, a;
    float u, v;
};

// A recorded command: the callback runs with the payload at replay.
using PrimCallback = void (*)(void* payload);
struct PrimCommand {
    PrimCallback callback;
    void* payload;
    PrimCommand* next;  // the next command of the same layer
};

// The cached render state of one layer; -1 is unset.
struct PrimLayerState {
    PrimCommand* last;
    uint32_t flags;
    int32_t depthFunc;
    int32_t cullMode;
    int32_t blendMode;
    int32_t depthWrite;
    GptTexture* texture;  // of the open batch; null untextured
    int32_t viewFlag;     // 0 the view is the identity, 1 another matrix
    float scissor[4];     // x0, y0, x1, y1 in virtual-screen units
};

// One per-frame area: a block with its write pointer.
struct PrimArea {
    GpuMemHandle* handle;  // null for the command arena (heap memory)
    uint8_t* base;
    uint8_t* write;
    uint8_t* last;  // base + size - 1
};

struct PrimBatch {
    int32_t vertexCount;
    int32_t indexCount;
    int32_t kind;    // device kind; -1 none
    int32_t format;  // vertex format; -1 none
    uint8_t* firstVertex;
    uint16_t* firstIndex;
    uint8_t mono;
};

struct PrimContext {
    PrimArea vertices;
    PrimArea indices;
    PrimArea commands;
    PrimCommand* heads[kPrimLayerCount];
    int32_t is2D;
    int32_t layer;
    PrimLayerState* state;
    PrimLayerState layers[kPrimLayerCount];
    PrimBatch batch;
    // A draw or a command was dropped for want of room and the debug print said so; it
    // says so once while the program runs, not once a frame.
    bool overflowReported;
};

// The payload of a recorded draw.
struct PrimDrawPayload {
    CShaderSet* set;
    GptTexture* texture;
    const void* vertices;
    int32_t kind;
    const uint16_t* indices;
    int32_t indexCount;
};

// The one context; null before PrimInit.
extern PrimContext* gPrimContext;
// Set by game code around the draws it wants in monotone.
extern uint8_t PrimMonoRequest;
// The primitive shader sets by [2D flag][textured][blend mode] ("CUSTOM" is null),
// and the monotone set "MonoTex".
extern CShaderSet* gPrimShaderSets[2][2][kPrimBlendCount];
extern CShaderSet* gPrimMonoShaderSet;

// Framework hook: PrimInit with three 3 MiB areas, then the texture pool of 512
// entries. The size is not used. True.
bool gptInit(int32_t width, int32_t height);
// Set-up; false when a step failed (the areas from that step on stay missing).
bool PrimInit(uint32_t commandBytes, uint32_t vertexBytes, uint32_t indexBytes);

// Selects the mode (is2D non-zero for 2D) and the layer following draws go into; a
// negative layer is 3 in 2D and 2 in 3D. A layer above 4 is refused.
void PrimSetMode(int32_t is2D, int32_t layer);
int32_t PrimIs2D();

// Appends n primitives of a type from vertices, textured or not; false when nothing
// could be drawn (no context, a bad type or count, or no room).
bool PrimDrawPrimitives(int32_t type, const PrimVertex* vertices, int32_t n, GptTexture* texture);
// Appends a command to the current layer; its payload pointer, or null when the
// arena is full.
void* PrimCommandAlloc(PrimCallback callback, size_t payloadBytes, size_t alignment);
// Closes the open batch into a draw command (dropped without a blend mode or set).
void PrimFlushBatch();
// Closes the open batch with PrimMonoRequest applied to it.
void PrimFlushMono();

void PrimSetBlendMode(int32_t mode);
void PrimSetCullMode(int32_t code);
void PrimSetDepthFunc(int32_t code);
void PrimSetDepthWrite(uint8_t value);
void PrimSetScissor(float x0, float y0, float x1, float y1);
void PrimDisableScissor();
// Null returns to the identity.
void PrimSetViewMatrix(const Matrix44* matrix);

// Runs the commands of one layer in recording order; a layer above 4 does nothing.
// Every layer starts with the full-screen scissor.
void PrimReplayLayer(int32_t layer);
// The framework's begin-frame: the full batch reset.
void PrimBeginFrame();
// The end-of-frame reset, the device's present callback.
void PrimResetFrame(uintptr_t first = 0, uintptr_t second = 0);
// Aims the render environment's 3D scene camera and tells the joint system.
void PrimSetSceneCamera(float tx, float ty, float tz, float rx, float ry, float rz, float distance,
                        float fov);

// The 2D drawing interface's render-state wrappers; each answers true.
bool gptSetBlendMode(int32_t mode);
bool gptSetCullMode(int32_t code);
bool gptSetDepthState(int32_t function, int32_t write);
bool gptResetViewMatrix();
// The state every screen-space draw starts from: the view matrix reset, no culling,
// depth test less-or-equal with writes, and alpha mixing. Inline, so that a stand-in
// of the four wrappers serves it too.
inline void gptBeginScreenDraw() {
    gptResetViewMatrix();
    gptSetCullMode(kPrimCullOff);
    gptSetDepthState(kPrimDepthLessEqual, 1);
    gptSetBlendMode(kPrimBlendMix);
}
// The virtual screen of the 2D drawing until the next view change; a width or height
// of 0 or less is ignored.
bool gptSetScreenSize(int32_t width, int32_t height);
bool gptSetDefaultScreenSize();
// PrimFlushBatch, then the full batch reset.
void gptFlush();
// A texture still loading (zero size or no name) draws untextured. True.
bool gptDrawPrimitive(int32_t type, const PrimVertex* vertices, int32_t n, GptTexture* texture);

// The shader sets: the table and "MonoTex" (true), one set (or null), and the
// rainbow and holography effect sets (true).
bool CreatePrimShaderSets();
CShaderSet* CreatePrimShaderSet(int32_t is2D, int32_t textured, int32_t blend, const char* name,
                                int32_t monotone);
bool CreateEffectShaderSets();
// Layer 0 of a pool texture's device texture: filter modes 0 nearest, 1 linear,
// 2 nearest; wrap modes 0 and 1 clamp, 2 repeat. True.
bool PrimSetTextureFilter(LowTexture2D* texture, int32_t min, int32_t mag);
bool PrimSetTextureWrap(LowTexture2D* texture, int32_t s, int32_t t);

// The replay callback of draw commands (tests read the recorded layers with it).
void PrimReplayDraw(void* payload);

// What the frame has recorded so far, for the render environment's plan of the frame.
struct PrimRecordingSummary {
    uint32_t drawLayers;  // bit n: layer n holds a draw, or a command of another module
    bool known;           // every command is one of this renderer's own, so the digest
                          // covers everything the layers will draw
    uint64_t digest;      // of the commands, their payloads, the vertex and index areas
                          // and the drawn textures' device textures
};
PrimRecordingSummary PrimSummarizeRecording();

// The frame's draws in replay order (layers 0 to 4) for the search of changed
// rectangles: each draw's key (its set, texture with its write stamp, vertices,
// indices, kind, layer, the scissor, cull, depth state and matrix it is drawn under)
// and the pixels of a width x height target it can touch, rounded outward. A draw
// drawn under a matrix this recording did not set is taken to touch every pixel.
// False when the frame cannot be described so: a command of another module, a draw
// through another set than the 2D ones, a draw sampling one of the `unsampled`
// textures, or indices beyond the vertices recorded. A draw under a known matrix also
// lists its primitives, each keyed by its vertices, with the pixels it can touch.
bool PrimCollectDrawRecords(int32_t width, int32_t height, CTexture* const* unsampled, size_t unsampledCount,
                            FrameDraws* out);

// While the replay draws under a device clip of `clip` (null: none), the draws of the
// recording last described that touch no pixel of it are left out: they would draw
// nothing. A draw the description did not see in this place is drawn as ever.
void PrimSetReplayClip(const DamageRect* clip);

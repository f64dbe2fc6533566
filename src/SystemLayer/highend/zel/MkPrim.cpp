#include "SystemLayer/highend/zel/MkPrim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DeviceLayer/FrameDamage.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/MatrixStack.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/FrameDigest.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "platform/base/DebugPrint.h"

PrimContext* gPrimContext = nullptr;
uint8_t PrimMonoRequest = 0;

namespace {

// The pixels each draw of the recording can touch, in replay order, as the last
// description of the frame found them; while the replay is clipped to a rectangle, a
// draw that touches none of its pixels is left out. The cursor walks the list as the
// draws replay.
struct DrawReach {
    const void* payload;
    DamageRect rect;
};
std::vector<DrawReach> gDrawReach;
size_t gReachCursor = 0;
bool gReplayClipOn = false;
DamageRect gReplayClip{};

// The one view matrix V and the combined matrix M of every layer.
Matrix44 gView;
Matrix44 gCombined;

constexpr size_t kFlatStride = 16;
constexpr size_t kTexturedStride = 24;
// The largest scissor coordinate handed to the device.
constexpr float kMaxScissorCoordinate = 65535.0f;

// Device kind of each caller type (line strips become line lists).
constexpr int32_t kKindOfType[7] = {kPrimKindTriangles, kPrimKindTriangles, kPrimKindTriangles,
                                    kPrimKindLines,     kPrimKindLines,     0,
                                    kPrimKindPoints};
constexpr uint32_t kDeviceCull[4] = {0, 1, 2, 0};
constexpr uint32_t kDeviceDepth[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};

bool Is2D(const PrimContext* context) {
    return context->is2D == 1;
}

int32_t LayerOf(const PrimContext* context, const PrimLayerState* state) {
    return static_cast<int32_t>(state - context->layers);
}

// The state every layer block returns to at the end of a frame.
void SetDefaultLayerState(PrimLayerState* state) {
    *state = PrimLayerState{};
    state->depthFunc = -1;
    state->cullMode = -1;
    state->blendMode = -1;
    state->depthWrite = -1;
    state->viewFlag = -1;
}

// Empties the open batch at the areas' write pointers; the full form also forgets
// the current layer's cached state and sets the layer number to 0.
void ResetBatch(PrimContext* context, bool full) {
    PrimBatch& batch = context->batch;
    batch.vertexCount = 0;
    batch.indexCount = 0;
    batch.kind = -1;
    batch.format = -1;
    batch.firstVertex = context->vertices.write;
    batch.firstIndex = reinterpret_cast<uint16_t*>(context->indices.write);
    batch.mono = 0;
    if (!full) return;
    PrimLayerState* state = context->state;
    state->viewFlag = -1;
    state->cullMode = -1;
    state->depthFunc = -1;
    state->depthWrite = -1;
    state->blendMode = -1;
    state->texture = nullptr;
    context->layer = 0;
}

// Bytes left in an area from its write pointer; 0 for a missing area.
size_t Room(const PrimArea& area) {
    if (!area.base) return 0;
    return static_cast<size_t>(area.last - area.write) + 1;
}

// A colour component as a vertex byte: clamped to 0..1, then scaled by 254.9.
uint8_t ColorByte(float component) {
    const float clamped = component > 0.0f ? std::min(component, 1.0f) : 0.0f;  // NaN gives 0
    return static_cast<uint8_t>(static_cast<int32_t>(clamped * 254.9f));
}

// Writes one vertex in the open batch's format and answers its batch index.
uint16_t WriteVertex(PrimContext* context, const PrimVertex& vertex) {
    PrimBatch& batch = context->batch;
    uint8_t* at = context->vertices.write;
    const float position[3] = {vertex.x, vertex.y, vertex.z};
    std::memcpy(at, position, sizeof position);
    const uint8_t color[4] = {ColorByte(vertex.r), ColorByte(vertex.g), ColorByte(vertex.b),
                              ColorByte(vertex.a)};
    if (batch.format == kPrimFormat2DTex || batch.format == kPrimFormat3DTex) {
        const float uv[2] = {vertex.u,
                             batch.format == kPrimFormat3DTex ? 1.0f - vertex.v : vertex.v};
        std::memcpy(at + 12, uv, sizeof uv);
        std::memcpy(at + 20, color, sizeof color);
        context->vertices.write = at + kTexturedStride;
    } else {
        std::memcpy(at + 12, color, sizeof color);
        context->vertices.write = at + kFlatStride;
    }
    return static_cast<uint16_t>(batch.vertexCount++);
}

void WriteIndex(PrimContext* context, int32_t index) {
    const uint16_t value = static_cast<uint16_t>(index);
    std::memcpy(context->indices.write, &value, sizeof value);
    context->indices.write += sizeof value;
    ++context->batch.indexCount;
}

// The vertices and indices n primitives of a type write.
struct PrimCounts {
    int64_t vertices;
    int64_t indices;
};
PrimCounts CountsOf(int32_t type, int64_t n) {
    switch (type) {
        case kPrimTriangleList:
            return {3 * n, 3 * n};
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            return {n + 2, 3 * n};
        case kPrimLineList:
            return {2 * n, 2 * n};
        case kPrimLineStrip:
            return {n + 1, 2 * n};
        case kPrimPoints:
            return {n, n};
        default:
            return {0, 0};
    }
}

// Writes a four-vertex fan cut to the layer's scissor; nothing when it lies outside.
void WriteClippedQuad(PrimContext* context, const PrimVertex* quad) {
    const float* rect = context->state->scissor;
    const float clipMin[2] = {rect[0], rect[1]};
    const float clipMax[2] = {rect[2], rect[3]};
    float posMin[2] = {quad[0].x, quad[0].y};
    float posMax[2] = {quad[2].x, quad[2].y};
    float uvMin[2] = {quad[0].u, quad[0].v};
    float uvMax[2] = {quad[2].u, quad[2].v};
    const int32_t result = ClipRectUv(clipMin, clipMax, posMin, posMax, uvMin, uvMax);
    if (result == kClipOutside) return;
    PrimVertex corners[4] = {quad[0], quad[1], quad[2], quad[3]};
    if (result == kClipClipped) {
        corners[0].x = posMin[0], corners[0].y = posMin[1], corners[0].u = uvMin[0],
        corners[0].v = uvMin[1];
        corners[2].x = posMax[0], corners[2].y = posMax[1], corners[2].u = uvMax[0],
        corners[2].v = uvMax[1];
        corners[1].x = posMax[0], corners[1].u = uvMax[0], corners[1].y = posMin[1],
        corners[1].v = uvMin[1];
        corners[3].x = posMin[0], corners[3].u = uvMin[0], corners[3].y = posMax[1],
        corners[3].v = uvMax[1];
    }
    const int32_t b = context->batch.vertexCount;
    for (const PrimVertex& corner : corners)
        WriteVertex(context, corner);
    for (int32_t k = 0; k < 2; ++k) {
        WriteIndex(context, b);
        WriteIndex(context, b + k + 1);
        WriteIndex(context, b + k + 2);
    }
}

// Appends n primitives to the open batch; the room was checked.
void AppendPrimitives(PrimContext* context, int32_t type, const PrimVertex* vertices, int32_t n) {
    if (type == kPrimTriangleFan && n == 2 && (context->state->flags & kPrimLayerScissorOn)) {
        WriteClippedQuad(context, vertices);
        return;
    }
    const int32_t count = static_cast<int32_t>(CountsOf(type, n).vertices);
    const int32_t b = context->batch.vertexCount;
    for (int32_t k = 0; k < count; ++k)
        WriteVertex(context, vertices[k]);
    switch (type) {
        case kPrimTriangleStrip:
            for (int32_t k = 0; k < n; ++k) {
                WriteIndex(context, b + k);
                WriteIndex(context, b + k + 1);
                WriteIndex(context, b + k + 2);
            }
            break;
        case kPrimTriangleFan:
            for (int32_t k = 0; k < n; ++k) {
                WriteIndex(context, b);
                WriteIndex(context, b + k + 1);
                WriteIndex(context, b + k + 2);
            }
            break;
        case kPrimLineStrip:
            for (int32_t k = 0; k < n; ++k) {
                WriteIndex(context, b + k);
                WriteIndex(context, b + k + 1);
            }
            break;
        default:
            for (int32_t k = 0; k < count; ++k)
                WriteIndex(context, b + k);
            break;
    }
}

// --- Replay callbacks ----------------------------------------------------------------

void ReplayCull(void* payload) {
    uint32_t code;
    std::memcpy(&code, payload, sizeof code);
    gfxSetCullMode(code);
}

void ReplayDepthFunc(void* payload) {
    uint32_t code;
    std::memcpy(&code, payload, sizeof code);
    gfxSetDepthFunc(code);
}

void ReplayDepthWrite(void* payload) {
    gfxSetDepthWrite(*static_cast<const uint8_t*>(payload));
}

// A scissor coordinate as the device's integer: clamped, then truncated.
uint32_t ScissorCoordinate(float value) {
    const float clamped =
        value > 0.0f ? std::min(value, kMaxScissorCoordinate) : 0.0f;  // NaN gives 0
    return static_cast<uint32_t>(clamped);
}

void ReplayScissor(void* payload) {
    float rect[4];
    std::memcpy(rect, payload, sizeof rect);
    gfxSetScissor(ScissorCoordinate(rect[0]), ScissorCoordinate(rect[1]),
                  ScissorCoordinate(rect[2]), ScissorCoordinate(rect[3]));
}

void ReplayFullScissor(void*) {
    gfxSetScissor(0, 0, kPrimScreenWidth - 1, kPrimScreenHeight - 1);
}

void ReplayMatrix(void* payload) {
    CMatrixStack* stack = gfxGetMatrixStack();
    if (!stack) return;
    Matrix44 matrix;
    std::memcpy(&matrix, payload, sizeof matrix);
    stack->LoadMatrix(&matrix);
    stack->UpdateDerived();
}

// Records a command with a copy of the value as its payload.
template <typename T>
void RecordValue(PrimCallback callback, const T& value) {
    if (void* payload = PrimCommandAlloc(callback, sizeof(T), alignof(T)))
        std::memcpy(payload, &value, sizeof(T));
}

// M from V for a screen of width x height: the virtual screen onto clip space in 2D,
// V itself in 3D; then recorded.
void RecordCombined(PrimContext* context, float width, float height) {
    if (Is2D(context)) {
        Matrix44 moved;
        Matrix44PreTranslate(&moved, &gView, -width / 2.0f, -height / 2.0f, 0.0f);
        Matrix44PreScale(&gCombined, &moved, 2.0f / width, -2.0f / height, 1.0f);
    } else {
        gCombined = gView;
    }
    if (void* payload = PrimCommandAlloc(ReplayMatrix, sizeof(Matrix44),
                                         std::max<size_t>(alignof(Matrix44), 16)))
        std::memcpy(payload, &gCombined, sizeof(Matrix44));
}

// One per-frame area in emulated GPU memory.
bool CreateGpuArea(PrimArea* area, uint32_t bytes) {
    if (!GpuMemHandleCreate(&area->handle)) return false;
    if (!GpuMemAlloc(bytes, area->handle, 0)) return false;
    area->base = static_cast<uint8_t*>(GpuMemGetAddress(area->handle, 1));
    if (!area->base) return false;
    area->write = area->base;
    area->last = area->base + bytes - 1;
    return true;
}

// The command arena from the heap, aligned for the command records.
bool CreateHeapArea(PrimArea* area, uint32_t bytes) {
    if (bytes == 0) return false;
    area->base = static_cast<uint8_t*>(
        std::aligned_alloc(16, (static_cast<size_t>(bytes) + 15) & ~size_t{15}));
    if (!area->base) return false;
    area->write = area->base;
    area->last = area->base + bytes - 1;
    return true;
}

// A full area drops what is recorded after it until the frame ends: the debug print
// names the area the first time.
void ReportFull(PrimContext* context, const char* area) {
    if (context->overflowReported) return;
    context->overflowReported = true;
    DebugPrint("MkPrim : the %s area is full; the frame's later draws are dropped\n", area);
}

// True while every area exists.
bool Ready(const PrimContext* context) {
    return context && context->vertices.base && context->indices.base && context->commands.base;
}

}  // namespace

bool gptInit(int32_t, int32_t) {
    PrimInit(kPrimAreaBytes, kPrimAreaBytes, kPrimAreaBytes);
    gptCreateTexturePool(kGptTexturePoolEntries);
    return true;
}

bool PrimInit(uint32_t commandBytes, uint32_t vertexBytes, uint32_t indexBytes) {
    if (gPrimContext) return Ready(gPrimContext);
    void* memory = std::calloc(1, sizeof(PrimContext));
    if (!memory) return false;
    PrimContext* context = new (memory) PrimContext{};
    gPrimContext = context;
    CreatePrimShaderSets();
    CreateEffectShaderSets();
    if (!CreateGpuArea(&context->vertices, vertexBytes) ||
        !CreateGpuArea(&context->indices, indexBytes) ||
        !CreateHeapArea(&context->commands, commandBytes)) {
        // The areas that were made are unusable without the others.
        context->vertices.base = context->indices.base = context->commands.base = nullptr;
        return false;
    }
    context->state = &context->layers[0];
    PrimResetFrame();
    gfxSetPresentCallback(PrimResetFrame, 0, 0);
    ResetBatch(context, true);
    PrimSetMode(1, 3);
    Matrix44Identity(&gView);
    context->state->viewFlag = -1;
    Matrix44 moved;
    Matrix44PreTranslate(&moved, &gView, -960.0f, -540.0f, 0.0f);
    Matrix44PreScale(&gCombined, &moved, 1.0f / 960.0f, -1.0f / 540.0f, 1.0f);
    return true;
}

void PrimSetMode(int32_t is2D, int32_t layer) {
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return;
    if (layer < 0) layer = is2D != 0 ? 3 : 2;
    if (static_cast<uint32_t>(layer) >= kPrimLayerCount) return;
    if (is2D == context->is2D && layer == context->layer) return;
    PrimFlushBatch();
    ResetBatch(context, true);
    context->is2D = is2D;
    context->layer = layer;
    context->state = &context->layers[layer];
    gptSetDepthState(kPrimDepthPass, Is2D(context) ? 0 : 1);
    gptSetCullMode(kPrimCullOff);
}

int32_t PrimIs2D() {
    return gPrimContext ? gPrimContext->is2D : 0;
}

void* PrimCommandAlloc(PrimCallback callback, size_t payloadBytes, size_t alignment) {
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return nullptr;
    PrimArea& arena = context->commands;
    const size_t size = static_cast<size_t>(arena.last - arena.base) + 1;
    const auto alignUp = [](size_t offset, size_t to) { return (offset + to - 1) / to * to; };
    // The record is aligned for its pointers; the payload follows it at its own alignment.
    const size_t lastByte = size - 1;
    const size_t recordAt =
        alignUp(static_cast<size_t>(arena.write - arena.base), alignof(PrimCommand));
    size_t payloadAt = recordAt + sizeof(PrimCommand);
    if (payloadAt >= lastByte) {
        ReportFull(context, "command");
        return nullptr;
    }
    if (payloadBytes != 0) {
        if (alignment >= lastByte) return nullptr;
        payloadAt = alignUp(payloadAt, std::max<size_t>(alignment, 4));
        if (payloadBytes >= lastByte) return nullptr;  // could never fit
        if (payloadAt + payloadBytes >= lastByte) {
            ReportFull(context, "command");
            return nullptr;
        }
    }
    const size_t end = payloadAt + payloadBytes;

    PrimCommand* command = reinterpret_cast<PrimCommand*>(arena.base + recordAt);
    command->callback = callback;
    command->payload = arena.base + payloadAt;
    command->next = nullptr;
    PrimLayerState* state = context->state;
    if (state->last) {
        state->last->next = command;
    } else {
        context->heads[LayerOf(context, state)] = command;
    }
    state->last = command;
    arena.write = arena.base + end;
    return command->payload;
}

bool PrimDrawPrimitives(int32_t type, const PrimVertex* vertices, int32_t n, GptTexture* texture) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || !vertices || n <= 0 || type < 0 || type > kPrimPoints ||
        type == kPrimNone)
        return false;
    const PrimCounts counts = CountsOf(type, n);
    if (counts.vertices > kPrimMaxBatchVertices) return false;
    const size_t stride = texture ? kTexturedStride : kFlatStride;
    const bool verticesFit =
        static_cast<uint64_t>(counts.vertices) * stride <= Room(context->vertices);
    if (!verticesFit ||
        static_cast<uint64_t>(counts.indices) * sizeof(uint16_t) > Room(context->indices)) {
        PrimFlushBatch();
        ReportFull(context, verticesFit ? "index" : "vertex");
        return false;
    }
    PrimBatch& batch = context->batch;
    const int32_t kind = kKindOfType[type];
    const bool same =
        context->state->texture == texture && batch.kind == kind && batch.mono == PrimMonoRequest;
    if (!same || batch.vertexCount + counts.vertices > kPrimMaxBatchVertices) {
        PrimFlushBatch();
        context->state->texture = texture;
        batch.kind = kind;
        batch.format = (Is2D(context) ? kPrimFormat2DFlat : kPrimFormat3DFlat) + (texture ? 1 : 0);
        batch.mono = PrimMonoRequest;
    }
    AppendPrimitives(context, type, vertices, n);
    return true;
}

void PrimFlushBatch() {
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return;
    const PrimBatch& batch = context->batch;
    if (batch.vertexCount > 0) {
        const int32_t mode = context->state->blendMode;
        const bool textured = batch.format == kPrimFormat2DTex || batch.format == kPrimFormat3DTex;
        if (mode >= 0 && mode < kPrimBlendCount) {
            CShaderSet* set = gPrimShaderSets[Is2D(context) ? 1 : 0][textured ? 1 : 0][mode];
            // Monotone recolours 2D textured batches only; the others keep their set.
            if (set && batch.mono && textured && batch.format == kPrimFormat2DTex)
                set = gPrimMonoShaderSet;
            if (set) {
                const PrimDrawPayload draw = {
                    set,        context->state->texture, batch.firstVertex,
                    batch.kind, batch.firstIndex,        batch.indexCount};
                RecordValue(PrimReplayDraw, draw);
            }
        }
    }
    ResetBatch(context, false);
}

void PrimFlushMono() {
    if (!Ready(gPrimContext)) return;
    gPrimContext->batch.mono = PrimMonoRequest;
    PrimFlushBatch();
}

void PrimSetBlendMode(int32_t mode) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || context->state->blendMode == mode) return;
    PrimFlushBatch();
    context->state->blendMode = mode;
}

void PrimSetCullMode(int32_t code) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || context->state->cullMode == code) return;
    PrimFlushBatch();
    context->state->cullMode = code;
    if (code >= 0 && code <= kPrimCullNone) RecordValue(ReplayCull, kDeviceCull[code]);
}

void PrimSetDepthFunc(int32_t code) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || context->state->depthFunc == code) return;
    PrimFlushBatch();
    context->state->depthFunc = code;
    if (code >= 0 && code <= kPrimDepthPass) RecordValue(ReplayDepthFunc, kDeviceDepth[code]);
}

void PrimSetDepthWrite(uint8_t value) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || context->state->depthWrite == value) return;
    PrimFlushBatch();
    context->state->depthWrite = value;
    RecordValue(ReplayDepthWrite, static_cast<uint8_t>(value == 1 ? 1 : 0));
}

void PrimSetScissor(float x0, float y0, float x1, float y1) {
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return;
    PrimLayerState* state = context->state;
    const float rect[4] = {x0, y0, x1, y1};
    if ((state->flags & kPrimLayerScissorOn) && std::equal(rect, rect + 4, state->scissor)) return;
    state->flags |= kPrimLayerScissorOn;
    std::copy(rect, rect + 4, state->scissor);
    PrimFlushBatch();
    if (void* payload = PrimCommandAlloc(ReplayScissor, sizeof rect, alignof(float)))
        std::memcpy(payload, rect, sizeof rect);
}

void PrimDisableScissor() {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || !(context->state->flags & kPrimLayerScissorOn)) return;
    context->state->flags &= ~kPrimLayerScissorOn;
    PrimFlushBatch();
    PrimCommandAlloc(ReplayFullScissor, 0, 0);
}

void PrimSetViewMatrix(const Matrix44* matrix) {
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return;
    if (matrix) {
        PrimFlushBatch();
        gView = *matrix;
        context->state->viewFlag = 1;
    } else {
        if (context->state->viewFlag == 0) return;
        PrimFlushBatch();
        Matrix44Identity(&gView);
        context->state->viewFlag = 0;
    }
    RecordCombined(context, static_cast<float>(kPrimScreenWidth),
                   static_cast<float>(kPrimScreenHeight));
}

void PrimReplayLayer(int32_t layer) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || static_cast<uint32_t>(layer) >= kPrimLayerCount) return;
    // A layer never inherits the scissor of the one replayed before it.
    ReplayFullScissor(nullptr);
    for (const PrimCommand* command = context->heads[layer]; command; command = command->next)
        command->callback(command->payload);
}

void PrimBeginFrame() {
    if (Ready(gPrimContext)) ResetBatch(gPrimContext, true);
}

void PrimResetFrame(uintptr_t, uintptr_t) {
    gDrawReach.clear();
    gReplayClipOn = false;
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return;
    PrimFlushBatch();
    context->vertices.write = context->vertices.base;
    context->indices.write = context->indices.base;
    context->commands.write = context->commands.base;
    for (PrimCommand*& head : context->heads)
        head = nullptr;
    for (PrimLayerState& state : context->layers)
        SetDefaultLayerState(&state);
    context->state = &context->layers[context->layer];
    ResetBatch(context, false);
}

void PrimSetSceneCamera(float tx, float ty, float tz, float rx, float ry, float rz, float distance,
                        float fov) {
    Matrix44 rotation;
    Matrix44Identity(&rotation);
    Matrix44PreRotateZ(&rotation, &rotation, rz);
    Matrix44PreRotateX(&rotation, &rotation, rx);
    Matrix44PreRotateY(&rotation, &rotation, ry);
    float up[4];
    float direction[4];
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Matrix44TransformXYZW(up, &rotation, 0.0f, 1.0f, 0.0f, 1.0f);
    Matrix44TransformXYZW(direction, &rotation, 0.0f, 0.0f, -1.0f, 1.0f);
    if (distance > 0.001f) Matrix44TransformXYZW(offset, &rotation, 0.0f, 0.0f, distance, 1.0f);
    const float eye[3] = {tx + offset[0], ty + offset[1], tz + offset[2]};
    if (CCameraNode* camera = RenderEnvGetSceneCamera()) {
        if (fov > 0.0f) camera->SetPerspective(fov, 16.0f / 9.0f, 0.01f, 1000.0f);
        camera->SetLookAt(eye[0], eye[1], eye[2], tx + direction[0], ty + direction[1],
                          tz + direction[2], up[0], up[1], up[2]);
    }
    JointSetCameraRotation(rx, ry, rz);
    JointSetCameraPosition(eye[0], eye[1], eye[2]);
}

void PrimReplayDraw(void* payload) {
    if (gReplayClipOn && gReachCursor < gDrawReach.size() && gDrawReach[gReachCursor].payload == payload) {
        const DamageRect& rect = gDrawReach[gReachCursor++].rect;
        if (rect.x0 >= gReplayClip.x1 || gReplayClip.x0 >= rect.x1 || rect.y0 >= gReplayClip.y1 ||
            gReplayClip.y0 >= rect.y1) {
            return;
        }
    }
    PrimDrawPayload draw;
    std::memcpy(&draw, payload, sizeof draw);
    CTexture* texture = nullptr;
    if (draw.texture) {
        const LowTexture2D& descriptor = draw.texture->descriptor;
        if (!descriptor.texture || descriptor.created != 1) return;
        texture = descriptor.texture;
    }
    if (!UploadStandardMatrices(draw.set, 1)) return;
    if (texture)
        draw.set->SetTexture(3, "AlbedoTexture", texture, texture->GetLayerCount() >= 2 ? 1 : 0);
    gfxSetVertexStream(0, draw.vertices);
    DrawByPrimitiveKind(static_cast<uint32_t>(draw.kind), 0, draw.indices,
                        static_cast<uint32_t>(draw.indexCount));
    gfxEndShaderSet();
}

// --- The 2D drawing interface's wrappers ---------------------------------------------

bool gptSetBlendMode(int32_t mode) {
    PrimSetBlendMode(mode);
    return true;
}

bool gptSetCullMode(int32_t code) {
    PrimSetCullMode(code);
    return true;
}

bool gptSetDepthState(int32_t function, int32_t write) {
    PrimSetDepthFunc(function);
    PrimSetDepthWrite(static_cast<uint8_t>(write));
    return true;
}

bool gptResetViewMatrix() {
    PrimSetViewMatrix(nullptr);
    return true;
}

bool gptSetScreenSize(int32_t width, int32_t height) {
    PrimContext* context = gPrimContext;
    if (!Ready(context) || width <= 0 || height <= 0) return true;
    PrimFlushBatch();
    Matrix44Identity(&gView);
    context->state->viewFlag = 0;
    RecordCombined(context, static_cast<float>(width), static_cast<float>(height));
    return true;
}

bool gptSetDefaultScreenSize() {
    return gptSetScreenSize(kPrimScreenWidth, kPrimScreenHeight);
}

void gptFlush() {
    PrimContext* context = gPrimContext;
    if (!Ready(context)) return;
    PrimFlushBatch();
    ResetBatch(context, true);
}

bool gptDrawPrimitive(int32_t type, const PrimVertex* vertices, int32_t n, GptTexture* texture) {
    if (texture) {
        const LowTexture2D& descriptor = texture->descriptor;
        if (descriptor.width == 0 || descriptor.height == 0 || descriptor.name[0] == '\0')
            texture = nullptr;
    }
    PrimDrawPrimitives(type, vertices, n, texture);
    return true;
}

// --- The recording's summary ----------------------------------------------------------

namespace {

// The renderer's state commands and the bytes of their payloads; a draw is summed
// field by field (its payload has padding).
struct StateCommand {
    PrimCallback callback;
    size_t payloadBytes;
};
const StateCommand kStateCommands[] = {
    {ReplayCull, sizeof(uint32_t)},    {ReplayDepthFunc, sizeof(uint32_t)}, {ReplayDepthWrite, sizeof(uint8_t)},
    {ReplayScissor, 4 * sizeof(float)}, {ReplayFullScissor, 0},               {ReplayMatrix, sizeof(Matrix44)},
};

const StateCommand* FindStateCommand(PrimCallback callback) {
    for (const StateCommand& command : kStateCommands)
        if (command.callback == callback) return &command;
    return nullptr;
}

// The area's bytes written this frame.
void AddArea(FrameDigest& digest, const PrimArea& area) {
    const size_t used = static_cast<size_t>(area.write - area.base);
    digest.AddValue(used);
    digest.Add(area.base, used);
}

void AddDraw(FrameDigest& digest, const PrimContext& context, const PrimDrawPayload& draw) {
    digest.AddValue(draw.set);
    digest.AddValue(draw.texture);
    if (draw.texture) {
        digest.AddValue(draw.texture->descriptor.texture);
        digest.AddValue(draw.texture->descriptor.created);
    }
    digest.AddValue(draw.kind);
    digest.AddValue(draw.indexCount);
    digest.AddValue(static_cast<const uint8_t*>(draw.vertices) - context.vertices.base);
    digest.AddValue(reinterpret_cast<const uint8_t*>(draw.indices) - context.indices.base);
}

}  // namespace

PrimRecordingSummary PrimSummarizeRecording() {
    PrimRecordingSummary summary{0, true, 0};
    const PrimContext* context = gPrimContext;
    if (!Ready(context)) return summary;
    FrameDigest digest;
    for (uint32_t layer = 0; layer < kPrimLayerCount; ++layer) {
        digest.AddValue(layer);
        for (const PrimCommand* command = context->heads[layer]; command; command = command->next) {
            digest.AddValue(command->callback);
            if (command->callback == PrimReplayDraw) {
                PrimDrawPayload draw;
                std::memcpy(&draw, command->payload, sizeof draw);
                AddDraw(digest, *context, draw);
                summary.drawLayers |= 1u << layer;
            } else if (const StateCommand* state = FindStateCommand(command->callback)) {
                digest.Add(command->payload, state->payloadBytes);
            } else {
                // Another module's command draws what its payload points at.
                summary.drawLayers |= 1u << layer;
                summary.known = false;
            }
        }
    }
    AddArea(digest, context->vertices);
    AddArea(digest, context->indices);
    summary.digest = digest.Value();
    return summary;
}

// --- The draws as records of what they touch ------------------------------------------

namespace {

// The device state a draw is drawn under, as the layers' commands leave it.
struct ReplayState {
    float scissor[4];  // virtual-screen units; the full screen at each layer's start
    bool scissorOn;
    uint32_t cull, depthFunc;  // UINT32_MAX: as the device had it
    uint8_t depthWrite;        // 2: as the device had it
    bool matrixKnown;          // the layer node's scope loaded a matrix
    Matrix44 matrix;
};

// Pixels a draw of the kind reaches beyond its vertices' bounds: points are squares
// of 15 pixels, lines a pixel wide; one more for the rounding of any edge.
float ReachOf(int32_t kind) {
    if (kind == kPrimKindPoints) return 9.0f;
    if (kind == kPrimKindLines) return 2.0f;
    return 1.0f;
}

bool IsTwoDimensionalSet(const CShaderSet* set) {
    if (set && set == gPrimMonoShaderSet) return true;
    for (const auto& texturing : gPrimShaderSets[1])
        for (const CShaderSet* entry : texturing)
            if (set && entry == set) return true;
    return false;
}

DamageRect WholeTarget(int32_t width, int32_t height) {
    return {0, 0, width, height};
}

int32_t ClampPixel(float value, int32_t limit) {
    if (!(value > 0.0f)) return 0;  // NaN gives 0
    if (value >= static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(value);
}

// The pixels within the bounds, widened by the reach and rounded outward, cut to the
// scissor.
DamageRect PixelsOf(float minX, float minY, float maxX, float maxY, float reach, const ReplayState& state,
                    int32_t width, int32_t height) {
    // The matrix's rounding moves a vertex on a pixel's edge by a hair: such a vertex
    // is taken to be on the edge (the reach covers the rest).
    const auto snap = [](float value) {
        const float nearest = std::round(value);
        return std::fabs(value - nearest) < 1e-3f ? nearest : value;
    };
    float x0 = std::floor(snap(minX) - reach), y0 = std::floor(snap(minY) - reach);
    float x1 = std::ceil(snap(maxX) + reach), y1 = std::ceil(snap(maxY) + reach);
    if (state.scissorOn) {
        // The device truncates the scaled scissor: a pixel more on each side covers it.
        const float sx = static_cast<float>(width) / static_cast<float>(kPrimScreenWidth);
        const float sy = static_cast<float>(height) / static_cast<float>(kPrimScreenHeight);
        x0 = std::max(x0, std::floor(state.scissor[0] * sx) - 1.0f);
        y0 = std::max(y0, std::floor(state.scissor[1] * sy) - 1.0f);
        x1 = std::min(x1, std::ceil((state.scissor[2] + 1.0f) * sx) + 1.0f);
        y1 = std::min(y1, std::ceil((state.scissor[3] + 1.0f) * sy) + 1.0f);
    }
    return {ClampPixel(x0, width), ClampPixel(y0, height), ClampPixel(x1, width), ClampPixel(y1, height)};
}

// The draw's vertices in target pixels into `screen`; false when a vertex may reach
// anywhere (no matrix known, or one drawn in perspective).
bool ScreenPositions(const PrimDrawPayload& draw, const ReplayState& state, int32_t width, int32_t height,
                     size_t stride, uint32_t vertexCount, std::vector<float>* screen) {
    screen->clear();
    if (!state.matrixKnown) return false;
    screen->resize(static_cast<size_t>(vertexCount) * 2);
    const auto* base = static_cast<const uint8_t*>(draw.vertices);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float position[3];
        std::memcpy(position, base + v * stride, sizeof position);
        float clip[4];
        Matrix44TransformXYZW(clip, &state.matrix, position[0], position[1], position[2], 1.0f);
        // The 2D matrices keep w at 1; another w is drawn in perspective and may reach
        // anywhere.
        if (!(std::fabs(clip[3] - 1.0f) < 1e-4f) || !std::isfinite(clip[0]) || !std::isfinite(clip[1])) return false;
        (*screen)[v * 2] = (clip[0] + 1.0f) * 0.5f * static_cast<float>(width);
        (*screen)[v * 2 + 1] = (1.0f - clip[1]) * 0.5f * static_cast<float>(height);
    }
    return true;
}

// The pixels the listed vertices reach.
DamageRect PixelsOfVertices(const std::vector<float>& screen, const uint16_t* indices, size_t count, float reach,
                            const ReplayState& state, int32_t width, int32_t height) {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = 0; i < count; ++i) {
        uint16_t index;
        std::memcpy(&index, indices + i, sizeof index);
        const float x = screen[index * 2u], y = screen[index * 2u + 1];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return PixelsOf(minX, minY, maxX, maxY, reach, state, width, height);
}

// Vertices a primitive of the kind uses.
uint32_t VerticesPerPrimitive(int32_t kind) {
    if (kind == kPrimKindTriangles) return 3;
    if (kind == kPrimKindLines) return 2;
    if (kind == kPrimKindPoints) return 1;
    return 0;
}

// Follows a state command into the replay state; false for a command that sets none.
bool ApplyStateCommand(const PrimCommand& command, ReplayState* state) {
    const PrimCallback callback = command.callback;
    if (callback == ReplayCull) {
        std::memcpy(&state->cull, command.payload, sizeof state->cull);
    } else if (callback == ReplayDepthFunc) {
        std::memcpy(&state->depthFunc, command.payload, sizeof state->depthFunc);
    } else if (callback == ReplayDepthWrite) {
        state->depthWrite = *static_cast<const uint8_t*>(command.payload);
    } else if (callback == ReplayScissor) {
        std::memcpy(state->scissor, command.payload, sizeof state->scissor);
        state->scissorOn = true;
    } else if (callback == ReplayFullScissor) {
        state->scissorOn = false;
    } else if (callback == ReplayMatrix) {
        std::memcpy(&state->matrix, command.payload, sizeof state->matrix);
        state->matrixKnown = true;
    } else {
        return false;
    }
    return true;
}

// A draw's index and vertex bytes, as far as its indices reach into the vertices.
struct DrawBytes {
    const uint8_t* indices;
    const uint8_t* vertices;
    size_t indexLength, vertexLength;
    size_t stride;
    uint32_t vertexCount;  // one more than the largest index
};

// The draw's bytes, checked to lie in this frame's index and vertex areas; false when
// any of them lies outside.
bool BytesOfDraw(const PrimContext& context, const PrimDrawPayload& draw, DrawBytes* bytes) {
    bytes->indices = reinterpret_cast<const uint8_t*>(draw.indices);
    bytes->vertices = static_cast<const uint8_t*>(draw.vertices);
    bytes->indexLength = static_cast<size_t>(draw.indexCount) * sizeof(uint16_t);
    if (bytes->indices < context.indices.base || bytes->indices > context.indices.write ||
        bytes->indexLength > static_cast<size_t>(context.indices.write - bytes->indices) ||
        bytes->vertices < context.vertices.base || bytes->vertices > context.vertices.write) {
        return false;
    }
    bytes->vertexCount = 0;
    for (int32_t i = 0; i < draw.indexCount; ++i) {
        uint16_t index;
        std::memcpy(&index, bytes->indices + i * sizeof index, sizeof index);
        bytes->vertexCount = std::max<uint32_t>(bytes->vertexCount, index + 1u);
    }
    bytes->stride = draw.texture ? kTexturedStride : kFlatStride;
    bytes->vertexLength = bytes->vertexCount * bytes->stride;
    return bytes->vertexLength <= static_cast<size_t>(context.vertices.write - bytes->vertices);
}

// Every input of the draw's pixels but its vertices and indices: the layer, the shader
// set, the texture with its contents' stamp, the kind and the replay state.
FrameDigest ShapeOfDraw(uint32_t layer, const PrimDrawPayload& draw, CTexture* texture,
                        const ReplayState& state) {
    FrameDigest shape;
    shape.AddValue(layer);
    shape.AddValue(draw.set);
    shape.AddValue(draw.texture);
    if (draw.texture) {
        shape.AddValue(texture);
        shape.AddValue(draw.texture->descriptor.created);
        shape.AddValue(gfxTextureWriteStamp(texture));
    }
    shape.AddValue(draw.kind);
    shape.AddValue(state.cull);
    shape.AddValue(state.depthFunc);
    shape.AddValue(state.depthWrite);
    shape.AddValue(state.scissorOn);
    if (state.scissorOn) shape.AddValue(state.scissor);
    shape.AddValue(state.matrixKnown);
    if (state.matrixKnown) shape.AddValue(state.matrix);
    return shape;
}

// The draw's primitives into the frame's parts, each keyed by its vertices' bytes with
// the pixels it reaches: drawn under one shape, equal bytes give equal pixels. The
// record keeps the shape and where its parts stand.
void AddPrimitives(const PrimDrawPayload& draw, const DrawBytes& bytes, uint32_t perPrimitive,
                   const std::vector<float>& screen, float reach, const ReplayState& state,
                   int32_t width, int32_t height, uint64_t shape, DrawRecord* record,
                   FrameDraws* out) {
    record->shape = shape | 1u;  // never 0, which says there are none
    record->firstPart = static_cast<uint32_t>(out->parts.size());
    record->partCount = static_cast<uint32_t>(draw.indexCount) / perPrimitive;
    for (uint32_t p = 0; p < record->partCount; ++p) {
        const uint16_t* indices = draw.indices + static_cast<size_t>(p) * perPrimitive;
        FrameDigest part;
        for (uint32_t v = 0; v < perPrimitive; ++v) {
            uint16_t index;
            std::memcpy(&index, indices + v, sizeof index);
            part.Add(bytes.vertices + index * bytes.stride, bytes.stride);
        }
        out->parts.push_back({part.Value(), PixelsOfVertices(screen, indices, perPrimitive, reach,
                                                             state, width, height)});
    }
}

// The draw command's record (and its primitives) into the frame's draws and its reach
// into the replay's list; false for a draw that cannot be described: one not of the 2D
// shader sets, one that samples a texture the frame draws into, or one whose bytes lie
// outside the frame's areas.
bool RecordDraw(const PrimContext& context, uint32_t layer, const PrimCommand& command,
                const ReplayState& state, int32_t width, int32_t height, CTexture* const* unsampled,
                size_t unsampledCount, FrameDraws* out) {
    PrimDrawPayload draw;
    std::memcpy(&draw, command.payload, sizeof draw);
    if (!IsTwoDimensionalSet(draw.set) || draw.indexCount < 0) return false;
    CTexture* texture = draw.texture ? draw.texture->descriptor.texture : nullptr;
    for (size_t i = 0; i < unsampledCount; ++i)
        if (texture && texture == unsampled[i]) return false;
    DrawBytes bytes;
    if (!BytesOfDraw(context, draw, &bytes)) return false;
    DrawRecord record{};
    static std::vector<float> screen;
    const float reach = ReachOf(draw.kind);
    const bool placed =
        ScreenPositions(draw, state, width, height, bytes.stride, bytes.vertexCount, &screen);
    record.rect = placed
                      ? PixelsOfVertices(screen, draw.indices, static_cast<size_t>(draw.indexCount),
                                         reach, state, width, height)
                      : WholeTarget(width, height);
    const FrameDigest shape = ShapeOfDraw(layer, draw, texture, state);
    FrameDigest digest = shape;
    digest.AddValue(draw.indexCount);
    digest.Add(bytes.indices, bytes.indexLength);
    digest.Add(bytes.vertices, bytes.vertexLength);
    digest.AddValue(record.rect);
    record.key = digest.Value();
    const uint32_t perPrimitive = VerticesPerPrimitive(draw.kind);
    if (placed && perPrimitive != 0 && draw.indexCount % static_cast<int32_t>(perPrimitive) == 0)
        AddPrimitives(draw, bytes, perPrimitive, screen, reach, state, width, height, shape.Value(),
                      &record, out);
    out->draws.push_back(record);
    gDrawReach.push_back({command.payload, record.rect});
    return true;
}

// Every draw of the recording as a record, the layers' state commands followed as the
// replay follows them; false (with the records cut short) when a command is neither a
// known state command nor a draw that can be described.
bool CollectDrawRecords(int32_t width, int32_t height, CTexture* const* unsampled, size_t unsampledCount,
                        FrameDraws* out) {
    out->Clear();
    gDrawReach.clear();
    gReplayClipOn = false;
    const PrimContext* context = gPrimContext;
    if (!Ready(context) || width <= 0 || height <= 0) return false;
    ReplayState state{};
    state.cull = state.depthFunc = UINT32_MAX;
    state.depthWrite = 2;
    for (uint32_t layer = 0; layer < kPrimLayerCount; ++layer) {
        // Layers 0 and 1 replay in one node's matrix scope, 2 in another, 3 and 4 in a third.
        if (layer == 0 || layer == 2 || layer == 3) state.matrixKnown = false;
        state.scissorOn = false;
        for (const PrimCommand* command = context->heads[layer]; command; command = command->next) {
            if (ApplyStateCommand(*command, &state)) continue;
            if (command->callback != PrimReplayDraw ||
                !RecordDraw(*context, layer, *command, state, width, height, unsampled,
                            unsampledCount, out))
                return false;
        }
    }
    return true;
}

}  // namespace

bool PrimCollectDrawRecords(int32_t width, int32_t height, CTexture* const* unsampled, size_t unsampledCount,
                            FrameDraws* out) {
    if (CollectDrawRecords(width, height, unsampled, unsampledCount, out)) return true;
    gDrawReach.clear();
    return false;
}

void PrimSetReplayClip(const DamageRect* clip) {
    gReplayClipOn = clip != nullptr;
    gReachCursor = 0;
    if (clip) gReplayClip = *clip;
}

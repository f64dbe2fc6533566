// The primitive renderer as the engine-core, framework and save-list suites see it:
// nothing is recorded into layers, each call is logged with its arguments so the
// suites can read the order in which the draw phases reach it. Linked into those
// suites in place of the real renderer, whose object file the linker then never
// takes from the library; it defines every function that object file defines.
#include <cstdio>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "support/StubLog.h"

PrimContext* gPrimContext = nullptr;
uint8_t PrimMonoRequest = 0;

namespace {
bool gKeepDraws = false;
std::vector<FakePrimDraw> gDraws;
int32_t gBlend = -1;
bool gScissored = false;
float gScissor[4] = {};

// The vertices a primitive of the type and count takes.
int32_t VertexCount(int32_t type, int32_t n) {
    switch (type) {
        case 0:
            return 3 * n;
        case 1:
        case 2:
            return n + 2;
        case 3:
            return 2 * n;
        case 4:
            return n + 1;
        case 6:
            return n;
        default:
            return 0;
    }
}

bool Record(const char* name, int32_t a, int32_t b) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d", name, a, b);
    return StubCall(line);
}
}  // namespace

bool gptInit(int32_t, int32_t) {
    StubCall("gptInit");
    return true;
}
bool PrimInit(uint32_t, uint32_t, uint32_t) {
    return StubCall("PrimInit");
}
void PrimSetMode(int32_t is2D, int32_t layer) {
    Record("PrimSetMode", is2D, layer);
}
int32_t PrimIs2D() {
    return 1;
}
bool PrimDrawPrimitives(int32_t type, const PrimVertex*, int32_t n, GptTexture*) {
    Record("PrimDrawPrimitives", type, n);
    return true;
}
void* PrimCommandAlloc(PrimCallback, size_t, size_t) {
    StubCall("PrimCommandAlloc");
    return nullptr;
}
void PrimFlushBatch() {
    StubCall("PrimFlushBatch");
}
void PrimFlushMono() {
    Record("PrimFlushMono", PrimMonoRequest, 0);
}
void PrimSetBlendMode(int32_t mode) {
    Record("PrimSetBlendMode", mode, 0);
}
void PrimSetCullMode(int32_t code) {
    Record("PrimSetCullMode", code, 0);
}
void PrimSetDepthFunc(int32_t code) {
    Record("PrimSetDepthFunc", code, 0);
}
void PrimSetDepthWrite(uint8_t value) {
    Record("PrimSetDepthWrite", value, 0);
}
void PrimSetScissor(float x0, float y0, float x1, float y1) {
    StubCall("PrimSetScissor");
    gScissored = true;
    gScissor[0] = x0;
    gScissor[1] = y0;
    gScissor[2] = x1;
    gScissor[3] = y1;
}
void PrimDisableScissor() {
    StubCall("PrimDisableScissor");
    gScissored = false;
}
void PrimSetViewMatrix(const Matrix44* matrix) {
    StubCall(matrix ? "PrimSetViewMatrix matrix" : "PrimSetViewMatrix none");
}
void PrimReplayLayer(int32_t layer) {
    Record("PrimReplayLayer", layer, 0);
}
void PrimBeginFrame() {
    StubCall("PrimBeginFrame");
}
void PrimResetFrame(uintptr_t, uintptr_t) {
    StubCall("PrimResetFrame");
}
void PrimReplayDraw(void*) {}
void PrimSetSceneCamera(float, float, float, float, float, float, float, float) {
    StubCall("PrimSetSceneCamera");
}
bool gptSetBlendMode(int32_t mode) {
    Record("gptSetBlendMode", mode, 0);
    gBlend = mode;
    return true;
}
bool gptSetCullMode(int32_t code) {
    Record("gptSetCullMode", code, 0);
    return true;
}
bool gptSetDepthState(int32_t function, int32_t write) {
    Record("gptSetDepthState", function, write);
    return true;
}
bool gptResetViewMatrix() {
    StubCall("gptResetViewMatrix");
    return true;
}
bool gptSetScreenSize(int32_t width, int32_t height) {
    Record("gptSetScreenSize", width, height);
    return true;
}
bool gptSetDefaultScreenSize() {
    StubCall("gptSetDefaultScreenSize");
    return true;
}
void gptFlush() {
    StubCall("gptFlush");
}
bool gptDrawPrimitive(int32_t type, const PrimVertex* vertices, int32_t n, GptTexture* texture) {
    Record("gptDrawPrimitive", type, n);
    if (gKeepDraws && vertices != nullptr && n > 0)
        gDraws.push_back({type, std::vector<PrimVertex>(vertices, vertices + VertexCount(type, n)), texture,
                          gBlend, gScissored, {gScissor[0], gScissor[1], gScissor[2], gScissor[3]}});
    return true;
}

void FakePrimKeepDraws(bool on) {
    gKeepDraws = on;
    gDraws.clear();
    gBlend = -1;
    gScissored = false;
}

const std::vector<FakePrimDraw>& FakePrimDraws() {
    return gDraws;
}

// Nothing is known of the fake's recording: every pass runs.
PrimRecordingSummary PrimSummarizeRecording() {
    return {(1u << kPrimLayerCount) - 1, false, 0};
}

// The fake keeps no draw records to compare: every frame is drawn whole.
bool PrimCollectDrawRecords(int32_t, int32_t, CTexture* const*, size_t, FrameDraws*) {
    return false;
}

void PrimSetReplayClip(const DamageRect*) {}

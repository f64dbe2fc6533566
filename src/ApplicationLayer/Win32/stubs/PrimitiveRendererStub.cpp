/*
 * Turns renderer calls into text lines for the call log and passes many of them on to an optional
 * observer. State changes are logged first and then reach the observer, if one is set; cull mode,
 * depth state and frame start stop at the log. Draws and scissor changes take the other path: they
 * go to the observer alone. The observer pointer is the only state kept here, so no drawing state
 * can be read back.
 */
#include "ApplicationLayer/Win32/stubs/PrimitiveRendererStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
PrimObserver* gObserver = nullptr;

// Builds one log line from a name and two numbers, such as "PrimSetMode 1 -1". Callers with a
// single argument pass 0 for the second, so blend mode 2 is logged as "gptSetBlendMode 2 0".
bool Record(const char* name, int32_t a, int32_t b) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s %d %d", name, a, b);
    return StubCall(line);
}
}  // namespace

// Succeeds whatever StubCall returns, unlike the creation calls that report its result as a
// failure.
bool gptInit(int32_t, int32_t) {
    StubCall("gptInit");
    return true;
}
void PrimBeginFrame() {
    StubCall("PrimBeginFrame");
}
void PrimSetMode(int32_t is2D, int32_t layer) {
    Record("PrimSetMode", is2D, layer);
    if (gObserver) gObserver->SetMode(is2D, layer);
}
void PrimSetViewMatrix(const Matrix44* matrix) {
    // The log tells only whether a matrix was given; its values reach the observer through the
    // pointer.
    StubCall(matrix ? "PrimSetViewMatrix matrix" : "PrimSetViewMatrix none");
    if (gObserver) gObserver->SetViewMatrix(matrix);
}
bool gptResetViewMatrix() {
    StubCall("gptResetViewMatrix");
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
bool gptSetBlendMode(int32_t mode) {
    Record("gptSetBlendMode", mode, 0);
    if (gObserver) gObserver->SetBlendMode(mode);
    return true;
}
void gptFlush() {
    StubCall("gptFlush");
    if (gObserver) gObserver->Flush();
}

void gptSetScreenSize(int32_t width, int32_t height) {
    char line[64];
    std::snprintf(line, sizeof line, "gptSetScreenSize %d %d", width, height);
    StubCall(line);
    if (gObserver) gObserver->SetScreenSize(width, height);
}

int32_t PrimVertexCount(int32_t type, int32_t count) {
    // The upper bound of 16,777,216 keeps the results within int32_t: the largest, 3 x count, is
    // 50,331,648.
    if (count <= 0 || count > (1 << 24)) return 0;
    switch (type) {
        case kPrimTriangleList: return 3 * count;
        // Each primitive after the first adds one vertex, so 2 triangles take 4 vertices here but
        // 6 as a list.
        case kPrimTriangleStrip:
        case kPrimTriangleFan: return count + 2;
        case kPrimLineList: return 2 * count;
        case kPrimLineStrip: return count + 1;
        default: return 0;
    }
}

bool gptDrawPrimitive(int32_t type, const PrimVertex* vertices, int32_t count,
                      GptTexture* texture) {
    // Null vertices give a vertex count of 0, so the observer has nothing to read, while count is
    // still passed on as given. An unknown type or a count out of range also gives 0.
    const int32_t vertexCount = vertices ? PrimVertexCount(type, count) : 0;
    if (gObserver) gObserver->Draw(type, vertices, vertexCount, count, texture);
    return true;
}

void PrimSetScissor(float x0, float y0, float x1, float y1) {
    if (gObserver) gObserver->SetScissor(true, x0, y0, x1, y1);
}

void PrimDisableScissor() {
    // The corners are placeholders; the false flag is what counts.
    if (gObserver) gObserver->SetScissor(false, 0.0f, 0.0f, 0.0f, 0.0f);
}

// The observer is not owned: it must stay alive until another one, or null, is set.
void PrimSetObserver(PrimObserver* observer) {
    gObserver = observer;
}

#include "ApplicationLayer/Win32/stubs/PrimitiveRendererStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
bool Record(const char* name, int32_t a, int32_t b) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s %d %d", name, a, b);
    return StubCall(line);
}
}  // namespace

bool gptInit(int32_t, int32_t) {
    StubCall("gptInit");
    return true;
}
void PrimBeginFrame() {
    StubCall("PrimBeginFrame");
}
void PrimSetMode(int32_t is2D, int32_t layer) {
    Record("PrimSetMode", is2D, layer);
}
void PrimSetViewMatrix(const Matrix44* matrix) {
    StubCall(matrix ? "PrimSetViewMatrix matrix" : "PrimSetViewMatrix none");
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
    return true;
}
void gptFlush() {
    StubCall("gptFlush");
}

void gptSetScreenSize(int32_t width, int32_t height) {
    char line[64];
    std::snprintf(line, sizeof line, "gptSetScreenSize %d %d", width, height);
    StubCall(line);
}

/*
 * Answers the device calls without a device. The two creation calls and gfxInitializeDevice turn
 * StubCall's answer into success or failure; the four state setters also store their arguments in
 * one shared state that GraphicsDeviceStubLast hands out.
 */
#include "ApplicationLayer/Win32/stubs/GraphicsDeviceStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool gfxCreateGpuMemLock() {
    return !StubCall("gfxCreateGpuMemLock");
}
bool gfxCreateGraphicsDevice() {
    return !StubCall("gfxCreateGraphicsDevice");
}
bool gfxInitializeDevice(const DisplayDesc* desc) {
    // StubCall runs first, so the call is recorded even when a null desc makes it fail.
    return !StubCall("gfxInitializeDevice") && desc;
}
void gfxEndFrame() {
    StubCall("gfxEndFrame");
}

// The state is zeroed on first use and then lives on; the reference is writable, so a caller can
// also reset it.
GraphicsDeviceStubState& GraphicsDeviceStubLast() {
    static GraphicsDeviceStubState state{};
    return state;
}
void gfxSetDepthFunc(uint32_t code) {
    StubCall("gfxSetDepthFunc");
    GraphicsDeviceStubLast().depthFunc = code;
}
void gfxSetDepthWrite(uint8_t write) {
    StubCall("gfxSetDepthWrite");
    GraphicsDeviceStubLast().depthWrite = write;
}
void gfxSetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre, float zHalf) {
    StubCall("gfxSetViewport");
    GraphicsDeviceStubState& state = GraphicsDeviceStubLast();
    const float values[6] = {xCentre, xHalf, yCentre, yHalf, zCentre, zHalf};
    for (int i = 0; i < 6; ++i) state.viewport[i] = values[i];
}
void gfxSetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    StubCall("gfxSetScissor");
    GraphicsDeviceStubState& state = GraphicsDeviceStubLast();
    state.scissor[0] = x0;
    state.scissor[1] = y0;
    state.scissor[2] = x1;
    state.scissor[3] = y1;
}

/*
 * Records each graphics call by name and draws nothing. The calls that set the target, the
 * viewport and the clear mask also store their arguments in one shared state, which the test read
 * returns.
 */
#include "ApplicationLayer/Win32/stubs/ConsoleGraphicsStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
// Starts zeroed, so the descriptors read as null until a target is set.
ConsoleGraphicsStubState gLast{};
}  // namespace

void libWinDestroyRenderTarget(LibWinRenderTarget*) {
    StubCall("libWinDestroyRenderTarget");
}
void libWinReleaseTexture(LibWinTexture** texture) {
    StubCall("libWinReleaseTexture");
    // Clears the caller's own pointer, so a repeated release meets an empty record.
    if (texture) *texture = nullptr;
}
void libWinFreeMemBlockDeferred(uint32_t) {
    StubCall("libWinFreeMemBlockDeferred");
}
void libWinSubtractSurfaceMemory(uint32_t) {
    StubCall("libWinSubtractSurfaceMemory");
}
bool libWinIsSceneOpen() {
    StubCall("libWinIsSceneOpen");
    return false;
}
void libWinEndScene() {
    StubCall("libWinEndScene");
}
void libWinSetRenderTarget(LibWinRenderTarget*, const LibWinColorBufferDesc* color,
                           const LibWinDepthBufferDesc* depth, uint32_t) {
    StubCall("libWinSetRenderTarget");
    // Keeps the pointers, not copies, so the descriptors must still exist when a test reads
    // through them.
    gLast.color = color;
    gLast.depth = depth;
}
void libWinBeginScene() {
    StubCall("libWinBeginScene");
}
void libWinResetTargetState(uint32_t) {
    StubCall("libWinResetTargetState");
}
void libWinSetViewport(int32_t, int32_t, int32_t width, int32_t height) {
    StubCall("libWinSetViewport");
    gLast.viewportWidth = width;
    gLast.viewportHeight = height;
}
void libWinClear(uint32_t mask) {
    StubCall("libWinClear");
    gLast.clearMask = mask;
}
// The reference is to the live state, so later calls change what it shows.
const ConsoleGraphicsStubState& ConsoleGraphicsStubLast() {
    return gLast;
}

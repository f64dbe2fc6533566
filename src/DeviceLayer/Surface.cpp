/*
 * Makes, destroys and releases engine-side surfaces. Creation builds a wrapper and native pair,
 * sets the description's kind and creates the native surface through the wrapper; a failure there
 * goes back through Destroy. Binding only records the surface and colour index in two process-wide
 * variables, and ReleaseSurfaceData clears the recorded surface if it is the one being released.
 */
#include "DeviceLayer/Surface.h"

#include "DeviceLayer/GraphicsPair.h"

namespace {
CSurface* gCurrentDrawTarget = nullptr;
uint32_t gCurrentDrawTargetIndex = 0;

// Sets the description's kind and creates the new pair's surface; a failure destroys
// the pair.
CSurface* CreateSurface(CSurface* surface, SurfaceDesc* desc, uint32_t kind) {
    if (!surface) return nullptr;
    desc->kind = kind;
    // Destroy calls Release on the native half even after a failed Create, so Release has to
    // accept a surface that was not completed.
    if (!surface->Create(desc)) {
        CSurface::Destroy(&surface);
        return nullptr;
    }
    return surface;
}
}  // namespace

CSurface* CSurface::CreateColor(SurfaceDesc* desc) {
    if (!desc) return nullptr;
    return CreateSurface(CreateGraphicsPairWrapperFirst<CSurface, IWin32Surface>("ColorSurfaceGlobalInstance",
                                                                                 "ColorSurfaceNativeInstance"),
                         desc, kSurfaceColor);
}

CSurface* CSurface::CreateDepth(SurfaceDesc* desc) {
    if (!desc) return nullptr;
    return CreateSurface(CreateGraphicsPairNativeFirst<CSurface, IWin32Surface>("DepthSurfaceNativeInstance",
                                                                                "DepthSurfaceGlobalInstance"),
                         desc, kSurfaceDepth);
}

void CSurface::Destroy(CSurface** surface) {
    if (!surface || !*surface) return;
    CSurface* wrapper = *surface;
    // Saved first because the native half is freed last, after the wrapper that holds this
    // pointer.
    ISurface* native = wrapper->native_;
    if (native) wrapper->Release();
    DestroyGraphicsObject(wrapper);
    *surface = nullptr;
    DestroyGraphicsObject(native);
}

void CSurface::BindAsDrawTarget(uint32_t index, bool, uint32_t) {
    // With colorCount 2, index 1 stays and index 2 becomes 0. A wrapper has colorCount 0, so it
    // gets 0 for every index.
    if (index >= console_.colorCount || index >= kColorBuffers) index = 0;
    gCurrentDrawTarget = this;
    gCurrentDrawTargetIndex = index;
}

CSurface* CSurface::GetCurrentDrawTarget() {
    return gCurrentDrawTarget;
}

uint32_t CSurface::GetCurrentDrawTargetIndex() {
    return gCurrentDrawTargetIndex;
}

void CSurface::ReleaseSurfaceData() {
    if (released_) return;
    ConsoleFields& f = console_;
    // Capped at the array size, so a colorCount above 8 does not run past the arrays.
    const uint32_t count = f.colorCount < kColorBuffers ? f.colorCount : kColorBuffers;
    for (uint32_t i = 0; i < count; ++i) {
        if (f.colorPresent[i]) libWinFreeMemBlockDeferred(f.colorMemory[i]);
    }
    if (f.depthPresent) libWinFreeMemBlockDeferred(f.depthMemory);
    // Null records hold nothing to release.
    for (int array = 1; array >= 0; --array) {
        for (LibWinTexture*& texture : f.textures[array]) {
            if (texture) libWinReleaseTexture(&texture);
        }
    }
    if (f.renderTarget) libWinDestroyRenderTarget(f.renderTarget);
    for (uint32_t bytes : f.byteCounts) {
        if (bytes) libWinSubtractSurfaceMemory(bytes);
    }
    // The destructor also comes through here, and the global must not keep pointing at a dying
    // surface. The stored index keeps its old value.
    if (gCurrentDrawTarget == this) gCurrentDrawTarget = nullptr;
    console_ = ConsoleFields{};
    released_ = 1;
}

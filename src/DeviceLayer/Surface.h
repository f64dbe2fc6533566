// The engine-side surface. It has two roles: the wrapper of a device surface (the
// native ISurface behind texture layers, render targets and the device), reporting
// the native surface's size and forwarding to it; and a render surface of the
// console graphics command layer, whose colour and depth buffers that layer owns
// and which is remembered as the draw target when bound.
#pragma once

#include <cstdint>

#include "DeviceLayer/ConsoleGraphics.h"
#include "DeviceLayer/Win32Surface.h"

class CSurface {
public:
    static constexpr uint32_t kColorBuffers = 8;

    // The console render surface: every field clear.
    CSurface() = default;
    // The wrapper of a native surface.
    explicit CSurface(ISurface* native) : native_(native) {}
    // Gives back what the surface holds in the console layer.
    virtual ~CSurface() { ReleaseSurfaceData(); }
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // The pairs: the engine-side surface ("ColorSurfaceGlobalInstance") and the native
    // one ("ColorSurfaceNativeInstance"), the description's kind set to colour, then
    // Create; null, with nothing left allocated, on any failure.
    static CSurface* CreateColor(SurfaceDesc* desc);
    // The same under the depth names ("DepthSurface..."), native half first, kind depth.
    static CSurface* CreateDepth(SurfaceDesc* desc);
    // Releases the native surface, destroys and frees both halves and clears the
    // caller's pointer. Null (or a null pointer) does nothing.
    static void Destroy(CSurface** surface);

    // Forwarders to the native surface.
    bool Create(SurfaceDesc* desc) { return native_->Create(desc); }
    void Release() { native_->Release(); }
    void* Lock(uint32_t access) { return native_->Lock(access); }
    void Unlock() { native_->Unlock(); }
    void* LockPalette() { return native_->LockPalette(); }
    void UnlockPalette() { native_->UnlockPalette(); }
    void SetReleasePixelBuffer(uint8_t release) { native_->SetReleasePixelBuffer(release); }
    bool UploadRows(const void* rows, uint32_t top, uint32_t count, uint32_t pitch = 0) {
        return native_ != nullptr && native_->UploadRows(rows, top, count, pitch);
    }
    float GetScaleU() const { return native_->GetScaleU(); }
    float GetScaleV() const { return native_->GetScaleV(); }
    uint32_t GetLockedSize() const { return native_->GetLockedSize(); }
    uint32_t GetPaletteSize() const { return native_->GetPaletteSize(); }

    // The wrapper's size is the native surface's; a console surface's is its own.
    uint32_t GetWidth() const { return native_ ? native_->GetWidth() : console_.width; }
    uint32_t GetHeight() const { return native_ ? native_->GetHeight() : console_.height; }
    ISurface* GetNative() const { return native_; }

    // Remembers this surface as the current draw target at a colour index (0 when the
    // index is out of range). The console layer's begin-scene road, which would bind
    // its buffers and clear them, is not built: nothing sets the device it needs, so
    // the binding makes no GL call and the clear flag and mask are not used.
    void BindAsDrawTarget(uint32_t index, bool clear, uint32_t mask);
    // The surface and index last bound by BindAsDrawTarget (process-wide).
    static CSurface* GetCurrentDrawTarget();
    static uint32_t GetCurrentDrawTargetIndex();

    // Frees the console layer's buffers, textures and render target and gives the
    // byte counts back; a second call does nothing. The native surface is untouched.
    void ReleaseSurfaceData();

private:
    // What the console layer set up for a render surface; all clear for a wrapper.
    struct ConsoleFields {
        uint32_t colorMemory[kColorBuffers] = {};  // console memory block ids
        uint32_t depthMemory = 0;
        uint32_t colorPresent[kColorBuffers] = {};
        uint32_t depthPresent = 0;
        LibWinColorBufferDesc colorDesc[kColorBuffers] = {};
        LibWinDepthBufferDesc depthDesc = {};
        LibWinTexture* textures[2][kColorBuffers] = {};
        uint32_t mode = 0;
        LibWinRenderTarget* renderTarget = nullptr;
        uint32_t clearMask = 0;
        uint32_t colorCount = 0;
        uint32_t byteCounts[kColorBuffers + 1] = {};  // the eight colour buffers, then depth
        uint32_t width = 0;
        uint32_t height = 0;
    };

    ConsoleFields console_;
    uint8_t released_ = 0;
    ISurface* native_ = nullptr;
};

// The engine-side graphics device: the wrapper through which the gfx functions reach
// the one native device, forwarding each operation unchanged.
#pragma once

#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/Win32GraphicsDevice.h"

// Each method hands its arguments to native_ as they came and returns what the native call gives,
// with no check, conversion or state of its own. native_ is dereferenced unchecked, so the object
// must stand over a live device; the gfx functions meet this by testing their wrapper pointer
// before a call.
class CGraphicsDeviceBase : public NativeBridge<IGraphicsDevice> {
public:
    using NativeBridge::NativeBridge;

    void Clear(uint32_t ignored) { native_->Clear(ignored); }
    void EndFrame() { native_->EndFrame(); }
    // The two words go along uninterpreted, and the caller receives whatever the native device
    // returns.
    PresentCallback SetPresentCallback(PresentCallback callback, uintptr_t first, uintptr_t second) {
        return native_->SetPresentCallback(callback, first, second);
    }
    bool SetRenderTarget(CRenderTarget* target, CSurface* color, CSurface* depth, uint32_t word) {
        return native_->SetRenderTarget(target, color, depth, word);
    }
    void SetRenderSurfaces(CSurface* color, CSurface* depth) { native_->SetRenderSurfaces(color, depth); }
    void EndRenderTarget() { native_->EndRenderTarget(); }
    CShaderContainer* GetShaderContainer() { return native_->GetShaderContainer(); }
    CShaderSet* FindShaderSetByName(const char* name) { return native_->FindShaderSetByName(name); }
    bool UseShaderSet(CShaderSet* set, uint32_t argument) { return native_->UseShaderSet(set, argument); }
    void EndShaderSet() { native_->EndShaderSet(); }
    void SetVertexStream(uint32_t stream, const void* data) { native_->SetVertexStream(stream, data); }
    // The indexed draws share one parameter list, which lets the gfx functions over them stand in
    // one table indexed by primitive kind.
    void DrawIndexedPoints(uint32_t type, const void* indices, uint32_t count) {
        native_->DrawIndexedPoints(type, indices, count);
    }
    void DrawIndexedLines(uint32_t type, const void* indices, uint32_t count) {
        native_->DrawIndexedLines(type, indices, count);
    }
    void DrawIndexedTriangles(uint32_t type, const void* indices, uint32_t count) {
        native_->DrawIndexedTriangles(type, indices, count);
    }
    void DrawIndexedTriangleStrip(uint32_t type, const void* indices, uint32_t count) {
        native_->DrawIndexedTriangleStrip(type, indices, count);
    }
    void DrawIndexedTriangleFan(uint32_t type, const void* indices, uint32_t count) {
        native_->DrawIndexedTriangleFan(type, indices, count);
    }
    void SetClearColor(float r, float g, float b, float a) { native_->SetClearColor(r, g, b, a); }
    void SetClearDepth(float depth) { native_->SetClearDepth(depth); }
    void SetCullMode(uint32_t mode) { native_->SetCullMode(mode); }
    void SetDepthFunc(uint32_t code) { native_->SetDepthFunc(code); }
    void SetDepthWrite(uint8_t write) { native_->SetDepthWrite(write); }
    // Takes a centre and a half extent for each axis, not corners: an x range of 0 to 1280 is
    // passed as 640 and 640.
    void SetViewport(float xc, float xh, float yc, float yh, float zc, float zh) {
        native_->SetViewport(xc, xh, yc, yh, zc, zh);
    }
    // The corners are unsigned and not clamped here, so a caller's -1 would arrive as 4294967295.
    void SetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) { native_->SetScissor(x0, y0, x1, y1); }
};

// Adds nothing to the base but its constructors, one of which takes the native device to forward
// to.
class CGraphicsDevice : public CGraphicsDeviceBase {
public:
    using CGraphicsDeviceBase::CGraphicsDeviceBase;
};

// The engine-side render target: the bridge forwards every operation of the
// interface to the native target it holds; engine code only holds these wrappers.
#pragma once

#include "DeviceLayer/Win32RenderTarget.h"

class CRenderTargetBase : public IRenderTarget {
public:
    explicit CRenderTargetBase(IRenderTarget* native) : native_(native) {}
    CRenderTargetBase(const CRenderTargetBase&) = delete;
    CRenderTargetBase& operator=(const CRenderTargetBase&) = delete;

    bool Initialize(const RenderTargetDesc* desc) override { return native_->Initialize(desc); }
    void Release() override { native_->Release(); }
    CSurface* GetColorSurface() const override { return native_->GetColorSurface(); }
    CSurface* GetDepthSurface() const override { return native_->GetDepthSurface(); }
    CTexture* GetColorTexture() const override { return native_->GetColorTexture(); }
    CTexture* GetDepthTexture() const override { return native_->GetDepthTexture(); }
    bool Bind(CSurface* color, CSurface* depth) override { return native_->Bind(color, depth); }
    void Resolve() override { native_->Resolve(); }
    uint32_t GetWidth() const override { return native_->GetWidth(); }
    uint32_t GetHeight() const override { return native_->GetHeight(); }

    IRenderTarget* GetNative() const { return native_; }

protected:
    IRenderTarget* native_;
};

class CRenderTarget : public CRenderTargetBase {
public:
    using CRenderTargetBase::CRenderTargetBase;

    // Native "RenderTargetNativeInstance" then wrapper "RenderTargetGlobalInstance",
    // initialised from the description; null (nothing left allocated) for a null
    // description or any failure.
    static CRenderTarget* Create(const RenderTargetDesc* desc);
    // Releases and frees both halves and clears the caller's pointer; null does nothing.
    static void Destroy(CRenderTarget** target);
};

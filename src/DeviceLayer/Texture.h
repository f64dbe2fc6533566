// The engine-side texture: a wrapper over the native texture with a list link, so
// that every texture made by the pair functions stands in one process-wide list.
#pragma once

#include <cstdint>

#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/Win32Texture.h"
#include "platform/base/LinkedList.h"

class CTextureBase : public NativeBridge<ITexture> {
public:
    using NativeBridge::NativeBridge;

    bool CreateLayerSurface(uint32_t layer, const void* pointer, uint32_t format, uint32_t width, uint32_t height,
                            uint32_t levels) {
        return native_->CreateLayerSurface(layer, pointer, format, width, height, levels);
    }
    bool CreateSurface(const void* pointer, uint32_t format, uint32_t width, uint32_t height, uint32_t levels) {
        return native_->CreateSurface(pointer, format, width, height, levels);
    }
    CSurface* GetLayerSurface(uint32_t layer) const { return native_->GetLayerSurface(layer); }
    CSurface* GetSurface() const { return native_->GetSurface(); }
    void* LockLayer(uint32_t layer, uint32_t mode) { return native_->LockLayer(layer, mode); }
    void UnlockLayer(uint32_t layer) { native_->UnlockLayer(layer); }
    uint32_t GetLayerWidth(uint32_t layer) const { return native_->GetLayerWidth(layer); }
    uint32_t GetWidth() const { return native_->GetWidth(); }
    uint32_t GetLayerHeight(uint32_t layer) const { return native_->GetLayerHeight(layer); }
    uint32_t GetHeight() const { return native_->GetHeight(); }
    float GetScaleU() const { return native_->GetScaleU(); }
    float GetScaleV() const { return native_->GetScaleV(); }
    const char* GetName() const { return native_->GetName(); }
    bool SetLayerPalette(uint32_t layer, uint32_t count, const uint32_t* entries) {
        return native_->SetLayerPalette(layer, count, entries);
    }
    bool SetPalette(uint32_t count, const uint32_t* entries) { return native_->SetPalette(count, entries); }
    bool IsLayerValid(uint32_t layer, uint32_t value) const { return native_->IsLayerValid(layer, value); }
    bool IsValid(uint32_t value) const { return native_->IsValid(value); }
    void* LockLayerPalette(uint32_t layer) { return native_->LockLayerPalette(layer); }
    void* LockPalette() { return native_->LockPalette(); }
    void UnlockLayerPalette(uint32_t layer) { native_->UnlockLayerPalette(layer); }
    void UnlockPalette() { native_->UnlockPalette(); }
    void SetLayerMinFilter(uint32_t layer, int32_t code) { native_->SetLayerMinFilter(layer, code); }
    void SetMinFilter(int32_t code) { native_->SetMinFilter(code); }
    void SetLayerMagFilter(uint32_t layer, int32_t code) { native_->SetLayerMagFilter(layer, code); }
    void SetMagFilter(int32_t code) { native_->SetMagFilter(code); }
    void SetLayerMipFilter(uint32_t layer, int32_t flag) { native_->SetLayerMipFilter(layer, flag); }
    void SetMipFilter(int32_t flag) { native_->SetMipFilter(flag); }
    void SetLayerWrapS(uint32_t layer, int32_t code) { native_->SetLayerWrapS(layer, code); }
    void SetWrapS(int32_t code) { native_->SetWrapS(code); }
    void SetLayerWrapT(uint32_t layer, int32_t code) { native_->SetLayerWrapT(layer, code); }
    void SetWrapT(int32_t code) { native_->SetWrapT(code); }
    uint32_t GetLayerCount() const { return native_->GetLayerCount(); }
};

class CTexture : public Link<CTexture>, public CTextureBase {
public:
    using CTextureBase::CTextureBase;

    // Wrapper "ColorTextureGlobalInstance_<name>" and native
    // "ColorTextureNativeInstance_<name>"; the first description's kind set to colour;
    // null for a null name or any failure (nothing is left allocated). Registered in
    // the texture list on success.
    static CTexture* CreateColor(const char* name, TextureLayerDesc* descs, uint32_t count);
    // One depth layer under "DepthTextureGlobalInstance" / "DepthTextureNativeInstance".
    static CTexture* CreateDepth(const char* name, TextureLayerDesc* desc);
    // Leaves the list, releases and frees both halves, clears the caller's pointer.
    static void Destroy(CTexture** texture);

    // Every texture made by the functions above, in creation order.
    static const LinkedList<CTexture>& List();
};

/*
 * Builds textures from layers that each own a CSurface and share one GL sampler object. Initialize
 * allocates the layer array and hands each description to CreateLayer, which makes the surface and
 * writes the settings straight to the sampler. The layer setters afterwards only store a code and
 * raise a pending flag, and ApplyLayerFilter and ApplyLayerWrap send the stored codes on. Release
 * frees surfaces, array and sampler; it belongs before a second Initialize, which resets the array
 * pointer without freeing it.
 */
#include "DeviceLayer/Win32Texture.h"

#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/GraphicsName.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Win32Surface.h"

namespace {

// The GL value of a filter code; 0 for codes that have none (the sampler keeps its
// filter: the value 1 such codes would hand over is no GL filter).
GLenum MinFilter(int32_t code, int32_t mipmap) {
    if (code == kFilterNearest) return mipmap ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    if (code == kFilterLinear) return mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    return 0;
}

// Takes no mipmap flag because GL accepts only GL_NEAREST and GL_LINEAR for magnification.
GLenum MagFilter(int32_t code) {
    if (code == kFilterNearest) return GL_NEAREST;
    if (code == kFilterLinear) return GL_LINEAR;
    return 0;
}

// Unlike the filter codes, an unknown wrap code is not skipped: it turns into GL_REPEAT, so both
// axes are written on each call.
GLenum Wrap(int32_t code) {
    switch (code) {
        case kWrapMirroredRepeat: return GL_MIRRORED_REPEAT;
        case kWrapClamp: return GL_CLAMP;
        case kWrapMirrorClamp: return GL_MIRROR_CLAMP_EXT;
        default: return GL_REPEAT;
    }
}

}  // namespace

// Needs an existing sampler: CreateLayer generates it first, and ApplyLayerFilter returns while it
// is 0. The two filters are independent, so an unknown min code still lets a valid mag code
// through.
void IWin32Texture::SetSamplerFilter(int32_t minFilter, int32_t magFilter, int32_t mipmap) {
    gfxNoteTextureWrite(this);
    if (const GLenum value = MinFilter(minFilter, mipmap)) {
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(value));
    }
    if (const GLenum value = MagFilter(magFilter)) {
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(value));
    }
}

void IWin32Texture::SetSamplerWrap(int32_t wrapS, int32_t wrapT) {
    gfxNoteTextureWrite(this);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, static_cast<GLint>(Wrap(wrapS)));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, static_cast<GLint>(Wrap(wrapT)));
}

bool IWin32Texture::Initialize(const char* name, TextureLayerDesc* descs, uint32_t count) {
    gfxNoteTextureWrite(this);
    // Cleared before the early returns, so a failed call leaves an empty texture that Layer() and
    // Release() can handle.
    count_ = 0;
    layers_ = nullptr;
    if (count == 0) return false;
    layers_ = static_cast<TextureLayer*>(gDefaultAllocHooks.aligned(sizeof(TextureLayer) * count, 16, "TextureLayer"));
    if (!layers_) return false;
    // The allocation is raw memory. Release passes the surface slot of all count_ layers to
    // CSurface::Destroy, so a layer that was never created must hold null there, not garbage.
    for (uint32_t i = 0; i < count; ++i) layers_[i] = TextureLayer{};
    count_ = count;
    CopyGraphicsName(name_, name);
    // Without descriptions the layers stay empty and the call succeeds; CreateLayerSurface can
    // fill them later.
    if (!descs) return true;
    for (uint32_t i = 0; i < count; ++i) {
        if (!CreateLayer(layers_[i], descs[i])) return false;
    }
    return true;
}

// Makes the layer's surface from its description and puts its settings on the
// texture's sampler (made with the first layer).
bool IWin32Texture::CreateLayer(TextureLayer& layer, TextureLayerDesc& desc) {
    SurfaceDesc surfaceDesc{};
    surfaceDesc.width = desc.width;
    surfaceDesc.height = desc.height;
    surfaceDesc.format = desc.format;
    surfaceDesc.sampleCode = desc.sampleCode;
    surfaceDesc.reserved1 = desc.sampleWord;
    surfaceDesc.renderbuffer = desc.renderbuffer;
    CSurface* surface = nullptr;
    if (desc.kind == kTextureLayerColor) {
        surface = CSurface::CreateColor(&surfaceDesc);
    } else if (desc.kind == kTextureLayerDepth) {
        surface = CSurface::CreateDepth(&surfaceDesc);
    }
    // An unknown kind ends here too, as surface is still null. The layer record is then untouched
    // and no sampler has been made for it.
    if (!surface) return false;
    layer.surface = surface;
    if (sampler_ == 0) glGenSamplers(1, &sampler_);
    SetSamplerFilter(desc.minFilter, desc.magFilter, desc.mipmap);
    SetSamplerWrap(desc.wrapS, desc.wrapT);
    // The full set is kept because ApplyLayerFilter and ApplyLayerWrap resend all codes of their
    // group, even when a setter changed just one.
    layer.minFilter = desc.minFilter;
    layer.magFilter = desc.magFilter;
    layer.mipmap = desc.mipmap;
    layer.wrapS = desc.wrapS;
    layer.wrapT = desc.wrapT;
    // The sampler has just received these codes, so nothing is left to send.
    layer.filterPending = 0;
    layer.wrapPending = 0;
    desc.pitch = surfaceDesc.pitch;
    return true;
}

// The pointer is only tested for null; its contents are not read here. Levels decides the mipmap
// flag alone: 5 gives 1, while 1 or 0 gives 0. The wrap codes come from the zeroed description,
// where 0 is kWrapRepeat.
bool IWin32Texture::CreateLayerSurface(uint32_t layer, const void* pointer, uint32_t format, uint32_t width,
                                       uint32_t height, uint32_t levels) {
    TextureLayer* record = Layer(layer);
    if (!pointer || !record) return false;
    TextureLayerDesc desc{};
    desc.kind = kTextureLayerColor;
    desc.width = width;
    desc.height = height;
    desc.levels = levels;
    desc.format = format;
    desc.minFilter = kFilterLinear;
    desc.magFilter = kFilterLinear;
    desc.mipmap = levels > 1 ? 1 : 0;
    return CreateLayer(*record, desc);
}

void IWin32Texture::Release() {
    gfxNoteTextureWrite(this);
    if (layers_) {
        // Runs from the last layer to the first; testing before the decrement keeps the unsigned
        // index from wrapping, so count_ 3 visits 2, 1, 0.
        for (uint32_t i = count_; i-- > 0;) CSurface::Destroy(&layers_[i].surface);
        gDefaultAllocHooks.free(layers_);
    }
    layers_ = nullptr;
    count_ = 0;
    if (sampler_) {
        glDeleteSamplers(1, &sampler_);
        // Back to 0 so that the next CreateLayer generates a new sampler and a repeated Release
        // skips the delete.
        sampler_ = 0;
    }
}

// Null stands both for an index out of range and for a layer without a surface; the lock, size,
// scale and palette methods rely on this one test.
CSurface* IWin32Texture::GetLayerSurface(uint32_t layer) const {
    const TextureLayer* record = GetLayer(layer);
    return record ? record->surface : nullptr;
}

void* IWin32Texture::LockLayer(uint32_t layer, uint32_t mode) {
    CSurface* surface = GetLayerSurface(layer);
    return surface ? surface->Lock(mode) : nullptr;
}

void IWin32Texture::UnlockLayer(uint32_t layer) {
    if (CSurface* surface = GetLayerSurface(layer)) surface->Unlock();
}

uint32_t IWin32Texture::GetLayerWidth(uint32_t layer) const {
    CSurface* surface = GetLayerSurface(layer);
    return surface ? surface->GetWidth() : 0;
}

uint32_t IWin32Texture::GetLayerHeight(uint32_t layer) const {
    CSurface* surface = GetLayerSurface(layer);
    return surface ? surface->GetHeight() : 0;
}

float IWin32Texture::GetScaleU() const {
    CSurface* surface = GetLayerSurface(0);
    return surface ? surface->GetScaleU() : 0.0f;
}

float IWin32Texture::GetScaleV() const {
    CSurface* surface = GetLayerSurface(0);
    return surface ? surface->GetScaleV() : 0.0f;
}

bool IWin32Texture::SetLayerPalette(uint32_t layer, uint32_t count, const uint32_t* entries) {
    gfxNoteTextureWrite(this);
    if (!IsLayerValid(layer, 1) || count == 0 || !entries) return false;
    CSurface* surface = GetLayerSurface(layer);
    if (!surface) return false;
    void* palette = surface->LockPalette();
    if (!palette) return false;
    // No more entries than the palette holds.
    const uint32_t capacity = surface->GetPaletteSize() / 4;
    // The palette size is in bytes and an entry takes 4: a size of 1024 holds 256 entries, so a
    // count of 300 copies 256, and a count of 16 writes only the first 64 bytes.
    std::memcpy(palette, entries, static_cast<size_t>(count < capacity ? count : capacity) * 4);
    surface->UnlockPalette();
    return true;
}

void* IWin32Texture::LockLayerPalette(uint32_t layer) {
    CSurface* surface = GetLayerSurface(layer);
    return surface ? surface->LockPalette() : nullptr;
}

void IWin32Texture::UnlockLayerPalette(uint32_t layer) {
    if (CSurface* surface = GetLayerSurface(layer)) surface->UnlockPalette();
}

// Touches the record only, not the sampler. A code set on a layer before CreateLayerSurface is
// lost, since CreateLayer overwrites the settings and clears the flags.
void IWin32Texture::SetLayerMinFilter(uint32_t layer, int32_t code) {
    gfxNoteTextureWrite(this);
    if (TextureLayer* record = Layer(layer)) {
        record->minFilter = code;
        record->filterPending = 1;
    }
}

void IWin32Texture::SetLayerMagFilter(uint32_t layer, int32_t code) {
    gfxNoteTextureWrite(this);
    if (TextureLayer* record = Layer(layer)) {
        record->magFilter = code;
        record->filterPending = 1;
    }
}

void IWin32Texture::SetLayerMipFilter(uint32_t layer, int32_t flag) {
    gfxNoteTextureWrite(this);
    if (TextureLayer* record = Layer(layer)) {
        record->mipmap = flag;
        record->filterPending = 1;
    }
}

// Wrap has its own pending flag, so a wrap change does not make ApplyLayerFilter resend the
// filters.
void IWin32Texture::SetLayerWrapS(uint32_t layer, int32_t code) {
    gfxNoteTextureWrite(this);
    if (TextureLayer* record = Layer(layer)) {
        record->wrapS = code;
        record->wrapPending = 1;
    }
}

void IWin32Texture::SetLayerWrapT(uint32_t layer, int32_t code) {
    gfxNoteTextureWrite(this);
    if (TextureLayer* record = Layer(layer)) {
        record->wrapT = code;
        record->wrapPending = 1;
    }
}

void IWin32Texture::ApplyLayerFilter(uint32_t layer) {
    TextureLayer* record = Layer(layer);
    // With no sampler yet the flag stays raised, so the setting is not dropped and a later call
    // can still send it.
    if (!record || !record->filterPending || sampler_ == 0) return;
    SetSamplerFilter(record->minFilter, record->magFilter, record->mipmap);
    record->filterPending = 0;
}

void IWin32Texture::ApplyLayerWrap(uint32_t layer) {
    TextureLayer* record = Layer(layer);
    if (!record || !record->wrapPending || sampler_ == 0) return;
    SetSamplerWrap(record->wrapS, record->wrapT);
    record->wrapPending = 0;
}

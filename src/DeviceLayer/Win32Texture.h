// A texture is a named object of one or more layers; each layer owns one surface
// and keeps its own filter and wrap settings, which reach the texture's one sampler
// object only when a shader set binds that layer. Render targets, the game's texture
// files and the primitive renderer's textures are all textures.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

class CSurface;

// Filter codes: 0 nearest, 1 linear (with the mipmap flag: nearest-mipmap-nearest,
// linear-mipmap-linear); any other code leaves the sampler's filter as it is.
// Wrap codes: 0 repeat, 1 mirrored repeat, 2 clamp, 3 mirror-clamp; others repeat.
enum : int32_t {
    kFilterNearest = 0,
    kFilterLinear = 1,
    kWrapRepeat = 0,
    kWrapMirroredRepeat = 1,
    kWrapClamp = 2,
    kWrapMirrorClamp = 3,
};

// Layer kinds of a description.
enum : uint32_t {
    kTextureLayerColor = 0,
    kTextureLayerDepth = 1,
};

// One layer's description; callers pass an array of them, one per layer.
struct TextureLayerDesc {
    uint32_t kind;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;   // output: the surface's pitch (its width) after creation
    uint32_t levels;  // only CreateLayerSurface reads it (the mipmap flag)
    uint32_t reserved0;
    uint32_t format;  // a pixel format code of the surfaces
    int32_t minFilter;
    int32_t magFilter;
    int32_t mipmap;
    int32_t wrapS;
    int32_t wrapT;
    uint32_t sampleCode;
    uint32_t sampleWord;  // copied to the surface description's word after the sample code
    uint32_t renderbuffer;
};

struct TextureLayer {
    int32_t minFilter;
    int32_t magFilter;
    int32_t mipmap;
    uint8_t filterPending;
    int32_t wrapS;
    int32_t wrapT;
    uint8_t wrapPending;
    CSurface* surface;  // owned
};

class ITexture {
public:
    virtual ~ITexture() = default;
    // Allocates count layers and, when descriptions are given, creates them in order
    // (the first failure stops, keeping the layers made so far).
    virtual bool Initialize(const char* name, TextureLayerDesc* descs, uint32_t count) = 0;
    virtual void Release() = 0;
    // A colour layer of that size and format, linear filters (mipmapped when levels
    // is above 1), repeat on both axes.
    virtual bool CreateLayerSurface(uint32_t layer, const void* pointer, uint32_t format, uint32_t width,
                                    uint32_t height, uint32_t levels) = 0;
    virtual bool CreateSurface(const void* pointer, uint32_t format, uint32_t width, uint32_t height,
                               uint32_t levels) = 0;
    virtual CSurface* GetLayerSurface(uint32_t layer) const = 0;
    virtual CSurface* GetSurface() const = 0;
    virtual void* LockLayer(uint32_t layer, uint32_t mode) = 0;
    virtual void UnlockLayer(uint32_t layer) = 0;
    virtual uint32_t GetLayerWidth(uint32_t layer) const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetLayerHeight(uint32_t layer) const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual float GetScaleU() const = 0;
    virtual float GetScaleV() const = 0;
    virtual const char* GetName() const = 0;
    // Copies at most the palette's size of the count 32-bit entries.
    virtual bool SetLayerPalette(uint32_t layer, uint32_t count, const uint32_t* entries) = 0;
    virtual bool SetPalette(uint32_t count, const uint32_t* entries) = 0;
    virtual bool IsLayerValid(uint32_t layer, uint32_t value) const = 0;
    virtual bool IsValid(uint32_t value) const = 0;
    virtual void* LockLayerPalette(uint32_t layer) = 0;
    virtual void* LockPalette() = 0;
    virtual void UnlockLayerPalette(uint32_t layer) = 0;
    virtual void UnlockPalette() = 0;
    virtual void SetLayerMinFilter(uint32_t layer, int32_t code) = 0;
    virtual void SetMinFilter(int32_t code) = 0;
    virtual void SetLayerMagFilter(uint32_t layer, int32_t code) = 0;
    virtual void SetMagFilter(int32_t code) = 0;
    virtual void SetLayerMipFilter(uint32_t layer, int32_t flag) = 0;
    virtual void SetMipFilter(int32_t flag) = 0;
    virtual void SetLayerWrapS(uint32_t layer, int32_t code) = 0;
    virtual void SetWrapS(int32_t code) = 0;
    virtual void SetLayerWrapT(uint32_t layer, int32_t code) = 0;
    virtual void SetWrapT(int32_t code) = 0;
    virtual uint32_t GetLayerCount() const = 0;
};

class IWin32Texture : public ITexture {
public:
    static constexpr size_t kNameCapacity = 128;

    bool Initialize(const char* name, TextureLayerDesc* descs, uint32_t count) override;
    void Release() override;
    bool CreateLayerSurface(uint32_t layer, const void* pointer, uint32_t format, uint32_t width, uint32_t height,
                            uint32_t levels) override;
    bool CreateSurface(const void* pointer, uint32_t format, uint32_t width, uint32_t height,
                       uint32_t levels) override {
        return CreateLayerSurface(0, pointer, format, width, height, levels);
    }
    CSurface* GetLayerSurface(uint32_t layer) const override;
    CSurface* GetSurface() const override { return GetLayerSurface(0); }
    void* LockLayer(uint32_t layer, uint32_t mode) override;
    void UnlockLayer(uint32_t layer) override;
    uint32_t GetLayerWidth(uint32_t layer) const override;
    uint32_t GetWidth() const override { return GetLayerWidth(0); }
    uint32_t GetLayerHeight(uint32_t layer) const override;
    uint32_t GetHeight() const override { return GetLayerHeight(0); }
    float GetScaleU() const override;
    float GetScaleV() const override;
    const char* GetName() const override { return name_; }
    bool SetLayerPalette(uint32_t layer, uint32_t count, const uint32_t* entries) override;
    bool SetPalette(uint32_t count, const uint32_t* entries) override { return SetLayerPalette(0, count, entries); }
    bool IsLayerValid(uint32_t layer, uint32_t value) const override {
        return layers_ && layer < count_ && value != 0;
    }
    bool IsValid(uint32_t value) const override { return IsLayerValid(0, value); }
    void* LockLayerPalette(uint32_t layer) override;
    void* LockPalette() override { return LockLayerPalette(0); }
    void UnlockLayerPalette(uint32_t layer) override;
    void UnlockPalette() override { UnlockLayerPalette(0); }
    void SetLayerMinFilter(uint32_t layer, int32_t code) override;
    void SetMinFilter(int32_t code) override { SetLayerMinFilter(0, code); }
    void SetLayerMagFilter(uint32_t layer, int32_t code) override;
    void SetMagFilter(int32_t code) override { SetLayerMagFilter(0, code); }
    void SetLayerMipFilter(uint32_t layer, int32_t flag) override;
    void SetMipFilter(int32_t flag) override { SetLayerMipFilter(0, flag); }
    void SetLayerWrapS(uint32_t layer, int32_t code) override;
    void SetWrapS(int32_t code) override { SetLayerWrapS(0, code); }
    void SetLayerWrapT(uint32_t layer, int32_t code) override;
    void SetWrapT(int32_t code) override { SetLayerWrapT(0, code); }
    uint32_t GetLayerCount() const override { return count_; }

    // Used by shader sets when they bind a layer: a pending filter or wrap setting
    // goes to the sampler, and the pending flag is cleared.
    void ApplyLayerFilter(uint32_t layer);
    void ApplyLayerWrap(uint32_t layer);
    GLuint GetSampler() const { return sampler_; }
    const TextureLayer* GetLayer(uint32_t layer) const { return layers_ && layer < count_ ? &layers_[layer] : nullptr; }

private:
    TextureLayer* Layer(uint32_t layer) { return layers_ && layer < count_ ? &layers_[layer] : nullptr; }
    bool CreateLayer(TextureLayer& layer, TextureLayerDesc& desc);
    void SetSamplerFilter(int32_t minFilter, int32_t magFilter, int32_t mipmap);
    void SetSamplerWrap(int32_t wrapS, int32_t wrapT);

    char name_[kNameCapacity] = {};
    uint32_t count_ = 0;
    TextureLayer* layers_ = nullptr;
    GLuint sampler_ = 0;
};

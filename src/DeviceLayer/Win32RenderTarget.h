// A render target is a framebuffer object with a colour texture and a depth texture
// of one size, optionally doubled by a multisampled framebuffer (its textures are
// renderbuffers) that is resolved into the single-sampled colour when drawing ends.
// The device's offscreen target and the render environment's targets are these.
#pragma once

#include <GL/glew.h>

#include <cstdint>

class CSurface;
class CTexture;

// What Initialize takes. A colour or depth format of 0 means no such texture;
// formats are the surface codes (6 RGBA8, 0x10002 depth 24 with stencil 8); sample
// codes 0 none, 1 two, 2 four.
struct RenderTargetDesc {
    uint32_t width;
    uint32_t height;
    uint32_t colorFormat;
    uint32_t sampleCode;
    uint32_t depthFormat;
};

class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    virtual bool Initialize(const RenderTargetDesc* desc) = 0;
    virtual void Release() = 0;
    virtual CSurface* GetColorSurface() const = 0;
    virtual CSurface* GetDepthSurface() const = 0;
    virtual CTexture* GetColorTexture() const = 0;
    virtual CTexture* GetDepthTexture() const = 0;
    // Attaches the given surfaces (null: the target's own) and makes the target the
    // drawing destination, with viewport and scissor over the whole surface. Fails,
    // changing nothing, when there is nothing to attach.
    virtual bool Bind(CSurface* color, CSurface* depth) = 0;
    // Copies the multisampled colour into the colour texture; binds framebuffer 0.
    virtual void Resolve() = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
};

class IWin32RenderTarget : public IRenderTarget {
public:
    bool Initialize(const RenderTargetDesc* desc) override;
    void Release() override;
    CSurface* GetColorSurface() const override;
    CSurface* GetDepthSurface() const override;
    CTexture* GetColorTexture() const override { return color_; }
    CTexture* GetDepthTexture() const override { return depth_; }
    bool Bind(CSurface* color, CSurface* depth) override;
    void Resolve() override;
    uint32_t GetWidth() const override { return width_; }
    uint32_t GetHeight() const override { return height_; }

    GLuint GetFramebuffer() const { return framebuffer_; }
    GLuint GetMultisampleFramebuffer() const { return multisampleFramebuffer_; }
    CTexture* GetMultisampleColorTexture() const { return multisampleColor_; }
    CTexture* GetMultisampleDepthTexture() const { return multisampleDepth_; }

private:
    GLuint framebuffer_ = 0;
    GLuint multisampleFramebuffer_ = 0;
    CTexture* color_ = nullptr;
    CTexture* depth_ = nullptr;
    CTexture* multisampleColor_ = nullptr;
    CTexture* multisampleDepth_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t sampleCode_ = 0;
};

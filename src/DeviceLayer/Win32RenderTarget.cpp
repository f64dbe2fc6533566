/*
 * Initialize creates the textures and framebuffers but attaches nothing; Bind attaches surfaces on
 * each call, so a caller can substitute its own, and directs drawing at them. With a sample code,
 * Bind prepares both framebuffers and leaves the multisampled one bound, and Resolve then copies
 * its colour into whatever colour surface the single-sampled one holds. Each Bind is therefore to
 * be followed by Resolve once drawing ends, before the colour is used. Release deletes the
 * framebuffers and textures.
 */
#include "DeviceLayer/Win32RenderTarget.h"

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32Surface.h"
#include "DeviceLayer/Win32Texture.h"

namespace {

// The one-layer description of a target texture: linear, clamped, one level; the
// multisampled ones are renderbuffers with the target's sample code.
TextureLayerDesc TargetLayer(const RenderTargetDesc& desc, uint32_t format, bool multisample) {
    TextureLayerDesc layer{};
    layer.kind = kTextureLayerColor;
    layer.width = desc.width;
    layer.height = desc.height;
    layer.levels = 1;
    layer.format = format;
    layer.minFilter = kFilterLinear;
    layer.magFilter = kFilterLinear;
    layer.wrapS = kWrapClamp;
    layer.wrapT = kWrapClamp;
    if (multisample) {
        layer.sampleCode = desc.sampleCode;
        layer.renderbuffer = 1;
    }
    return layer;
}

// Null passes through here and through NativeOf, so a texture the target lacks ends up as a
// detached attachment point.
CSurface* LayerZeroSurface(CTexture* texture) {
    return texture ? texture->GetLayerSurface(0) : nullptr;
}

IWin32Surface* NativeOf(CSurface* surface) {
    return surface ? static_cast<IWin32Surface*>(surface->GetNative()) : nullptr;
}

// Attaches a surface at its kind's point of the bound framebuffer, or clears the
// point when there is none.
void AttachOrDetach(IWin32Surface* surface, GLenum attachment) {
    // The surface picks its own attachment point; the attachment argument matters only for
    // clearing.
    if (surface) {
        surface->AttachToFramebuffer();
        return;
    }
    // An earlier Bind may have left a renderbuffer or a texture at this point, so both kinds are
    // set to none.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
}

// Generates a framebuffer and binds it once, so that it exists as an object.
GLuint MakeFramebuffer() {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Leaves framebuffer 0 bound, not the one that was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return framebuffer;
}

}  // namespace

// On failure the textures made so far stay in the members, and Release is what frees them.
bool IWin32RenderTarget::Initialize(const RenderTargetDesc* desc) {
    if (!desc) return false;
    width_ = desc->width;
    height_ = desc->height;
    sampleCode_ = desc->sampleCode;
    if (desc->colorFormat) {
        TextureLayerDesc layer = TargetLayer(*desc, desc->colorFormat, false);
        color_ = CTexture::CreateColor("RenderColorTarget", &layer, 1);
        if (!color_) return false;
        // The single-sampled texture is needed as well: the multisampled one is a renderbuffer,
        // which shaders cannot sample, so its content has to be resolved into a texture.
        if (sampleCode_) {
            TextureLayerDesc multisample = TargetLayer(*desc, desc->colorFormat, true);
            multisampleColor_ = CTexture::CreateColor("MultisampleColorTarget", &multisample, 1);
            if (!multisampleColor_) return false;
        }
    }
    if (desc->depthFormat) {
        TextureLayerDesc layer = TargetLayer(*desc, desc->depthFormat, false);
        depth_ = CTexture::CreateDepth("RenderDepthStencilTarget", &layer);
        if (!depth_) return false;
        if (sampleCode_) {
            TextureLayerDesc multisample = TargetLayer(*desc, desc->depthFormat, true);
            multisampleDepth_ = CTexture::CreateDepth("MultisampleDepthStencilTarget", &multisample);
            if (!multisampleDepth_) return false;
        }
    }
    framebuffer_ = MakeFramebuffer();
    if (sampleCode_) multisampleFramebuffer_ = MakeFramebuffer();
    return true;
}

void IWin32RenderTarget::Release() {
    // Framebuffers go before the textures, so none outlives what is attached to it. Zeroing the
    // handles makes a later Bind fail at its first check.
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (multisampleFramebuffer_) glDeleteFramebuffers(1, &multisampleFramebuffer_);
    framebuffer_ = multisampleFramebuffer_ = 0;
    CTexture::Destroy(&multisampleDepth_);
    CTexture::Destroy(&depth_);
    CTexture::Destroy(&multisampleColor_);
    CTexture::Destroy(&color_);
}

CSurface* IWin32RenderTarget::GetColorSurface() const {
    return LayerZeroSurface(color_);
}

CSurface* IWin32RenderTarget::GetDepthSurface() const {
    return LayerZeroSurface(depth_);
}

bool IWin32RenderTarget::Bind(CSurface* color, CSurface* depth) {
    if (framebuffer_ == 0 || (sampleCode_ != 0 && multisampleFramebuffer_ == 0)) return false;
    // Each argument falls back on its own: Bind(other, nullptr) draws colour into other while
    // using the target's own depth.
    IWin32Surface* colorNative = NativeOf(color ? color : GetColorSurface());
    IWin32Surface* depthNative = NativeOf(depth ? depth : GetDepthSurface());
    if (!colorNative && !depthNative) return false;

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    AttachOrDetach(colorNative, GL_COLOR_ATTACHMENT0);
    AttachOrDetach(depthNative, GL_DEPTH_ATTACHMENT);
    // The size comes from the single-sampled surfaces, as the multisampled ones match.
    IWin32Surface* sized = colorNative ? colorNative : depthNative;

    if (sampleCode_) {
        // A multisampled texture takes the place even of a surface the caller passed; that surface
        // stays on the single-sampled framebuffer and receives the colour in Resolve. Where the
        // target has no multisampled texture of a kind, the surface chosen above is kept.
        if (IWin32Surface* surface = NativeOf(LayerZeroSurface(multisampleColor_))) colorNative = surface;
        if (IWin32Surface* surface = NativeOf(LayerZeroSurface(multisampleDepth_))) depthNative = surface;
        // Drawing goes to the multisampled framebuffer until Resolve.
        glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer_);
        AttachOrDetach(colorNative, GL_COLOR_ATTACHMENT0);
        AttachOrDetach(depthNative, GL_DEPTH_ATTACHMENT);
    }

    // This state is global to the context and is not put back here, so later drawing with depth or
    // stencil has to set its own.
    if (!depthNative) {
        // Without depth nothing may test or write depth or stencil.
        gfxSetDepthFunc(7);
        gfxSetDepthWrite(0);
        glStencilFunc(GL_ALWAYS, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0);
    }

    // A 640 x 480 surface gives 320, 320, 240, 240: -1..1 scaled by 320 and moved by 320 covers
    // 0..640.
    const uint32_t halfWidth = sized->GetWidth() / 2;
    const uint32_t halfHeight = sized->GetHeight() / 2;
    gfxSetViewport(static_cast<float>(halfWidth), static_cast<float>(halfWidth), static_cast<float>(halfHeight),
                   static_cast<float>(halfHeight), 0.5f, 0.5f);
    // The last two arguments name the last pixel inside, here 639 and 479 for 640 x 480.
    gfxSetScissor(0, 0, sized->GetWidth() - 1, sized->GetHeight() - 1);
    return true;
}

void IWin32RenderTarget::Resolve() {
    if (sampleCode_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer_);
        const GLint w = static_cast<GLint>(width_);
        const GLint h = static_cast<GLint>(height_);
        // Source and destination rectangles are equal because OpenGL does not scale a multisampled
        // blit. Depth is not copied.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // GL_FRAMEBUFFER resets the draw and read bindings together; without a sample code this is all
    // that Resolve does.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

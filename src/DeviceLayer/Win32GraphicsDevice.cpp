#include "DeviceLayer/Win32GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/PostEffect.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32RenderTarget.h"
#include "DeviceLayer/Win32ShaderSet.h"
#include "DeviceLayer/Win32Surface.h"
#include "platform/win32/Win32Gl.h"
#include "platform/win32/Win32Window.h"

namespace {

// One built-in set: its programs from the SHADER resources and its vertex layout on
// stream 0 (position, then texture coordinate set 0 when textured, then colour).
struct BuiltInShaderSet {
    const char* name;
    uint32_t id;
    const char* vertexName;
    uint32_t vertexResource;
    const char* fragmentName;
    uint32_t fragmentResource;
    bool blend;
    enum Layout { kPositionOnly, kFlat, kTextured } layout;
    bool linkAtStart;  // the window's frames draw through it: a failed link stops the start
};

constexpr BuiltInShaderSet kBuiltInShaderSets[] = {
    {"clear", 0, "clear_vp", 1000, "clear_fp", 1001, false, BuiltInShaderSet::kPositionOnly, true},
    {"draw2dflat", 1, "draw2dflat_vp", 1002, "draw2dflat_fp", 1003, true, BuiltInShaderSet::kFlat, true},
    {"draw2dtex", 2, "draw2dtex_vp", 1004, "draw2dtex_fp", 1005, true, BuiltInShaderSet::kTextured, true},
    {"draw2dtex_noblend", 2, "draw2dtex_vp", 1004, "draw2dtex_fp", 1005, false, BuiltInShaderSet::kTextured, true},
    {"draw3dflat", 4, "draw3dflat_vp", 1007, "draw3dflat_fp", 1008, true, BuiltInShaderSet::kFlat, false},
    {"draw3dtex", 5, "draw3dtex_vp", 1009, "draw3dtex_fp", 1010, true, BuiltInShaderSet::kTextured, false},
};

// Blending with source alpha; without it only the equation is cleared.
ShaderSetBlendDesc BuiltInBlend(bool blend) {
    ShaderSetBlendDesc desc{};
    desc.colorEquation = blend ? 2 : 0;
    desc.srcColorFactor = 4;
    desc.dstColorFactor = 5;
    desc.srcAlphaFactor = 4;
    desc.dstAlphaFactor = 8;
    return desc;
}

bool DeclareLayout(CShaderSet* set, BuiltInShaderSet::Layout layout) {
    set->ClearVertexElements();
    set->ClearVertexStreams();
    switch (layout) {
        case BuiltInShaderSet::kPositionOnly:
            return set->BindPosition(0, 0, kElementFloat, 2) && set->AddVertexStream(8, 0, 0) &&
                   set->CommitVertexDeclaration();
        case BuiltInShaderSet::kFlat:
            return set->BindPosition(0, 0, kElementFloat, 3) &&
                   set->BindColor(0, 12, kElementUnsignedByteNormalized, 4) && set->AddVertexStream(16, 0, 0) &&
                   set->CommitVertexDeclaration();
        case BuiltInShaderSet::kTextured:
            return set->BindPosition(0, 0, kElementFloat, 3) && set->BindTexCoord(0, 0, 12, kElementFloat, 2) &&
                   set->BindColor(0, 20, kElementUnsignedByteNormalized, 4) && set->AddVertexStream(24, 0, 0) &&
                   set->CommitVertexDeclaration();
    }
    return false;
}

// A float to an int, clamped to the int range first (NaN gives 0).
int32_t ClampToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

IWin32Surface* NativeOf(CSurface* surface) {
    return surface ? static_cast<IWin32Surface*>(surface->GetNative()) : nullptr;
}

// The corner (x, y) of the window blit's quad in normalised device coordinates: the
// quad is symmetric about the origin, so the drawn rectangle's centre enters only here.
struct BlitExtent {
    float x, y;
};
BlitExtent BlitExtentOf(float centreX, float centreY, float drawnWidth, float drawnHeight, float outputWidth,
                        float outputHeight) {
    return {((drawnWidth * 0.5f + centreX) / outputWidth) * 2.0f - 1.0f,
            ((drawnHeight * 0.5f + centreY) / outputHeight) * 2.0f - 1.0f};
}

// The window blit's vertex: the layout of the "draw2dtex" sets.
struct BlitVertex {
    float x, y, z;
    float u, v;
    uint8_t rgba[4];
};
static_assert(sizeof(BlitVertex) == 24);

}  // namespace

bool IWin32GraphicsDevice::Initialize(const DisplayDesc* desc) {
    if (!desc) return false;
    const float halfWidth = static_cast<float>(desc->targetWidth >> 1);
    const float halfHeight = static_cast<float>(desc->targetHeight >> 1);
    scaleScissor_ = 0;
    SetViewport(halfWidth, halfWidth, halfHeight, halfHeight, 0.5f, 0.5f);
    SetScissor(0, 0, desc->targetWidth - 1, desc->targetHeight - 1);
    scaleScissor_ = 1;

    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const RenderTargetDesc target = {desc->targetWidth, desc->targetHeight, 6, desc->sampleCode, 0x10002};
    offscreen_ = CRenderTarget::Create(&target);
    if (!offscreen_) return false;
    defaultColor_ = offscreen_->GetColorSurface();
    defaultDepth_ = offscreen_->GetDepthSurface();
    if (!defaultColor_ || !defaultDepth_) return false;

    container_ = CShaderContainer::Create();
    if (!container_ || !CreateBuiltInSets() || !CreateClearTriangle()) return false;
    // The window blit's set, found once (each find adds a reference).
    blitSet_ = container_->FindShaderSetByName("draw2dtex_noblend");

    ready_ = 1;
    frameRate_ = 60.0f;
    frameDelta_ = 1.0f;
    userValue_ = 1;
    clearColor_[0] = 0.09f;
    clearColor_[1] = 0.13f;
    clearColor_[2] = 0.5f;
    clearColor_[3] = 1.0f;
    clearDepth_ = 1.0f;
    // The first frame measures one frame, not the time since the timer's zero.
    lastStamp_ = static_cast<uint64_t>(gfxReadFrameClock()) * 1000;

    glEnable(GL_DEPTH_TEST);
    glPointSize(15.0f);
    // The only lines drawn are the one-pixel rules of window text.
    glLineWidth(1.0f);
    SpfxInitialize();
    return true;
}

bool IWin32GraphicsDevice::CreateBuiltInSets() {
    int slot = 0;
    for (const BuiltInShaderSet& entry : kBuiltInShaderSets) {
        CShaderProgram* vertex = container_->CreateVertexProgram(entry.vertexName, &entry.vertexResource);
        CShaderProgram* fragment = container_->CreateFragmentProgram(entry.fragmentName, &entry.fragmentResource);
        if (!vertex || !fragment) return false;
        const ShaderSetBlendDesc blend = BuiltInBlend(entry.blend);
        CShaderSet* set = container_->CreateShaderSetFromPrograms(entry.name, entry.id, vertex, fragment, &blend);
        if (!set || (entry.linkAtStart && !set->GetWin32()->Link()) || !DeclareLayout(set, entry.layout))
            return false;
        builtInSets_[slot++] = set;
    }
    return true;
}

// The full-screen triangle of the "clear" set, kept for the life of the process.
bool IWin32GraphicsDevice::CreateClearTriangle() {
    static const float kTriangle[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    static const uint16_t kIndices[3] = {0, 1, 2};
    const GpuMemFunctionTable& gpu = GpuMemFunctions;
    if (!gpu.handleCreate(&clearVertices_) || !gpu.allocAgain(sizeof(kTriangle), clearVertices_, 2)) return false;
    if (!gpu.handleCreate(&clearIndices_) || !gpu.allocAgain(sizeof(kIndices), clearIndices_, 2)) return false;
    clearVertexData_ = gpu.getAddress(clearVertices_, 1);
    clearIndexData_ = gpu.getAddress(clearIndices_, 1);
    std::memcpy(clearVertexData_, kTriangle, sizeof(kTriangle));
    std::memcpy(clearIndexData_, kIndices, sizeof(kIndices));
    return true;
}

void IWin32GraphicsDevice::Finalize() {
    SpfxFinalize();
    glFinish();
    if (currentSet_) currentSet_->End();
    currentSet_ = nullptr;
    if (container_ && blitSet_) container_->ReleaseShaderSet(blitSet_);
    blitSet_ = nullptr;
    for (CShaderSet*& set : builtInSets_) set = nullptr;
    CShaderContainer::Destroy(&container_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint* framebuffer : {&framebuffer_, &copyFramebuffer_}) {
        if (*framebuffer) glDeleteFramebuffers(1, framebuffer);
        *framebuffer = 0;
    }
    if (texelSampler_) {
        glDeleteSamplers(1, &texelSampler_);
        texelSampler_ = 0;
    }
    CRenderTarget::Destroy(&offscreen_);
    currentTarget_ = nullptr;
    defaultColor_ = defaultDepth_ = nullptr;
    // Nothing draws the clear triangle once the device has ended.
    for (GpuMemHandle** block : {&clearVertices_, &clearIndices_}) {
        GpuMemFunctions.free(*block);
        GpuMemFunctions.handleDestroy(block);
    }
    clearVertexData_ = clearIndexData_ = nullptr;
}

void IWin32GraphicsDevice::Clear(uint32_t) {
    ClearBuffers(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void IWin32GraphicsDevice::ClearBuffers(GLbitfield buffers) {
    SetDepthWrite(1);
    glClearDepth(clearDepth_);
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    glClear(buffers);
}

// The colour clear ignores the depth mask, so this one leaves depth writing as it is.
void IWin32GraphicsDevice::ClearColor() {
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void IWin32GraphicsDevice::ClearDepthStencil() {
    ClearBuffers(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool IWin32GraphicsDevice::CopyTextureToTarget(CTexture* source) {
    if (gfxFullPipeline() || !source || !offscreen_ || currentTarget_ != offscreen_) return false;
    // The draw it stands for writes every fragment as the program outputs it.
    const IWin32ShaderSet* set = currentSet_ ? currentSet_->GetWin32() : nullptr;
    if (!set || set->Blends() || set->GetAlphaTestMode() != 1) return false;
    if (depthFunc_ != kDepthAlways || depthWrite_ || cullMode_ != kCullNone) return false;
    const auto* target = static_cast<const IWin32RenderTarget*>(offscreen_->GetNative());
    IWin32Surface* to = NativeOf(offscreen_->GetColorSurface());
    IWin32Surface* from = NativeOf(source->GetLayerSurface(0));
    if (!target || target->GetMultisampleFramebuffer() != 0 || !to || !from || from == to ||
        from->IsRenderbuffer() || from->GetKind() != kSurfaceColor) {
        return false;
    }
    const auto width = static_cast<int32_t>(to->GetWidth());
    const auto height = static_cast<int32_t>(to->GetHeight());
    if (static_cast<int32_t>(from->GetWidth()) != width || static_cast<int32_t>(from->GetHeight()) != height ||
        from->GetFormat() != to->GetFormat()) {
        return false;
    }
    const int32_t whole[4] = {0, 0, width, height};
    if (std::memcmp(viewport_, whole, sizeof whole) != 0) return false;
    // The scissor covers the target, or what the draw clip leaves of it: the copy
    // then writes the very pixels the draw would, those inside the scissor.
    int32_t region[4] = {0, 0, width, height};
    if (clipOn_) {
        const int32_t x0 = std::clamp(clip_[0], 0, width), x1 = std::clamp(clip_[2], x0, width);
        const int32_t y0 = std::clamp(clip_[1], 0, height), y1 = std::clamp(clip_[3], y0, height);
        const int32_t clipped[4] = {x0, height - y1, x1 - x0, y1 - y0};
        std::memcpy(region, clipped, sizeof region);
    }
    if (std::memcmp(scissor_, region, sizeof region) != 0) return false;
    if (copyFramebuffer_ == 0) glGenFramebuffers(1, &copyFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from->GetImageName(), 0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // The scissor covers the target; off, the copy can be a plain memory copy.
        glDisable(GL_SCISSOR_TEST);
        const int32_t right = region[0] + region[2], top = region[1] + region[3];
        glBlitFramebuffer(region[0], region[1], right, top, region[0], region[1], right, top, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glEnable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target->GetFramebuffer());
    return complete;
}

PresentCallback IWin32GraphicsDevice::SetPresentCallback(PresentCallback callback, uintptr_t first,
                                                         uintptr_t second) {
    if (!callback) return nullptr;
    const PresentCallback previous = present_;
    present_ = callback;
    presentWords_[0] = first;
    presentWords_[1] = second;
    return previous;
}

bool IWin32GraphicsDevice::SetRenderTarget(CRenderTarget* target, CSurface* color, CSurface* depth, uint32_t) {
    if (!target) {
        SetRenderSurfaces(color, depth);
        return true;
    }
    if (target == offscreen_ || (color && color == defaultColor_)) ++offscreenBinds_;
    scaleScissor_ = 0;
    const bool bound = target->Bind(color, depth);
    currentTarget_ = target;
    scaleScissor_ = 1;
    return bound;
}

// Viewport and scissor over a whole surface, in pixels.
void IWin32GraphicsDevice::SetSurfaceViewport(CSurface* surface) {
    const uint32_t width = surface->GetWidth();
    const uint32_t height = surface->GetHeight();
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    scaleScissor_ = 0;
    SetViewport(halfWidth, halfWidth, halfHeight, halfHeight, 0.5f, 0.5f);
    SetScissor(0, 0, width - 1, height - 1);
    scaleScissor_ = 1;
}

void IWin32GraphicsDevice::SetRenderSurfaces(CSurface* color, CSurface* depth) {
    // Whatever is bound here may draw into the offscreen target's colour.
    ++offscreenBinds_;
    if (!color && !depth && offscreen_) {
        offscreen_->Bind(nullptr, nullptr);
        currentTarget_ = offscreen_;
        return;
    }
    if (!color) color = defaultColor_;
    if (!depth) depth = defaultDepth_;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    IWin32Surface* colorNative = NativeOf(color);
    if (colorNative) {
        colorNative->AttachToFramebuffer();
        SetSurfaceViewport(color);
    }
    if (IWin32Surface* depthNative = NativeOf(depth)) {
        depthNative->AttachToFramebuffer();
        if (!colorNative) SetSurfaceViewport(depth);
    }
}

void IWin32GraphicsDevice::EndRenderTarget() {
    if (currentTarget_) {
        currentTarget_->Resolve();
        currentTarget_ = nullptr;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

CShaderSet* IWin32GraphicsDevice::GetOrCreateShaderSet(const char* name, uint32_t id, const char* vertexName,
                                                       const char* fragmentName, const ShaderSetBlendDesc* blend) {
    if (!container_) return nullptr;
    if (CShaderSet* found = container_->FindShaderSetByName(name)) return found;
    CShaderProgram* vertex = container_->FindVertexProgram(vertexName);
    CShaderProgram* fragment = container_->FindFragmentProgram(fragmentName);
    if (!vertex || !fragment) {
        // The find that hit took a reference no set will hold.
        container_->ReleaseProgram(vertex);
        container_->ReleaseProgram(fragment);
        return nullptr;
    }
    return container_->CreateShaderSetFromPrograms(name, id, vertex, fragment, blend);
}

CShaderSet* IWin32GraphicsDevice::FindShaderSetById(uint32_t id) {
    return container_ ? container_->FindShaderSetById(id) : nullptr;
}

CShaderSet* IWin32GraphicsDevice::FindShaderSetByName(const char* name) {
    return container_ ? container_->FindShaderSetByName(name) : nullptr;
}

bool IWin32GraphicsDevice::UseShaderSetByName(const char* name) {
    CShaderSet* set = FindShaderSetByName(name);
    return set && UseShaderSet(set, 1);
}

bool IWin32GraphicsDevice::UseShaderSet(CShaderSet* set, uint32_t argument) {
    if (!set) return false;
    EndShaderSet();
    currentSet_ = set;
    return set->Begin(argument);
}

void IWin32GraphicsDevice::EndShaderSet() {
    if (currentSet_) currentSet_->End();
    currentSet_ = nullptr;
}

void IWin32GraphicsDevice::SetVertexStream(uint32_t stream, const void* data) {
    if (currentSet_) currentSet_->GetWin32()->SetVertexStream(stream, data);
}

void IWin32GraphicsDevice::SetShaderTextureUnitLayer(int32_t unit, CTexture* texture, uint32_t layer) {
    if (currentSet_) currentSet_->SetTextureUnit(unit, texture, layer);
}

void IWin32GraphicsDevice::DrawIndexed(GLenum mode, uint32_t indexType, const void* indices, uint32_t count) {
    GLenum type;
    if (indexType == kIndex16) {
        type = GL_UNSIGNED_SHORT;
    } else if (indexType == kIndex32) {
        type = GL_UNSIGNED_INT;
    } else {
        return;
    }
    // A set whose programs did not link at its first use draws nothing, as a set that
    // could not be made does not.
    if (currentSet_ && !currentSet_->GetWin32()->IsProgramLinked()) return;
    glDrawElements(mode, static_cast<GLsizei>(count), type, indices);
}

void IWin32GraphicsDevice::SetClearColor(float r, float g, float b, float a) {
    clearColor_[0] = r;
    clearColor_[1] = g;
    clearColor_[2] = b;
    clearColor_[3] = a;
}

void IWin32GraphicsDevice::SetCullMode(uint32_t mode) {
    cullMode_ = mode;
    if (mode == kCullNone) {
        glDisable(GL_CULL_FACE);
    } else if (mode == kCullCounterClockwiseFront) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    } else if (mode == kCullClockwiseFront) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
    }
}

void IWin32GraphicsDevice::SetDepthFunc(uint32_t code) {
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    depthFunc_ = code;
    glDepthFunc(code <= kDepthAlways ? kFunctions[code] : GL_LESS);
}

void IWin32GraphicsDevice::SetDepthWrite(uint8_t write) {
    depthWrite_ = write;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void IWin32GraphicsDevice::SetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre,
                                       float zHalf) {
    viewport_[0] = ClampToInt(std::trunc(static_cast<double>(xCentre) - xHalf));
    viewport_[1] = ClampToInt(std::trunc(static_cast<double>(yCentre) - yHalf));
    viewport_[2] = ClampToInt(std::trunc(2.0 * xHalf));
    viewport_[3] = ClampToInt(std::trunc(2.0 * yHalf));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glDepthRange(zCentre - zHalf, zCentre + zHalf);
}

void IWin32GraphicsDevice::SetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int64_t left = x0, top = y0;
    int64_t right = static_cast<int64_t>(x1) + 1, bottom = static_cast<int64_t>(y1) + 1;
    if (scaleScissor_) {
        const double sx = viewport_[2] / 1920.0f;
        const double sy = viewport_[3] / 1080.0f;
        const auto scale = [](int64_t value, double factor) {
            return static_cast<int64_t>(ClampToInt(std::trunc(static_cast<float>(value) * static_cast<float>(factor))));
        };
        left = scale(left, sx);
        right = scale(right, sx);
        top = scale(top, sy);
        bottom = scale(bottom, sy);
    }
    int64_t width = right > left ? right - left : left - right;
    int64_t height = bottom > top ? bottom - top : top - bottom;
    if (clipOn_) {
        // The scissored area, [left, left + width) x [top, top + height), cut to the clip.
        const int64_t x0 = std::max<int64_t>(left, clip_[0]);
        const int64_t x1 = std::max(x0, std::min<int64_t>(left + width, clip_[2]));
        const int64_t y0 = std::max<int64_t>(top, clip_[1]);
        const int64_t y1 = std::max(y0, std::min<int64_t>(top + height, clip_[3]));
        left = x0;
        top = y0;
        width = x1 - x0;
        height = y1 - y0;
    }
    const int64_t glY = static_cast<int64_t>(viewport_[3]) - height - top;
    scissor_[0] = ClampToInt(static_cast<double>(left));
    scissor_[1] = ClampToInt(static_cast<double>(glY));
    scissor_[2] = ClampToInt(static_cast<double>(width));
    scissor_[3] = ClampToInt(static_cast<double>(height));
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
}

void IWin32GraphicsDevice::EndFrame() {
    if (currentSet_) currentSet_->End();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CTexture* texture = offscreen_ ? offscreen_->GetColorTexture() : nullptr;
    const bool keep = keepRequested_ && drawnOffscreenBinds_ == offscreenBinds_;
    keepRequested_ = false;
    pictureKept_ = false;
    if (texture) {
        float geometry[6];
        if (LetterboxCallback letterbox = gfxGetLetterboxCallback()) {
            letterbox(&geometry[0], &geometry[1], &geometry[2], &geometry[3], &geometry[4], &geometry[5]);
        } else {
            const uint32_t width = texture->GetWidth();
            const uint32_t height = texture->GetHeight();
            geometry[0] = static_cast<float>(width / 2);
            geometry[1] = static_cast<float>(height / 2);
            geometry[2] = geometry[4] = static_cast<float>(width);
            geometry[3] = geometry[5] = static_cast<float>(height);
        }
        // A kept picture is shown as it stands while nothing has drawn into the
        // offscreen target, covered the window or moved the letterbox since its blit.
        pictureKept_ = keep && WindowHoldsPicture(geometry);
        if (!pictureKept_) {
            if (changedFrame_ && WindowHoldsPicture(geometry) && BackBufferHoldsPicture()) {
                BlitChangedToWindow(texture, geometry);
            } else {
                BlitToWindow(texture, geometry);
            }
        }
    }
    changedFrame_ = false;
    changedRects_.clear();
    glFlush();
    MeasureFrame();
    if (present_) present_(presentWords_[0], presentWords_[1]);
}

void IWin32GraphicsDevice::BlitToWindow(CTexture* texture, const float geometry[6]) {
    scaleScissor_ = 0;
    SetViewport(geometry[4] / 2, geometry[4] / 2, geometry[5] / 2, geometry[5] / 2, 0.5f, 0.5f);
    SetScissor(0, 0, static_cast<uint32_t>(ClampToInt(std::trunc(geometry[4] - 1))),
               static_cast<uint32_t>(ClampToInt(std::trunc(geometry[5] - 1))));
    scaleScissor_ = 1;
    // The bands outside the drawn picture are black whatever drew there before.
    // A picture that fills the output replaces every pixel of it (the blit neither
    // blends nor tests depth), so it needs no clear: that saves a full-window pass.
    const BlitExtent extent =
        BlitExtentOf(geometry[0], geometry[1], geometry[2], geometry[3], geometry[4], geometry[5]);
    if (!blitSet_ || !(extent.x >= 1.0f && extent.y >= 1.0f)) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    DrawOffscreenToWindow(texture, geometry[0], geometry[1], geometry[2], geometry[3], geometry[4], geometry[5], 1);
    NoteBlit(geometry);
}

// The window holds the last frame's picture (its back buffer survives the swap): the
// blit is drawn as before, scissored to each changed rectangle's window pixels. The
// picture's pixels are placed by the same quad, so those inside the scissor are the
// full blit's.
void IWin32GraphicsDevice::BlitChangedToWindow(CTexture* texture, const float geometry[6]) {
    const BlitExtent extent =
        BlitExtentOf(geometry[0], geometry[1], geometry[2], geometry[3], geometry[4], geometry[5]);
    // The quad's left and top edges in window pixels, and its scale from target pixels.
    const double left = (1.0 - extent.x) * 0.5 * geometry[4];
    const double top = (1.0 - extent.y) * 0.5 * geometry[5];
    const double scaleX = extent.x * geometry[4] / texture->GetWidth();
    const double scaleY = extent.y * geometry[5] / texture->GetHeight();
    // Texel for pixel, a rectangle's pixels sample its texels alone; a scaled blit
    // filters across a texel's neighbours, so its rectangles reach a pixel further.
    const bool texelForPixel = scaleX == 1.0 && scaleY == 1.0 && left == 0.0 && top == 0.0;
    const double margin = texelForPixel ? 0.0 : 2.0;
    const auto outputWidth = static_cast<int64_t>(std::ceil(geometry[4]));
    const auto outputHeight = static_cast<int64_t>(std::ceil(geometry[5]));
    for (const DamageRect& rect : changedRects_) {
        const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(left + rect.x0 * scaleX - margin)));
        const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(top + rect.y0 * scaleY - margin)));
        const int64_t x1 =
            std::min<int64_t>(outputWidth, static_cast<int64_t>(std::ceil(left + rect.x1 * scaleX + margin)));
        const int64_t y1 =
            std::min<int64_t>(outputHeight, static_cast<int64_t>(std::ceil(top + rect.y1 * scaleY + margin)));
        if (x1 <= x0 || y1 <= y0) continue;
        scaleScissor_ = 0;
        SetViewport(geometry[4] / 2, geometry[4] / 2, geometry[5] / 2, geometry[5] / 2, 0.5f, 0.5f);
        SetScissor(static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1 - 1),
                   static_cast<uint32_t>(y1 - 1));
        scaleScissor_ = 1;
        DrawOffscreenToWindow(texture, geometry[0], geometry[1], geometry[2], geometry[3], geometry[4], geometry[5],
                              1);
    }
    NoteBlit(geometry);
}

void IWin32GraphicsDevice::NoteBlit(const float geometry[6]) {
    windowDrawn_ = true;
    std::memcpy(drawnGeometry_, geometry, sizeof drawnGeometry_);
    drawnOffscreenBinds_ = offscreenBinds_;
    drawnExposures_ = WindowExposureCount();
}

// The window's back buffer holds the frame presented last: the window system says so,
// or it cannot say and the swap is a software rasteriser's on GLX, which copies the
// back buffer into the window and leaves it as it was (Mesa's, measured under Xvfb).
bool IWin32GraphicsDevice::BackBufferHoldsPicture() const {
    const int age = WglBackBufferAge();
    if (age == 1) return true;
    if (age != -1) return false;
    static const bool software = [] {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                            std::strstr(renderer, "swrast"));
    }();
    return software;
}

bool IWin32GraphicsDevice::BeginChangedFrame(const DamageRect* rects, size_t count) {
    if (gfxFullPipeline() || !rects || count == 0 || !offscreen_ || !windowDrawn_ ||
        drawnOffscreenBinds_ != offscreenBinds_) {
        return false;
    }
    const auto* target = static_cast<const IWin32RenderTarget*>(offscreen_->GetNative());
    if (!target || target->GetMultisampleFramebuffer() != 0) return false;
    changedFrame_ = true;
    changedRects_.assign(rects, rects + count);
    return true;
}

void IWin32GraphicsDevice::SetDrawClip(const DamageRect* rect) {
    clipOn_ = rect != nullptr;
    if (rect) {
        const int32_t clip[4] = {rect->x0, rect->y0, rect->x1, rect->y1};
        std::memcpy(clip_, clip, sizeof clip_);
    }
}

bool IWin32GraphicsDevice::KeepPicture() {
    if (gfxFullPipeline() || !windowDrawn_ || drawnOffscreenBinds_ != offscreenBinds_) return false;
    keepRequested_ = true;
    return true;
}

bool IWin32GraphicsDevice::WindowHoldsPicture(const float geometry[6]) const {
    return windowDrawn_ && drawnExposures_ == WindowExposureCount() &&
           std::memcmp(drawnGeometry_, geometry, sizeof drawnGeometry_) == 0;
}

// The frame's length from the millisecond timer; the ring of the last 16 rates
// gives the averaged rate. The millisecond difference wraps at 32 bits, but its
// microseconds do not, so any long gap clamps to delta 20.
void IWin32GraphicsDevice::MeasureFrame() {
    const uint32_t previousMs = static_cast<uint32_t>(lastStamp_ / 1000);
    const uint32_t nowMs = gfxReadFrameClock();
    currentTime_ = static_cast<uint64_t>(nowMs) * 1000;
    const uint64_t elapsed = static_cast<uint64_t>(static_cast<uint32_t>(nowMs - previousMs)) * 1000;
    if (elapsed != 0) {
        elapsed_ = elapsed;
        float delta = static_cast<float>(elapsed) * 6.25e-5f;
        float rate = 60.0f / delta;
        if (rate < 3.0f) {
            rate = 3.0f;
            delta = 20.0f;
            elapsed_ = 320000;
        }
        frameDelta_ = delta;
        rateRing_[ringIndex_] = rate;
        ringIndex_ = (ringIndex_ + 1) & (kRateRing - 1);
        float sum = 0.0f;
        for (int i = kRateRing - 1; i >= 0; --i) sum += rateRing_[i];
        frameRate_ = sum * 0.0625f;
    }
    // Two frame ends within one millisecond keep the previous delta and rate.
    lastStamp_ = static_cast<uint64_t>(gfxReadFrameClock()) * 1000;
}

void IWin32GraphicsDevice::DrawOffscreenToWindow(CTexture* texture, float centreX, float centreY, float drawnWidth,
                                                 float drawnHeight, float outputWidth, float outputHeight,
                                                 uint8_t flip) {
    if (!texture || !blitSet_ || !UploadStandardMatrices(blitSet_, 1)) return;
    const auto [x, y] = BlitExtentOf(centreX, centreY, drawnWidth, drawnHeight, outputWidth, outputHeight);
    const float bottomV = flip ? 0.0f : 1.0f;
    const float topV = flip ? 1.0f : 0.0f;
    const BlitVertex corners[4] = {
        {-x, -y, 0.5f, 0.0f, bottomV, {255, 255, 255, 255}},
        {x, -y, 0.5f, 1.0f, bottomV, {255, 255, 255, 255}},
        {x, y, 0.5f, 1.0f, topV, {255, 255, 255, 255}},
        {-x, y, 0.5f, 0.0f, topV, {255, 255, 255, 255}},
    };
    static const uint16_t kIndices[4] = {0, 1, 2, 3};
    SetDepthFunc(kDepthAlways);
    SetDepthWrite(0);
    SetCullMode(kCullNone);
    SetVertexStream(0, corners);
    blitSet_->SetTexture(kSemanticTexture, "AlbedoTexture", texture, 0);
    // When the quad covers the whole viewport with the texture at its own size, every
    // pixel centre falls on a texel centre, where linear sampling reads that one texel:
    // nearest sampling then gives the very same picture, at a fraction of what linear
    // sampling costs a software rasteriser. The texture's own sampler is bound again
    // after the draw; the full pipeline always samples through it.
    GLint unit = 0, sampler = 0;
    const bool texelForPixel = !gfxFullPipeline() && x == 1.0f && y == 1.0f &&
                               static_cast<float>(texture->GetWidth()) == outputWidth &&
                               static_cast<float>(texture->GetHeight()) == outputHeight;
    if (texelForPixel) {
        if (texelSampler_ == 0) {
            glGenSamplers(1, &texelSampler_);
            glSamplerParameteri(texelSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glSamplerParameteri(texelSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glSamplerParameteri(texelSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glSamplerParameteri(texelSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);  // the unit SetTexture bound
        unit -= GL_TEXTURE0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glBindSampler(static_cast<GLuint>(unit), texelSampler_);
    }
    DrawIndexedTriangleFan(kIndex16, kIndices, 4);
    if (texelForPixel) glBindSampler(static_cast<GLuint>(unit), static_cast<GLuint>(sampler));
}

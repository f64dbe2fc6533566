// The OpenGL graphics device: the one rendering object through which every draw of
// the game passes. It owns the 1920x1080 offscreen target the whole frame is drawn
// into, the shader container with the built-in sets, the current target and set, the
// fixed-function state, the indexed draws, and the end of the frame with its timing.
// It keeps the conventions of the handheld interface the engine was written for:
// viewports as centre and half-extent, scissors as inclusive corners from the top
// left in 1920x1080 virtual-screen units, scaled to the current viewport.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DeviceLayer/FrameDamage.h"

class CRenderTarget;
class CShaderContainer;
class CShaderProgram;
class CShaderSet;
class CSurface;
class CTexture;
struct DamageRect;
struct GpuMemHandle;
struct ShaderSetBlendDesc;

// What Initialize is given; it reads the target size and the sample code only.
struct DisplayDesc {
    uint32_t displayWidth;
    uint32_t displayHeight;
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t mode;
    uint32_t colorFormat;
    uint32_t depthFormat;
    uint32_t sampleCode;
};

// Called with its two words at the very end of every EndFrame.
using PresentCallback = void (*)(uintptr_t first, uintptr_t second);
// Six out-parameters: centre x, centre y, drawn width, drawn height, output width,
// output height (pixels of the window's output area).
using LetterboxCallback = void (*)(float*, float*, float*, float*, float*, float*);
// The millisecond timer that frame timing reads.
using FrameClock = uint32_t (*)();

// Index types of the indexed draws.
enum : uint32_t {
    kIndex16 = 0,
    kIndex32 = 1,
};

// Depth function codes.
enum : uint32_t {
    kDepthNever = 0,
    kDepthLess = 1,
    kDepthEqual = 2,
    kDepthLessEqual = 3,
    kDepthGreater = 4,
    kDepthNotEqual = 5,
    kDepthGreaterEqual = 6,
    kDepthAlways = 7,  // anything above sets less
};

// Cull modes: 0 off, 1 counter-clockwise front faces, 2 clockwise; others change nothing.
enum : uint32_t {
    kCullNone = 0,
    kCullCounterClockwiseFront = 1,
    kCullClockwiseFront = 2,
};

class IGraphicsDevice {
public:
    virtual ~IGraphicsDevice() = default;
    virtual bool Initialize(const DisplayDesc* desc) = 0;
    virtual void Finalize() = 0;
    virtual uint32_t Unsupported() = 0;
    virtual void SetUserValue(uint32_t value) = 0;
    virtual void Clear(uint32_t ignored) = 0;
    // Clear's two halves on the bound target: the colour alone, or depth and stencil
    // alone (with depth writing turned on, as Clear does). Under a draw that replaces
    // every pixel's colour only the second is needed.
    virtual void ClearColor() { Clear(0); }
    virtual void ClearDepthStencil() { Clear(0); }
    // Copies the texture onto the whole bound target where that gives exactly what the
    // current set's draw of the texture over the target would; false, copying nothing,
    // when it cannot, and the caller then draws.
    virtual bool CopyTextureToTarget(CTexture*) { return false; }
    virtual void EndFrame() = 0;
    // A null function is ignored (0 returned); otherwise the previous function.
    virtual PresentCallback SetPresentCallback(PresentCallback callback, uintptr_t first, uintptr_t second) = 0;
    virtual bool SetRenderTarget(CRenderTarget* target, CSurface* color, CSurface* depth, uint32_t ignored) = 0;
    virtual void SetRenderSurfaces(CSurface* color, CSurface* depth) = 0;
    virtual void EndRenderTarget() = 0;
    virtual CSurface* GetDefaultColorSurface() = 0;
    virtual CSurface* GetDefaultDepthSurface() = 0;
    virtual CShaderContainer* GetShaderContainer() = 0;
    virtual CShaderSet* GetOrCreateShaderSetDefaultId(const char* name, const char* vertexName,
                                                      const char* fragmentName, const ShaderSetBlendDesc* blend) = 0;
    virtual CShaderSet* GetOrCreateShaderSet(const char* name, uint32_t id, const char* vertexName,
                                             const char* fragmentName, const ShaderSetBlendDesc* blend) = 0;
    // The finds add a reference to the set they return.
    virtual CShaderSet* FindShaderSetById(uint32_t id) = 0;
    virtual CShaderSet* FindShaderSetByName(const char* name) = 0;
    virtual bool UseShaderSetByName(const char* name) = 0;
    // Ends the current set, makes this one current and begins it.
    virtual bool UseShaderSet(CShaderSet* set, uint32_t argument) = 0;
    virtual void EndShaderSet() = 0;
    virtual void SetVertexStream(uint32_t stream, const void* data) = 0;
    virtual void SetShaderTextureUnitLayer(int32_t unit, CTexture* texture, uint32_t layer) = 0;
    virtual void SetShaderTextureUnit(int32_t unit, CTexture* texture) = 0;
    // Indices in client memory; index types other than 16 and 32 bits draw nothing.
    virtual void DrawIndexed(GLenum mode, uint32_t indexType, const void* indices, uint32_t count) = 0;
    virtual void DrawIndexedPoints(uint32_t indexType, const void* indices, uint32_t count) = 0;
    virtual void DrawIndexedLines(uint32_t indexType, const void* indices, uint32_t count) = 0;
    virtual void DrawIndexedTriangles(uint32_t indexType, const void* indices, uint32_t count) = 0;
    virtual void DrawIndexedTriangleStrip(uint32_t indexType, const void* indices, uint32_t count) = 0;
    virtual void DrawIndexedTriangleFan(uint32_t indexType, const void* indices, uint32_t count) = 0;
    virtual void SetClearColor(float r, float g, float b, float a) = 0;
    virtual void SetClearDepth(float depth) = 0;
    virtual void SetCullMode(uint32_t mode) = 0;
    virtual void SetDepthFunc(uint32_t code) = 0;
    virtual void SetDepthWrite(uint8_t write) = 0;
    virtual void SetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre, float zHalf) = 0;
    virtual void SetReady(uint32_t ignored) = 0;
    virtual uint8_t IsReady() = 0;
    virtual void SetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
    virtual bool IsSkinningSupported() = 0;
    // The averaged frame rate and the last frame's length in 16 ms units.
    virtual float GetFrameRate() const = 0;
    virtual float GetFrameDelta() const = 0;
    // This frame's picture is the one the device presented last: true when the device
    // still holds that picture (nothing has drawn into the offscreen target since its
    // blit), and then the frame end shows it again without drawing. A device that
    // cannot keep a picture answers false.
    virtual bool KeepPicture() { return false; }
    // The last frame end drew nothing new into the window.
    virtual bool PictureKept() const { return false; }
    // This frame is the last one's picture with the rectangles (offscreen target pixels,
    // top left origin) drawn anew: true when the device still holds that picture and
    // can draw into it in part, and then the frame end presents the picture. A device
    // that cannot answers false.
    virtual bool BeginChangedFrame(const DamageRect*, size_t) { return false; }
    // Cuts every scissor on the offscreen-sized targets to the rectangle; null ends it.
    virtual void SetDrawClip(const DamageRect*) {}
};

class IWin32GraphicsDevice : public IGraphicsDevice {
public:
    static constexpr int kRateRing = 16;

    bool Initialize(const DisplayDesc* desc) override;
    void Finalize() override;
    uint32_t Unsupported() override { return 0; }
    void SetUserValue(uint32_t value) override { userValue_ = value; }
    void Clear(uint32_t ignored) override;
    void ClearColor() override;
    void ClearDepthStencil() override;
    // A framebuffer copy (no shading) from a single-sampled texture of the offscreen
    // target's size and format, while the offscreen target is bound without
    // multisampling, the current set neither blends nor discards (its alpha test
    // passes everything), depth is neither tested nor written, nothing is culled and
    // the viewport and scissor cover the target. The caller's draw must be the texture
    // at its own size, texel for pixel, through a program that outputs the texel.
    // Never under the full pipeline.
    bool CopyTextureToTarget(CTexture* source) override;
    void EndFrame() override;
    PresentCallback SetPresentCallback(PresentCallback callback, uintptr_t first, uintptr_t second) override;
    bool SetRenderTarget(CRenderTarget* target, CSurface* color, CSurface* depth, uint32_t ignored) override;
    void SetRenderSurfaces(CSurface* color, CSurface* depth) override;
    void EndRenderTarget() override;
    CSurface* GetDefaultColorSurface() override { return defaultColor_; }
    CSurface* GetDefaultDepthSurface() override { return defaultDepth_; }
    CShaderContainer* GetShaderContainer() override { return container_; }
    CShaderSet* GetOrCreateShaderSetDefaultId(const char* name, const char* vertexName, const char* fragmentName,
                                              const ShaderSetBlendDesc* blend) override {
        return GetOrCreateShaderSet(name, 0, vertexName, fragmentName, blend);
    }
    CShaderSet* GetOrCreateShaderSet(const char* name, uint32_t id, const char* vertexName, const char* fragmentName,
                                     const ShaderSetBlendDesc* blend) override;
    CShaderSet* FindShaderSetById(uint32_t id) override;
    CShaderSet* FindShaderSetByName(const char* name) override;
    bool UseShaderSetByName(const char* name) override;
    bool UseShaderSet(CShaderSet* set, uint32_t argument) override;
    void EndShaderSet() override;
    void SetVertexStream(uint32_t stream, const void* data) override;
    void SetShaderTextureUnitLayer(int32_t unit, CTexture* texture, uint32_t layer) override;
    void SetShaderTextureUnit(int32_t unit, CTexture* texture) override { SetShaderTextureUnitLayer(unit, texture, 0); }
    void DrawIndexed(GLenum mode, uint32_t indexType, const void* indices, uint32_t count) override;
    void DrawIndexedPoints(uint32_t indexType, const void* indices, uint32_t count) override {
        DrawIndexed(GL_POINTS, indexType, indices, count);
    }
    void DrawIndexedLines(uint32_t indexType, const void* indices, uint32_t count) override {
        DrawIndexed(GL_LINES, indexType, indices, count);
    }
    void DrawIndexedTriangles(uint32_t indexType, const void* indices, uint32_t count) override {
        DrawIndexed(GL_TRIANGLES, indexType, indices, count);
    }
    void DrawIndexedTriangleStrip(uint32_t indexType, const void* indices, uint32_t count) override {
        DrawIndexed(GL_TRIANGLE_STRIP, indexType, indices, count);
    }
    void DrawIndexedTriangleFan(uint32_t indexType, const void* indices, uint32_t count) override {
        DrawIndexed(GL_TRIANGLE_FAN, indexType, indices, count);
    }
    void SetClearColor(float r, float g, float b, float a) override;
    void SetClearDepth(float depth) override { clearDepth_ = depth; }
    void SetCullMode(uint32_t mode) override;
    void SetDepthFunc(uint32_t code) override;
    void SetDepthWrite(uint8_t write) override;
    void SetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre, float zHalf) override;
    void SetReady(uint32_t) override { ready_ = 1; }
    uint8_t IsReady() override { return ready_; }
    void SetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
    bool IsSkinningSupported() override { return true; }
    float GetFrameRate() const override { return frameRate_; }
    float GetFrameDelta() const override { return frameDelta_; }
    bool KeepPicture() override;
    bool PictureKept() const override { return pictureKept_; }
    // Refused under the full pipeline, with a multisampled offscreen target, or when
    // anything has drawn into the offscreen target since its last blit. Where the
    // window keeps the frame it showed last, only the rectangles are blitted into it.
    bool BeginChangedFrame(const DamageRect* rects, size_t count) override;
    void SetDrawClip(const DamageRect* rect) override;

    // Draws a texture as one quad centred in the current viewport (the window blit).
    void DrawOffscreenToWindow(CTexture* texture, float centreX, float centreY, float drawnWidth, float drawnHeight,
                               float outputWidth, float outputHeight, uint8_t flip);

    // Read by the facade and by tests.
    CRenderTarget* GetOffscreenTarget() const { return offscreen_; }
    CRenderTarget* GetCurrentRenderTarget() const { return currentTarget_; }
    CShaderSet* GetCurrentShaderSet() const { return currentSet_; }
    uint64_t GetElapsedMicroseconds() const { return elapsed_; }
    // While set (the default), SetScissor takes 1920x1080 virtual-screen units; the
    // device clears it around the scissors it sets for a target in pixels.
    void SetScissorScaling(bool on) { scaleScissor_ = on ? 1 : 0; }

private:
    bool CreateBuiltInSets();
    // Depth writing on and the clear values set, then the buffers cleared.
    void ClearBuffers(GLbitfield buffers);
    bool CreateClearTriangle();
    void SetSurfaceViewport(CSurface* surface);
    void MeasureFrame();
    bool WindowHoldsPicture(const float geometry[6]) const;
    // The offscreen target's picture into the window under the letterbox geometry.
    void BlitToWindow(CTexture* texture, const float geometry[6]);
    void BlitChangedToWindow(CTexture* texture, const float geometry[6]);
    // What the window shows after a blit of the offscreen target under the geometry.
    void NoteBlit(const float geometry[6]);
    bool BackBufferHoldsPicture() const;

    GLuint framebuffer_ = 0;
    uint32_t userValue_ = 1;
    CRenderTarget* offscreen_ = nullptr;
    CSurface* defaultColor_ = nullptr;
    CSurface* defaultDepth_ = nullptr;
    PresentCallback present_ = nullptr;
    uintptr_t presentWords_[2] = {};
    CShaderContainer* container_ = nullptr;
    CShaderSet* currentSet_ = nullptr;
    CRenderTarget* currentTarget_ = nullptr;
    uint8_t ready_ = 1;
    uint8_t scaleScissor_ = 1;
    int32_t viewport_[4] = {0, 0, 1920, 1080};
    int32_t scissor_[4] = {0, 0, 1920, 1080};  // as last given to glScissor
    GLuint copyFramebuffer_ = 0;               // reads the source of CopyTextureToTarget
    uint32_t cullMode_ = 1;
    uint32_t depthFunc_ = 3;
    uint8_t depthWrite_ = 1;
    GpuMemHandle* clearVertices_ = nullptr;
    void* clearVertexData_ = nullptr;
    GpuMemHandle* clearIndices_ = nullptr;
    void* clearIndexData_ = nullptr;
    float clearColor_[4] = {};
    float clearDepth_ = 0.0f;
    CShaderSet* builtInSets_[6] = {};  // clear, draw2dflat, draw2dtex, draw2dtex_noblend, draw3dflat, draw3dtex
    CShaderSet* blitSet_ = nullptr;    // "draw2dtex_noblend", found once
    GLuint texelSampler_ = 0;          // nearest, clamped: the blit at one texel a pixel
    uint64_t lastStamp_ = 0;
    uint64_t currentTime_ = 0;
    uint64_t elapsed_ = 0;
    float frameRate_ = 60.0f;
    float frameDelta_ = 1.0f;
    float rateRing_[kRateRing] = {60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 60.0f,
                                  60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 60.0f};
    uint32_t ringIndex_ = 0;
    // What the window shows: the letterbox geometry, the offscreen target's bind count
    // and the window's exposure count of the last blit; a frame whose picture is kept
    // presents nothing while all three still hold.
    uint64_t offscreenBinds_ = 0;
    bool windowDrawn_ = false;
    float drawnGeometry_[6] = {};
    uint64_t drawnOffscreenBinds_ = 0;
    uint32_t drawnExposures_ = 0;
    bool keepRequested_ = false;
    bool pictureKept_ = false;
    // The frame being drawn in part: its rectangles, and the clip in force.
    bool changedFrame_ = false;
    std::vector<DamageRect> changedRects_;
    bool clipOn_ = false;
    int32_t clip_[4] = {};  // x0, y0, x1, y1
};

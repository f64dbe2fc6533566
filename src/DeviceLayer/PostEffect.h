// The post-effect chain of the 3D scene: while it is switched on it redirects the 3D
// render order's drawing into a floating-point target of its own, then writes the
// picture back through an anti-aliasing pass and adds a bloom (a bright pass, three
// separable Gaussian blurs at quarter size and a tone-mapped screen blend). It talks
// to OpenGL directly, with its own GLSL programs, not through the device's sets.
//
// Nothing in the game switches it on, so each frame only Begin's size check runs:
// the targets are made once after start-up and again whenever the 3D target changes
// size. One process-wide object, made on first use; main thread only.
#pragma once

#include <GL/glew.h>

#include <cstdint>

class CSurface;

class SPFX {
public:
    // The five programs, each the shared vertex shader with its own fragment shader.
    enum Program : int {
        kProgramAntiAlias = 0,  // "tex", "resolution_x", "resolution_y"
        kProgramBrightPass,     // "tex", "threshold"
        kProgramBlurX,          // "tex", "weight_num", "weight[10]"
        kProgramBlurY,
        kProgramComposite,  // "tex0", "tex1", "exposure", "luminance"
        kProgramCount,
    };

    SPFX() = default;
    // Leaves the GL objects alone: the context may be gone at process exit.
    virtual ~SPFX() = default;
    SPFX(const SPFX&) = delete;
    SPFX& operator=(const SPFX&) = delete;

    // Fills the quad buffer. The five programs are compiled and linked (attribute
    // locations bound first) when the chain is first switched on: the game never
    // switches it on, and linked they hold some megabytes of the driver's. A shader
    // that does not compile or link is reported through the debug print and draws
    // nothing; the chain goes on without it.
    void Initialize();
    // Switched on: links the programs the first time, sizes the targets after the
    // surface (releasing first when the size changed) and, sized, remembers the bound
    // framebuffer, binds its own, clears it and answers true. Switched off: releases
    // any targets and answers false. False leaves every binding as it was; a null
    // surface is false.
    bool Begin(CSurface* color);
    // Writes the redirected picture back to the framebuffer Begin found, with the
    // bloom when it is on. Nothing unless switched on and sized.
    void Apply();
    // Releases the old targets and makes new ones of this size (quarter targets of
    // width / 4 by height / 4, at least 1 each); the framebuffer binding of entry is
    // kept. A width or height of 0 or less leaves no targets and answers false.
    bool Resize(int32_t width, int32_t height);
    // Deletes the targets, if any; the size becomes 0.
    void Release();
    // Deletes the programs and the quad buffer, then the targets.
    void Finalize();

    // Switches and values. Enabling the chain would change framebuffer, program,
    // buffer and texture bindings behind the graphics device's back; nothing in the
    // game enables it.
    bool enabled = false;
    bool bloom = true;       // bloom passes after the copy back
    bool antiAlias = true;   // copy back through the anti-aliasing pass; else a blit
    float luminance = 0.6f;  // bloom strength of the composite
    float threshold = 0.8f;  // bright-pass level, raised by 15% when used

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetQuarterWidth() const { return quarterWidth_; }
    int32_t GetQuarterHeight() const { return quarterHeight_; }
    GLuint GetFramebuffer() const { return framebuffer_; }
    GLuint GetColorTexture() const { return colorTexture_; }
    GLuint GetDepthTexture() const { return depthTexture_; }
    GLuint GetQuarterTexture(int index) const { return quarterTexture_[index & 1]; }
    GLuint GetProgram(Program program) const { return programs_[program]; }

private:
    void LinkPrograms();
    void DrawQuad() const;
    void BlurPass(Program program, GLuint source, GLuint destination) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    GLint savedFramebuffer_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colorTexture_ = 0;
    GLuint depthTexture_ = 0;
    GLuint programs_[kProgramCount] = {};
    bool linked_ = false;  // the programs were made (each may still be 0 on failure)
    int32_t quarterWidth_ = 0;
    int32_t quarterHeight_ = 0;
    GLuint quarterFramebuffer_[2] = {};
    GLuint quarterTexture_[2] = {};
    GLuint quadBuffer_ = 0;
};

// The process-wide chain, constructed on first use.
SPFX& SpfxInstance();
// The graphics device's initialisation and finalisation of that chain.
void SpfxInitialize();
void SpfxFinalize();

// The 2D drawing records of the game: a sprite that is scaled and rotated about a
// pivot, and a quad cut from a texture, both recorded as triangle strips into the
// current primitive layer. The screens, the window system, the text engine and the
// animation libraries draw their pictures through these; the render-state wrappers
// and the raw primitive call are the primitive renderer's (zel/MkPrim.h).
//
// Coordinates are virtual-screen units (1920 x 1080, y down) unless the caller has
// set another view or screen size. Pool textures that are still loading draw
// nothing or draw untextured, as each operation says.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/GptTexture.h"

class IRenderTarget;

// Source modes of a sprite: where its texture coordinates come from.
enum : int32_t {
    kGptSpriteSourceNone = 0,        // no texture coordinates
    kGptSpriteSourceNormalised = 1,  // source = left u, top v, right u, bottom v
    kGptSpriteSourceTexels = 2,      // source = x, y, width, height in texels
};

// Blend selectors of a sprite: 1 "MIX", 2 "MULTIPLE", 3 "ADD", 4 "SUBTRACT"; any other
// value leaves the blend mode as it is.
enum : int32_t {
    kGptSpriteBlendMix = 1,
    kGptSpriteBlendSubtract = 4,
};

// Flags of gptQuadDraw.
enum : uint32_t {
    kGptQuadFlipU = 1,   // exchange the left and right texture coordinates
    kGptQuadFlipV = 2,   // exchange the top and bottom ones
    kGptQuadMirror = 4,  // mirror the quad about the screen's width
};

struct GptSprite {
    float width, height;
    float pivotX, pivotY;  // from the top-left corner; scaled, rotated and placed about it
    float scaleX, scaleY;
    float rotationX, rotationY, rotationZ;  // radians: Z first, then X, then Y
    float r, g, b, a;
    GptTexture* texture;  // or null
    int32_t sourceMode;
    float source[4];
    int32_t blend;
};

struct GptQuad {
    float x0, y0, x1, y1;  // destination
    float z;
    float u0, v0, u1, v1;  // source: texels, or normalised when the texture size is not positive
    int32_t textureWidth, textureHeight;
    float r, g, b, a;
};

// Size w x h, pivot at the centre, scale 1, no rotation, white, no texture, source
// mode 0, blend selector 1; the source rectangle is left as it is.
void gptSpriteInit(GptSprite* sprite, float width, float height);
// The texture and its source: all four zero select the whole texture (mode 1), any
// other values a texel rectangle (mode 2); a null texture sets mode 0.
void gptSpriteSetTexture(GptSprite* sprite, GptTexture* texture, int32_t x, int32_t y,
                         int32_t width, int32_t height);
// Records the sprite with its pivot at (x, y, z). False, with nothing drawn, while
// its texture's device texture does not exist; a texture whose descriptor is not
// complete yet draws untextured.
bool gptDrawSprite(GptSprite* sprite, float x, float y, float z);

// Texture size w x h, everything else 0 and white; the source's far corner is (1, 1)
// when both sizes are below 1, else (w, h).
void gptQuadInit(GptQuad* quad, int32_t textureWidth, int32_t textureHeight);
void gptQuadSetDstRect(GptQuad* quad, float x, float y, float width, float height);
void gptQuadSetSrcRect(GptQuad* quad, int32_t x, int32_t y, int32_t width, int32_t height);
void gptQuadSetSrcRectF(GptQuad* quad, float x, float y, float width, float height);
void gptQuadSetColor(GptQuad* quad, float r, float g, float b);
void gptQuadSetAlpha(GptQuad* quad, float a);
// Records the quad (nothing while the texture's device texture does not exist).
void gptQuadDraw(const GptQuad* quad, GptTexture* texture, uint32_t flags);

// Flushes, then makes the target's colour surface the draw target (colour index,
// cleared with the surface's clear mask AND mask when clear is set); a target
// without a surface only says so on the debug output.
void gptDrawTargetBegin(IRenderTarget* target, uint32_t index, bool clear, uint32_t mask);

// The monotone filter request: accepted, and nothing on screen changes. True.
bool SetMonotoneFilter(float r, float g, float b, float power, float negativePower);

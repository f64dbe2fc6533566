// The drawing calls every screen shares: a general quad, sprites cut from a texture at
// 1:1 or stretched, whole textures, digits from the shared number texture, the skin
// pieces of the shared common texture (dialog frame, bars, gauge, scroll bar, cursor
// mark, arrows, button icons), the full-screen colour quad of every fade, and two
// helpers that start a tween. Each records textured quads into the primitive renderer
// from a draw task; none allocates or keeps state between calls. A quad's vertices go
// bottom-left, top-left, bottom-right, top-right (a strip of two triangles); screen y
// grows downward.
//
// The skin pieces of the common texture are described in skin units, half its texels:
// a skin rectangle (x, y, w, h) covers texels (2x, 2y) to (2x + 2w, 2y + 2h).
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/MkPrim.h"

struct AdvSpriteQuad;
struct EaseCurve;
struct GptTexture;

// A quad's four vertices and its placement: left and top (the smaller corner
// coordinates), width, height, and the anchor offsets taken off the given point.
struct ItemQuad {
    PrimVertex vertices[4];
    float left, top;
    float width, height;
    float anchorX, anchorY;
};

// Places the quad: left = x - width * fractionX, top = y - height * fractionY, at
// depth z, w 1; the anchor offsets become width * fractionX and height * fractionY.
// Colours and texture coordinates stay.
void itemQuadSet(ItemQuad* quad, float x, float y, float z, float width, float height,
                 float fractionX, float fractionY);
// Records the quad with the texture (a strip of two triangles); nothing for null.
void itemQuadDraw(const ItemQuad* quad, GptTexture* texture);

// ---- General quads and sprites ----

// One quad in one colour; untextured without a texture or while it is not ready.
void uiDrawQuad(float left, float right, float top, float bottom, float z, float uLeft,
                float uRight, float vTop, float vBottom, float red, float green, float blue,
                float alpha, GptTexture* texture);
// The texel rectangle at 1:1 with its top-left corner at (x, y), white with the alpha.
// Nothing when the texture is missing, not ready, or has no size.
void uiDrawSprite(float x, float y, float z, float sourceX, float sourceY, float width,
                  float height, float alpha, GptTexture* texture);
void uiDrawSpriteColor(float x, float y, float z, float sourceX, float sourceY, float width,
                       float height, float red, float green, float blue, float alpha,
                       GptTexture* texture);
// The texel rectangle stretched to the destination edges.
void uiDrawStretch(float left, float right, float top, float bottom, float z, float sourceX,
                   float sourceY, float sourceWidth, float sourceHeight, float alpha,
                   GptTexture* texture);
// The whole texture at 1:1 from (x, y), or stretched to the edges.
void uiDrawTexture(float x, float y, float z, float alpha, GptTexture* texture);
void uiDrawTextureFit(float left, float right, float top, float bottom, float z, float alpha,
                      GptTexture* texture);
// Places the sprite at (x, y, 0) and draws it when the texture is given and ready.
void uiDrawSpriteQuad(AdvSpriteQuad* sprite, float x, float y, GptTexture* texture);
// One untextured quad over the whole screen at depth 0, even at alpha 0.
void uiDrawFade(float red, float green, float blue, float alpha);

// ---- Digits ----

struct UiDigitCell {
    float x, y;           // the set's digit 0, in texels
    float width, height;  // one digit
};
constexpr int32_t kUiDigitSets = 4;
// The cell of sets 0 to 3; false for any other set.
bool uiDigitCell(int32_t set, UiDigitCell* cell);
// Digit 0..11 of a set, anchored by the fractions; nothing without a ready texture,
// for a set without a cell, or for a digit outside 0..11 (the number texture holds
// twelve cells a row).
void uiDrawDigitTex(int32_t set, int32_t digit, float x, float y, float z, float fractionX,
                    float fractionY, float alpha, GptTexture* texture);
// The same from the shared number texture.
void uiDrawDigit(int32_t set, int32_t digit, float x, float y, float z, float fractionX,
                 float fractionY, float alpha);

// ---- Skin pieces of the common texture ----
// Each draws nothing while the texture is not ready or when the alpha is not above 0,
// except where said. The forms without a texture take the shared common texture.

// The dialog frame 48 units outside the inner rectangle (x, y, width, height).
void uiDrawWindowFrameTex(float x, float y, float z, float width, float height, float alpha,
                          GptTexture* texture);
void uiDrawWindowFrame(float x, float y, float z, float width, float height, float alpha);
// The bar, 96 units high (the thin form 46).
void uiDrawBarTex(float x, float y, float z, float width, float red, float green, float blue,
                  float alpha, GptTexture* texture);
void uiDrawBarThinTex(float x, float y, float z, float width, float red, float green, float blue,
                      float alpha, GptTexture* texture);
void uiDrawBar(float x, float y, float z, float width, float alpha);
void uiDrawBarColor(float x, float y, float z, float width, float red, float green, float blue,
                    float alpha);
void uiDrawBarThin(float x, float y, float z, float width, float red, float green, float blue,
                   float alpha);
// The gauge: its fill (only for a fraction and an alpha above 0), its frame and, when
// asked, the knob at the fraction. The fraction is not clamped.
void uiDrawGaugeFill(float fraction, float x, float y, float z, float length, float alpha,
                     GptTexture* texture);
void uiDrawGaugeFrame(float x, float y, float z, float length, float alpha, GptTexture* texture);
void uiDrawGaugeTex(float fraction, float x, float y, float z, float length, float alpha,
                    bool showKnob, GptTexture* texture);
void uiDrawGauge(float fraction, float x, float y, float z, float length, float alpha,
                 bool showKnob);
// value / maximum, or 0 when the maximum is not above 0.
void uiDrawGaugeValue(float value, float maximum, float x, float y, float z, float length,
                      float alpha, bool showKnob);
// The track centred on x from y, covering y to y + length + 16.
void uiDrawScrollTrack(float x, float y, float z, float length, float alpha, GptTexture* texture);
// The 96 x 96 knob centred on (x, y).
void uiDrawScrollKnob(float x, float y, float z, float alpha, GptTexture* texture);
// The track, and the knob at index of count; no knob for a count of 0 or below or an
// index above the count.
void uiDrawScrollBarTex(int32_t index, int32_t count, float x, float y, float z, float length,
                        float alpha, GptTexture* texture);
void uiDrawScrollBar(int32_t index, int32_t count, float x, float y, float z, float length,
                     float alpha);
// The track, and the knob at (x - 1, max(knobY, 0)), at depth 0 and opaque.
void uiDrawScrollBarAt(float knobY, float x, float y, float z, float length, float alpha);
// The cursor mark with its top-left corner at (x, y).
void uiDrawCursorTex(float x, float y, float z, float alpha, GptTexture* texture);
void uiDrawCursor(float x, float y, float alpha);
// The arrows at 1:1 (tested for readiness only).
void uiDrawArrowLeft(float x, float y, float z, float alpha);
void uiDrawArrowRight(float x, float y, float z, float alpha);
// Button icon 1 or 2 at 1:1, the English rectangles for language code 1; any other
// kind draws nothing.
void uiDrawButtonIconTex(int32_t kind, float x, float y, float z, float alpha,
                         GptTexture* texture);
void uiDrawButtonIcon(int32_t kind, float x, float y, float z, float alpha);

// ---- Tweens ----

// The curve stands at the value at once and keeps where it stood as its start.
void uiCurveSet(EaseCurve* curve, float value);
// A linear move from where the curve stands to the value over the seconds.
void uiCurveMoveTo(EaseCurve* curve, float value, float duration);

// ---- Shared textures ----

// The common and number textures of the GameGlobal task, or the ones a test set.
GptTexture* uiCommonTexture();
GptTexture* uiNumberTexture();
// Tests: textures that stand for the shared ones (null: the GameGlobal task's again).
void uiSetSharedTexturesForTest(GptTexture* common, GptTexture* number);

/*
 * Puts the flat pieces of the interface on the screen as two-triangle strips and sets up the
 * linear tweens that move them. A piece starts as a rectangle in texels, is divided by the
 * texture's size into coordinates, and goes out through uiDrawQuad; digits take the ItemQuad path
 * instead, which places a quad by an anchor point. Helpers ending in Tex draw with the texture
 * they are handed, while their short forms fetch the shared common or number texture on each call.
 * The only state kept here is the pair of test textures and their flag, which replace both shared
 * textures together.
 */
#include "Game/screens/ui/UiDraw.h"

#include <algorithm>

#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/screens/data/GameGlobal.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowList.h"

namespace {

GptTexture* gTestCommon = nullptr;
GptTexture* gTestNumber = nullptr;
// A separate flag, because one of the two pointers may be null while the override is on: with only
// a common texture given, uiNumberTexture answers null and does not fall back to the game's own.
bool gTestTextures = false;

// A texture the helpers can take coordinates from: ready and with a size.
bool Usable(const GptTexture* texture) {
    // The null test has to come first, and the size tests keep the divisions by width and height
    // in TexelQuad, uiDrawDigitTex and uiDrawGaugeFill from dividing by zero.
    return texture != nullptr && gptIsTextureReady(texture) && gptGetTextureWidth(texture) > 0 &&
           gptGetTextureHeight(texture) > 0;
}

float Width(const GptTexture* texture) {
    return static_cast<float>(gptGetTextureWidth(texture));
}
float Height(const GptTexture* texture) {
    return static_cast<float>(gptGetTextureHeight(texture));
}

// The four vertices of a quad in strip order, one colour.
void FillQuad(PrimVertex (&v)[4], float left, float right, float top, float bottom, float z,
              float uLeft, float uRight, float vTop, float vBottom, float red, float green,
              float blue, float alpha) {
    // Bottom left, top left, bottom right, top right. itemQuadSet writes its positions in the same
    // order, so coordinates filled here stay with their corners when it moves the quad; change
    // both or neither.
    const float corners[4][4] = {{left, bottom, uLeft, vBottom},
                                 {left, top, uLeft, vTop},
                                 {right, bottom, uRight, vBottom},
                                 {right, top, uRight, vTop}};
    for (int i = 0; i < 4; ++i)
        v[i] = PrimVertex{corners[i][0], corners[i][1], z, 1.0f, red, green, blue, alpha,
                          corners[i][2], corners[i][3]};
}

// A texel rectangle stretched to the edges, in a colour; the texture must be usable.
void TexelQuad(float left, float right, float top, float bottom, float z, float sx, float sy,
               float sw, float sh, float red, float green, float blue, float alpha,
               GptTexture* texture) {
    const float w = Width(texture), h = Height(texture);
    // Texels become fractions of the texture: on a texture 2048 wide, texels 672 to 768 give
    // 0.328125 to 0.375. The target edges are independent of the source size, so the piece
    // stretches freely.
    uiDrawQuad(left, right, top, bottom, z, sx / w, (sx + sw) / w, sy / h, (sy + sh) / h, red,
               green, blue, alpha, texture);
}

// A skin rectangle (half texels) stretched to the edges.
void SkinQuad(float left, float right, float top, float bottom, float z, float sx, float sy,
              float sw, float sh, float red, float green, float blue, float alpha,
              GptTexture* texture) {
    // Skin units count double in texels: the frame's last column, 48 units at 496, reads texels
    // 992 to 1088.
    TexelQuad(left, right, top, bottom, z, 2.0f * sx, 2.0f * sy, 2.0f * sw, 2.0f * sh, red, green,
              blue, alpha, texture);
}

bool SkinDrawable(const GptTexture* texture, float alpha) {
    return Usable(texture) && alpha > 0.0f;
}

struct Span {
    float at, size;
};

// The dialog frame's columns and rows in skin units.
constexpr Span kFrameColumns[5] = {{0, 48}, {48, 205}, {253, 38}, {291, 205}, {496, 48}};
// Rows and columns adjoin without gaps, each start being the previous start plus its size (272 +
// 48 = 320, and so on). The last row ends at 560, where the bar's skin begins.
constexpr Span kFrameRows[5] = {{272, 48}, {320, 77}, {397, 38}, {435, 77}, {512, 48}};
constexpr float kFrameBorder = 48.0f;
// Must equal the size of the second and fourth entries of kFrameColumns, as kFrameFixedRow must
// for kFrameRows; otherwise these pieces no longer keep the scale of the corners.
constexpr int32_t kFrameFixedColumn = 205;
constexpr int32_t kFrameFixedRow = 77;

// The five sizes across an inner extent: border, fixed, the rest, fixed, border; an
// extent too small for both fixed pieces splits in two halves instead.
void FrameSizes(int32_t extent, int32_t fixed, int32_t (&out)[5]) {
    // An extent of 600 with fixed pieces of 205 leaves 190, giving 48, 205, 190, 205, 48. The
    // three inner sizes add up to the extent in both branches; the borders come on top.
    const int32_t middle = extent - 2 * fixed;
    if (middle >= 0) {
        // The 48 here has to agree with kFrameBorder, the distance by which uiDrawWindowFrameTex
        // starts outside the inner area.
        const int32_t sizes[5] = {48, fixed, middle, fixed, 48};
        std::copy(std::begin(sizes), std::end(sizes), out);
    } else {
        // The second half takes the odd unit: 301 becomes 150 and 151, with no middle piece. The
        // fixed art is squeezed into these halves, not cut off.
        const int32_t half = extent >> 1;
        const int32_t sizes[5] = {48, half, 0, extent - half, 48};
        std::copy(std::begin(sizes), std::end(sizes), out);
    }
}

// The bar's three skin pieces.
constexpr float kBarSkinY = 560.0f, kBarSkinHeight = 64.0f;
constexpr Span kBarPieces[3] = {{0, 221}, {221, 38}, {259, 221}};
constexpr int32_t kBarCap = 221;

void DrawBarPieces(float x, float y, float z, float width, float height, float red, float green,
                   float blue, float alpha, GptTexture* texture) {
    if (!SkinDrawable(texture, alpha)) return;
    // The fraction of the width is dropped so that the pieces have whole sizes. A width of 700
    // gives 221, 258, 221; a width of 301 is below two caps and gives 150, 0, 151.
    const auto w = static_cast<int32_t>(width);
    int32_t sizes[3];
    if (w - 2 * kBarCap >= 0) {
        sizes[0] = kBarCap;
        sizes[1] = w - 2 * kBarCap;
        sizes[2] = kBarCap;
    } else {
        sizes[0] = w / 2;
        sizes[1] = 0;
        sizes[2] = w - w / 2;
    }
    float left = x;
    for (int i = 0; i < 3; ++i) {
        const auto size = static_cast<float>(sizes[i]);
        SkinQuad(left, left + size, y, y + height, z, kBarPieces[i].at, kBarSkinY,
                 kBarPieces[i].size, kBarSkinHeight, red, green, blue, alpha, texture);
        left += size;
    }
}

// Texel pieces of the common texture.
constexpr float kKnobU = 576, kKnobV = 64, kKnobSize = 96;
constexpr float kCursorU = 672, kCursorV = 64, kCursorSize = 96;
struct Rect {
    float x, y, w, h;
};
constexpr Rect kArrowLeft = {256, 66, 160, 124};
constexpr Rect kArrowRight = {416, 66, 160, 124};
constexpr Rect kButtonIcon[2] = {{64, 192, 96, 192}, {160, 192, 96, 192}};
// Indexed by kind minus one, like kButtonIcon. The two tables cover overlapping texels in
// different shapes, 96 by 192 against 256 by 96, so the table chosen must match the art in the
// texture. Kind 1 is the lower row here, not the left column.
constexpr Rect kButtonIconEnglish[2] = {{64, 288, 256, 96}, {64, 192, 256, 96}};
constexpr int32_t kEnglish = 1;

// Each entry is the cell of digit 0; the other digits follow to its right, one cell width apart.
// The sets are stacked, each starting where the one above ends: 48, 112, 192.
constexpr UiDigitCell kDigitCells[kUiDigitSets] = {
    {0, 0, 48, 48}, {0, 48, 64, 64}, {0, 112, 80, 80}, {0, 192, 80, 80}};
// Digits 0 to 11 are accepted, so every set has two cells after the 9.
constexpr int32_t kDigitsPerSet = 12;

}  // namespace

// ---- Item quads ----

void itemQuadSet(ItemQuad* quad, float x, float y, float z, float width, float height,
                 float fractionX, float fractionY) {
    if (quad == nullptr) return;
    // The fractions say which point of the quad lands on (x, y): 0 is the left or top edge, 0.5
    // the centre, 1 the right or bottom edge. With x 100, width 48 and fraction 0.5 the quad runs
    // from 76 to 124. Only positions are written, so colours and texture coordinates already in
    // the vertices survive.
    const float x0 = x - width * fractionX;
    const float y0 = y - height * fractionY;
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    const float corners[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i) {
        quad->vertices[i].x = corners[i][0];
        quad->vertices[i].y = corners[i][1];
        quad->vertices[i].z = z;
        quad->vertices[i].w = 1.0f;
    }
    // A negative size mirrors the quad, hence the minimum: x 100, width -40 and fraction 0 give a
    // left of 60, while the stored width keeps its sign.
    quad->left = std::min(x0, x1);
    quad->top = std::min(y0, y1);
    quad->width = width;
    quad->height = height;
    quad->anchorX = width * fractionX;
    quad->anchorY = height * fractionY;
}

void itemQuadDraw(const ItemQuad* quad, GptTexture* texture) {
    // The 2 counts triangles, not vertices. The texture is passed on unchecked, unlike in
    // uiDrawQuad, so the caller has to test it first.
    if (quad != nullptr) gptDrawPrimitive(kPrimTriangleStrip, quad->vertices, 2, texture);
}

// ---- General quads and sprites ----

void uiDrawQuad(float left, float right, float top, float bottom, float z, float uLeft,
                float uRight, float vTop, float vBottom, float red, float green, float blue,
                float alpha, GptTexture* texture) {
    PrimVertex v[4];
    FillQuad(v, left, right, top, bottom, z, uLeft, uRight, vTop, vBottom, red, green, blue, alpha);
    // A texture that is not ready is swapped for null and the quad is still drawn. Helpers that
    // should show nothing in that case therefore test Usable before they get here.
    gptDrawPrimitive(kPrimTriangleStrip, v, 2, gptIsTextureReady(texture) ? texture : nullptr);
}

void uiDrawSpriteColor(float x, float y, float z, float sourceX, float sourceY, float width,
                       float height, float red, float green, float blue, float alpha,
                       GptTexture* texture) {
    if (!Usable(texture)) return;
    // The size serves both as source size and as screen size, so one texel covers one screen unit;
    // uiDrawStretch takes the two separately.
    TexelQuad(x, x + width, y, y + height, z, sourceX, sourceY, width, height, red, green, blue,
              alpha, texture);
}

void uiDrawSprite(float x, float y, float z, float sourceX, float sourceY, float width,
                  float height, float alpha, GptTexture* texture) {
    uiDrawSpriteColor(x, y, z, sourceX, sourceY, width, height, 1.0f, 1.0f, 1.0f, alpha, texture);
}

void uiDrawStretch(float left, float right, float top, float bottom, float z, float sourceX,
                   float sourceY, float sourceWidth, float sourceHeight, float alpha,
                   GptTexture* texture) {
    if (!Usable(texture)) return;
    TexelQuad(left, right, top, bottom, z, sourceX, sourceY, sourceWidth, sourceHeight, 1.0f, 1.0f,
              1.0f, alpha, texture);
}

void uiDrawTexture(float x, float y, float z, float alpha, GptTexture* texture) {
    if (!Usable(texture)) return;
    uiDrawQuad(x, x + Width(texture), y, y + Height(texture), z, 0, 1, 0, 1, 1, 1, 1, alpha,
               texture);
}

void uiDrawTextureFit(float left, float right, float top, float bottom, float z, float alpha,
                      GptTexture* texture) {
    if (!Usable(texture)) return;
    uiDrawQuad(left, right, top, bottom, z, 0, 1, 0, 1, 1, 1, 1, alpha, texture);
}

void uiDrawSpriteQuad(AdvSpriteQuad* sprite, float x, float y, GptTexture* texture) {
    if (sprite == nullptr) return;
    // Placed even without a texture, so the sprite's rectangle is up to date although nothing is
    // drawn.
    advSpriteSetRect(sprite, x, y, 0.0f);
    if (texture != nullptr) advSpriteDraw(sprite, texture);
}

void uiDrawFade(float red, float green, float blue, float alpha) {
    // Covers the screen from the origin to the full width and height. The texture is null, so the
    // coordinates are all zero and only the colour counts.
    uiDrawQuad(0.0f, wndScreenX(1.0f), 0.0f, wndScreenY(1.0f), 0.0f, 0, 0, 0, 0, red, green, blue,
               alpha, nullptr);
}

// ---- Digits ----

bool uiDigitCell(int32_t set, UiDigitCell* cell) {
    if (set < 0 || set >= kUiDigitSets) return false;
    // The cell may be null when a caller only wants to know whether the set exists.
    if (cell != nullptr) *cell = kDigitCells[set];
    return true;
}

void uiDrawDigitTex(int32_t set, int32_t digit, float x, float y, float z, float fractionX,
                    float fractionY, float alpha, GptTexture* texture) {
    UiDigitCell cell;
    // The call to uiDigitCell also fills the cell, so it must stay ahead of any use of it; the
    // digit range keeps the source inside the set's own row.
    if (!Usable(texture) || !uiDigitCell(set, &cell) || digit < 0 || digit >= kDigitsPerSet) return;
    const float w = Width(texture), h = Height(texture);
    // Set 1, digit 3: 0 + 3 * 64 = 192, so texels 192 to 256 across and 48 to 112 down.
    const float u0 = cell.x + static_cast<float>(digit) * cell.width;
    ItemQuad quad;
    // Fills colour and coordinates with all positions at zero; itemQuadSet then supplies the
    // positions. In the opposite order this call would collapse the quad to a point.
    FillQuad(quad.vertices, 0, 0, 0, 0, z, u0 / w, (u0 + cell.width) / w, cell.y / h,
             (cell.y + cell.height) / h, 1.0f, 1.0f, 1.0f, alpha);
    itemQuadSet(&quad, x, y, z, cell.width, cell.height, fractionX, fractionY);
    itemQuadDraw(&quad, texture);
}

void uiDrawDigit(int32_t set, int32_t digit, float x, float y, float z, float fractionX,
                 float fractionY, float alpha) {
    uiDrawDigitTex(set, digit, x, y, z, fractionX, fractionY, alpha, uiNumberTexture());
}

// ---- Skin pieces ----

void uiDrawWindowFrameTex(float x, float y, float z, float width, float height, float alpha,
                          GptTexture* texture) {
    if (!SkinDrawable(texture, alpha)) return;
    int32_t columns[5], rows[5];
    FrameSizes(static_cast<int32_t>(width), kFrameFixedColumn, columns);
    FrameSizes(static_cast<int32_t>(height), kFrameFixedRow, rows);
    // The position and size describe the inner area, and the border lies outside it: x 100 and
    // width 600 cover 52 to 748 on the screen.
    float top = y - kFrameBorder;
    for (int r = 0; r < 5; ++r) {
        const auto rowHeight = static_cast<float>(rows[r]);
        float left = x - kFrameBorder;
        for (int c = 0; c < 5; ++c) {
            const auto columnWidth = static_cast<float>(columns[c]);
            // Skips the empty middle that FrameSizes gives when the extent is exactly two fixed
            // pieces or less.
            if (columns[c] > 0 && rows[r] > 0)
                SkinQuad(left, left + columnWidth, top, top + rowHeight, z, kFrameColumns[c].at,
                         kFrameRows[r].at, kFrameColumns[c].size, kFrameRows[r].size, 1.0f, 1.0f,
                         1.0f, alpha, texture);
            left += columnWidth;
        }
        top += rowHeight;
    }
}

void uiDrawWindowFrame(float x, float y, float z, float width, float height, float alpha) {
    uiDrawWindowFrameTex(x, y, z, width, height, alpha, uiCommonTexture());
}

void uiDrawBarTex(float x, float y, float z, float width, float red, float green, float blue,
                  float alpha, GptTexture* texture) {
    DrawBarPieces(x, y, z, width, 96.0f, red, green, blue, alpha, texture);
}

void uiDrawBarThinTex(float x, float y, float z, float width, float red, float green, float blue,
                      float alpha, GptTexture* texture) {
    // Takes the same 128 texel rows as the bar 96 high and squashes them to 46, so both share one
    // piece of art.
    DrawBarPieces(x, y, z, width, 46.0f, red, green, blue, alpha, texture);
}

void uiDrawBar(float x, float y, float z, float width, float alpha) {
    uiDrawBarTex(x, y, z, width, 1.0f, 1.0f, 1.0f, alpha, uiCommonTexture());
}

void uiDrawBarColor(float x, float y, float z, float width, float red, float green, float blue,
                    float alpha) {
    uiDrawBarTex(x, y, z, width, red, green, blue, alpha, uiCommonTexture());
}

void uiDrawBarThin(float x, float y, float z, float width, float red, float green, float blue,
                   float alpha) {
    uiDrawBarThinTex(x, y, z, width, red, green, blue, alpha, uiCommonTexture());
}

void uiDrawGaugeFill(float fraction, float x, float y, float z, float length, float alpha,
                     GptTexture* texture) {
    // Nothing to fill at zero or below. There is no upper limit here, so the caller keeps the
    // fraction at 1 or less for the fill to stay within the frame.
    if (!Usable(texture) || fraction <= 0.0f || alpha <= 0.0f) return;
    const float w = Width(texture), h = Height(texture);
    // The fill is inset by 8 at both ends: length 416 at fraction 0.5 runs from x + 8 to x + 208,
    // and at 1 to x + 408. The right texture edge moves with the fraction too, so the art is
    // uncovered as the gauge grows instead of being squeezed whole into a short fill.
    uiDrawQuad(x + 8.0f, x + 8.0f + (length - 16.0f) * fraction, y, y + 16.0f, z, 8.0f / w,
               592.0f * fraction / w, 16.0f / h, 32.0f / h, 1.0f, 1.0f, 1.0f, alpha, texture);
}

void uiDrawGaugeFrame(float x, float y, float z, float length, float alpha, GptTexture* texture) {
    if (!SkinDrawable(texture, alpha)) return;
    // Both ends keep their 32 units, so a length of 500 leaves 436 between them, and any length
    // below 64 still draws a frame 64 long.
    const float middle = std::max(length - 64.0f, 0.0f);
    const Rect pieces[3] = {{0, 0, 32, 32}, {32, 0, 1152, 32}, {1184, 0, 32, 32}};
    const float widths[3] = {32.0f, middle, 32.0f};
    float left = x;
    for (int i = 0; i < 3; ++i) {
        TexelQuad(left, left + widths[i], y, y + 32.0f, z, pieces[i].x, pieces[i].y, pieces[i].w,
                  pieces[i].h, 1.0f, 1.0f, 1.0f, alpha, texture);
        left += widths[i];
    }
}

void uiDrawGaugeTex(float fraction, float x, float y, float z, float length, float alpha,
                    bool showKnob, GptTexture* texture) {
    uiDrawGaugeFill(fraction, x, y, z, length, alpha, texture);
    uiDrawGaugeFrame(x, y, z, length, alpha, texture);
    // The knob is centred on the right end of the fill and on the middle of its 16 units of
    // height. At fraction 0 the fill is absent, but the knob still shows at x + 8.
    if (showKnob) uiDrawScrollKnob(x + 8.0f + (length - 16.0f) * fraction, y + 8.0f, z, alpha, texture);
}

void uiDrawGauge(float fraction, float x, float y, float z, float length, float alpha,
                 bool showKnob) {
    uiDrawGaugeTex(fraction, x, y, z, length, alpha, showKnob, uiCommonTexture());
}

void uiDrawGaugeValue(float value, float maximum, float x, float y, float z, float length,
                      float alpha, bool showKnob) {
    // A maximum of zero or less shows an empty gauge and avoids the division; 30 of 120 gives
    // 0.25.
    uiDrawGauge(maximum > 0.0f ? value / maximum : 0.0f, x, y, z, length, alpha, showKnob);
}

void uiDrawScrollTrack(float x, float y, float z, float length, float alpha, GptTexture* texture) {
    if (!SkinDrawable(texture, alpha)) return;
    // Each part twice at the same place: the right texel column, then the left.
    const auto part = [&](float top, float bottom, float v0, float v1) {
        TexelQuad(x - 16.0f, x + 16.0f, top, bottom, z, 32.0f, v0, 32.0f, v1 - v0, 1, 1, 1, alpha,
                  texture);
        TexelQuad(x - 16.0f, x + 16.0f, top, bottom, z, 0.0f, v0, 32.0f, v1 - v0, 1, 1, 1, alpha,
                  texture);
    };
    // The first part squeezes 32 texel rows into 16 units, the middle stretches, and the last
    // keeps its 32. With length 400 the parts end at y + 16, y + 384 and y + 416; at 32 or less
    // the middle is left out.
    part(y, y + 16.0f, 64.0f, 96.0f);
    float end = y + 16.0f;
    if (length - 32.0f > 0.0f) {
        part(end, end + (length - 32.0f), 96.0f, 512.0f);
        end += length - 32.0f;
    }
    part(end, end + 32.0f, 512.0f, 544.0f);
}

void uiDrawScrollKnob(float x, float y, float z, float alpha, GptTexture* texture) {
    if (!SkinDrawable(texture, alpha)) return;
    const float half = kKnobSize / 2.0f;
    // Here (x, y) is the centre of the knob, while the sprite helpers and the cursor take the top
    // left corner.
    TexelQuad(x - half, x + half, y - half, y + half, z, kKnobU, kKnobV, kKnobSize, kKnobSize, 1, 1,
              1, alpha, texture);
}

void uiDrawScrollBarTex(int32_t index, int32_t count, float x, float y, float z, float length,
                        float alpha, GptTexture* texture) {
    uiDrawScrollTrack(x, y, z, length, alpha, texture);
    // The track is already drawn at this point, so an empty list shows a bar without a knob, and
    // the division below never sees a zero count. An index equal to the count is allowed and puts
    // the knob at the end of its travel.
    if (count <= 0 || index > count) return;
    const auto travel = static_cast<int64_t>(std::max(length - 16.0f, 0.0f));
    // Multiplied before dividing, in 64 bits, so that the step is not lost to rounding and a long
    // list does not overflow. With length 416 the travel is 400; index 3 of 10 gives 120, and the
    // knob's centre sits at y + 128.
    const int64_t offset = static_cast<int64_t>(index) * travel / count;
    uiDrawScrollKnob(x - 1.0f, y + 8.0f + static_cast<float>(offset), z, alpha, texture);
}

void uiDrawScrollBar(int32_t index, int32_t count, float x, float y, float z, float length,
                     float alpha) {
    uiDrawScrollBarTex(index, count, x, y, z, length, alpha, uiCommonTexture());
}

void uiDrawScrollBarAt(float knobY, float x, float y, float z, float length, float alpha) {
    GptTexture* texture = uiCommonTexture();
    uiDrawScrollTrack(x, y, z, length, alpha, texture);
    // The knob's height is a screen position given by the caller, not an offset from the track; it
    // is held at 0 or more but not fitted to the track's length.
    uiDrawScrollKnob(x - 1.0f, std::max(knobY, 0.0f), 0.0f, 1.0f, texture);
}

void uiDrawCursorTex(float x, float y, float z, float alpha, GptTexture* texture) {
    if (!SkinDrawable(texture, alpha)) return;
    uiDrawSprite(x, y, z, kCursorU, kCursorV, kCursorSize, kCursorSize, alpha, texture);
}

void uiDrawCursor(float x, float y, float alpha) {
    uiDrawCursorTex(x, y, 0.0f, alpha, uiCommonTexture());
}

void uiDrawArrowLeft(float x, float y, float z, float alpha) {
    const Rect& r = kArrowLeft;
    // Unlike the cursor, the arrows do not test alpha: uiDrawSprite checks only the texture, so a
    // fully faded arrow is still submitted.
    uiDrawSprite(x, y, z, r.x, r.y, r.w, r.h, alpha, uiCommonTexture());
}

void uiDrawArrowRight(float x, float y, float z, float alpha) {
    const Rect& r = kArrowRight;
    uiDrawSprite(x, y, z, r.x, r.y, r.w, r.h, alpha, uiCommonTexture());
}

void uiDrawButtonIconTex(int32_t kind, float x, float y, float z, float alpha,
                         GptTexture* texture) {
    // The kind picks the table entry below, so anything but 1 and 2 has to leave before it.
    if (kind != 1 && kind != 2) return;
    if (!SkinDrawable(texture, alpha)) return;
    // The language is asked on each draw, so a change shows at the next call. Kind 2 reads 256 by
    // 96 texels at (64, 192) in English and 96 by 192 at (160, 192) otherwise.
    const Rect& r = (SlGetLanguage() == kEnglish ? kButtonIconEnglish : kButtonIcon)[kind - 1];
    uiDrawSprite(x, y, z, r.x, r.y, r.w, r.h, alpha, texture);
}

void uiDrawButtonIcon(int32_t kind, float x, float y, float z, float alpha) {
    uiDrawButtonIconTex(kind, x, y, z, alpha, uiCommonTexture());
}

// ---- Tweens ----

void uiCurveSet(EaseCurve* curve, float value) {
    if (curve == nullptr) return;
    // Read before the assignment overwrites the curve. With a duration of 0 the curve is set up at
    // its target, and its last word already holds the new value, where uiCurveMoveTo puts the
    // starting one.
    const float from = EaseCurveEvaluate(curve);
    *curve = EaseCurve{kEaseLinear, from, value, 0.0f, 0.0f, 0.0f, value};
}

void uiCurveMoveTo(EaseCurve* curve, float value, float duration) {
    if (curve == nullptr) return;
    // Starting from the present value avoids a jump when a move is redirected halfway: a curve
    // that stands at 0.4 on its way to 1 and is sent to 0 runs from 0.4 down.
    const float from = EaseCurveEvaluate(curve);
    *curve = EaseCurve{kEaseLinear, from, value, 0.0f, duration, 0.0f, from};
}

// ---- Shared textures ----

GptTexture* uiCommonTexture() {
    // Asked anew for each piece and not kept here, so the drawing helpers cope with a null answer
    // through their Usable test.
    return gTestTextures ? gTestCommon : gameGlobalTexture(kGameGlobalCommon);
}

GptTexture* uiNumberTexture() {
    return gTestTextures ? gTestNumber : gameGlobalTexture(kGameGlobalNumber);
}

void uiSetSharedTexturesForTest(GptTexture* common, GptTexture* number) {
    gTestCommon = common;
    gTestNumber = number;
    // Two nulls switch back to the game's textures. Only the pointers are stored, so the test
    // keeps its textures alive until it has reset them.
    gTestTextures = common != nullptr || number != nullptr;
}

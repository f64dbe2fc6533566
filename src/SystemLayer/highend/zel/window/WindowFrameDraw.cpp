// What a window draws of its own around the text: the frames of the built-in types
// and of the skins, the list cursor, the list scroll bars and the scroll bar of
// scrolled text.
#include <algorithm>
#include <cmath>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/window/WindowDraw.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"

namespace {

constexpr float kCursorEase = 0.25f;             // of the distance per 1/60 second
constexpr float kBarColor[3] = {64.0f / 255.0f, 72.0f / 255.0f, 82.0f / 255.0f};
constexpr float kIdleBarGrey = 0.1f;
constexpr float kIdleBarAlpha = 0.3f;
constexpr float kSpriteLift = 10.5f;             // the sprite's centre above the row's middle
constexpr float kPatternPeriod = 20.0f;          // seconds of one scroll of the pattern
constexpr float kPatternFade = 0.1f;             // the pattern's alpha at its bottom edge
constexpr float kScrollTrackGrey = 0.9f, kScrollWellGrey = 0.2f, kScrollKnobGrey = 0.6f;
constexpr float kKnobMinHeight = 2.0f;
// The system cursor's nine-slice: screen insets and the texel columns and rows.
constexpr float kCursorInsetX = 7.0f, kCursorInsetY = 5.0f;
// The outer columns are 7 texels wide and, in the rows below, the outer rows are 5 high, the same
// as the two insets. The corners therefore keep one texel per unit, and only the middle, 9 by 16
// texels, stretches with the row.
constexpr float kCursorTexelX[4] = {100, 107, 116, 123};
constexpr float kCursorTexelY[4] = {67, 72, 88, 93};

struct Rgba {
    float r, g, b, a;
};

// Holds edges, not a size; XYWH converts from a corner and a size.
struct Rect {
    float left, top, right, bottom;
};

// Sets the depth to 0; a caller that needs another depth writes z afterwards, as
// wndDrawSystemCursor does.
PrimVertex Vertex(float x, float y, const Rgba& c, float u = 0.0f, float v = 0.0f) {
    return PrimVertex{x, y, 0.0f, 1.0f, c.r, c.g, c.b, c.a, u, v};
}

// Four corners: top-left, top-right, bottom-right, bottom-left.
void DrawQuad(const PrimVertex (&v)[4], GptTexture* texture) {
    // The fan makes the triangles 0-1-2 and 0-2-3, so the corners must follow the outline. Given
    // row by row, they would cross and leave part of the quad open.
    gptDrawPrimitive(kPrimTriangleFan, v, 2, texture);
}

// An axis-aligned quad in one colour.
void DrawRect(const Rect& r, const Rgba& c) {
    const PrimVertex v[4] = {Vertex(r.left, r.top, c), Vertex(r.right, r.top, c),
                             Vertex(r.right, r.bottom, c), Vertex(r.left, r.bottom, c)};
    DrawQuad(v, nullptr);
}

Rect XYWH(float x, float y, float w, float h) {
    return Rect{x, y, x + w, y + h};
}

// A stored texture rectangle that was refused for want of a texture size is all zero.
bool HasArea(const WindowTexRect& t) {
    // Only equal edges count as empty; a mirrored rectangle, with left greater than right, still
    // draws.
    return t.left != t.right && t.top != t.bottom;
}

// An axis-aligned quad with a texture rectangle, skipped when the rectangle is empty.
void DrawPiece(const Rect& r, const WindowTexRect& t, const Rgba& c, GptTexture* texture) {
    if (!HasArea(t)) return;
    const PrimVertex v[4] = {Vertex(r.left, r.top, c, t.left, t.top),
                             Vertex(r.right, r.top, c, t.right, t.top),
                             Vertex(r.right, r.bottom, c, t.right, t.bottom),
                             Vertex(r.left, r.bottom, c, t.left, t.bottom)};
    DrawQuad(v, texture);
}

Rect Outer(const WindowFrame* f) {
    return XYWH(f->x, f->y, f->width, f->height);
}

// The frame less the margins of its type.
Rect Client(const WindowFrame* f) {
    // The margins are stored left, top, right, bottom. With x 100, width 200 and side margins of
    // 8, the client area runs from 108 to 292. Nothing is clamped, so margins larger than the
    // frame give crossed edges.
    const float* m = wndWork()->typeMargin[wndTableType(f->type)];
    return Rect{f->x + m[0], f->y + m[1], f->x + f->width - m[2], f->y + f->height - m[3]};
}

// The colour's own alpha and the frame's alpha multiply, so either one at 0 hides the frame.
float FrameAlpha(const WindowFrame* f) {
    return f->frameColor[3] * f->alpha;
}

// The shades S0..S7 of the frame colour, with the frame's alpha.
void Shades(const WindowFrame* f, Rgba out[8]) {
    // Worked for a channel of 0.8: S0 is 1.12 capped to 1, S1 is 0.56, S2 is 1.2 capped to 1 and
    // S3 is 0.48. S4 to S7 are the same four times 0.3: 0.3, 0.168, 0.3 and 0.144.
    constexpr float kFactor[4] = {1.4f, 0.7f, 1.5f, 0.6f};
    constexpr bool kCapped[4] = {true, false, true, false};
    constexpr float kDark = 0.3f;
    const float alpha = FrameAlpha(f);
    for (int i = 0; i < 4; ++i) {
        float c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = f->frameColor[k] * kFactor[i];
            // The cap comes before the darkening below, so S4 and S6 are at most 0.3 however
            // bright the frame colour is.
            if (kCapped[i]) c[k] = std::min(c[k], 1.0f);
        }
        out[i] = Rgba{c[0], c[1], c[2], alpha};
        out[i + 4] = Rgba{c[0] * kDark, c[1] * kDark, c[2] * kDark, alpha};
    }
}

// The skin's frame is drawn only for windows of the 960x540 space with a usable
// frame texture.
bool SkinFrameShown(const WindowRecord* w, const WindowSkin* skin) {
    // The null test must stay first: it guards the read of frameTexture here, and the callers use
    // the skin without another test once this returns true.
    return skin != nullptr && w->halfScreen && wndTextureUsable(skin->frameTexture);
}

// Same margin order as Client, but taken from the skin instead of the type table.
Rect SkinInner(const WindowFrame* f, const WindowSkin* skin) {
    const Rect o = Outer(f);
    return Rect{o.left + skin->margin[0], o.top + skin->margin[1], o.right - skin->margin[2],
                o.bottom - skin->margin[3]};
}

Rgba SkinColor(const WindowFrame* f, const WindowSkin* skin) {
    // A tinted skin takes the frame colour and both alphas. An untinted one is drawn in white and
    // leaves out frameColor[3], so only the frame's own alpha fades it.
    if (skin->tint != 0) return Rgba{f->frameColor[0], f->frameColor[1], f->frameColor[2], FrameAlpha(f)};
    return Rgba{1.0f, 1.0f, 1.0f, f->alpha};
}

// The scrolling background pattern over the inner rectangle, in screen-space texels,
// fading toward the bottom edge.
void DrawPattern(const Rect& r, const WindowFrame* f, GptTexture* texture) {
    const float width = static_cast<float>(texture->descriptor.width);
    const float height = static_cast<float>(texture->descriptor.height);
    // One full texture height passes for each 20 units of clock20; at 5 the pattern stands a
    // quarter of its height further on.
    const float scroll = wndWork()->clock20 / kPatternPeriod;
    // The fourth power makes the pattern vanish well before the frame does: at a frame alpha of
    // 0.5 it is down to 0.0625.
    const float strong = std::pow(f->alpha, 4.0f);
    const Rgba top{1.0f, 1.0f, 1.0f, strong};
    const Rgba bottom{1.0f, 1.0f, 1.0f, strong * kPatternFade};
    // The coordinates come from the screen position and not from the rectangle's own corner, so a
    // moving window uncovers other parts of the pattern instead of carrying it along. On a texture
    // 256 wide, a left edge at 64 gives 0.25.
    const float u0 = r.left / width, u1 = r.right / width;
    const float v0 = r.top / height + scroll, v1 = r.bottom / height + scroll;
    const PrimVertex v[4] = {Vertex(r.left, r.top, top, u0, v0), Vertex(r.right, r.top, top, u1, v0),
                             Vertex(r.right, r.bottom, bottom, u1, v1),
                             Vertex(r.left, r.bottom, bottom, u0, v1)};
    DrawQuad(v, texture);
}

// Where the list's cursor bar and sprite start: the own entry's place in the client
// area; the bar's offset moved toward the cursor row.
void CursorPlace(WindowRecord* w, float fps, float* x, float* y) {
    *x = wndClientX(w) + w->textEntry.x;
    *y = wndClientY(w) + w->textEntry.y;
    // The target is an offset from the first visible row, since cursorRow counts within the
    // visible rows; scrolling the list under a resting cursor does not move the bar.
    const float target = static_cast<float>(w->cursorRow) * static_cast<float>(w->rowPitch);
    if (w->style & kWndStyleSmoothScroll) {
        // Each call moves the bar a step, so this is no plain query: the cursor bar and the cursor
        // sprite both advance it when they draw. With one tick per call and a target of 40, an
        // offset of 0 goes to 10, then 17.5, then 23.125.
        w->cursorBarY += (target - w->cursorBarY) * kCursorEase * wndTicksPerFrame(fps);
    } else {
        w->cursorBarY = target;
    }
}

// wndUpdate sets this bit once the window has an input hook and neither an input hold nor an
// animation stops it. Without the bit the bar is drawn dimmed and the sprite not at all.
bool ActiveThisFrame(const WindowRecord* w) {
    return (w->state & kWndStateUpdated) != 0;
}

// Knob height (at least 2) and offset of a text scroll bar in a track of height t; false
// when there is no range or total to place it by.
bool TextKnob(float t, float position, float range, float total, float* height, float* offset) {
    // Written as negated comparisons so that a value that is not a number is refused too. On
    // false, height and offset stay unwritten, and the caller must not read them.
    if (!(range > 0.0f) || !(total > 0.0f)) return false;
    *height = t / (total / range);
    // The minimum keeps the knob visible for very long text; the offset is not adjusted for it.
    if (*height < kKnobMinHeight) *height = kKnobMinHeight;
    *offset = t / total * position;
    return true;
}

// Knob height and offset in a track of height t.
void Knob(const WindowRecord* w, float t, float* height, float* offset) {
    // The item count must be above 0, which both callers test, because it divides twice below.
    // With a track of 100, 20 items, 5 visible rows and top item 15, the knob is 25 high at offset
    // 75 and so ends exactly at the track's end.
    const float count = static_cast<float>(w->itemCount);
    *height = std::max(t * static_cast<float>(w->visibleRows) / count, kKnobMinHeight);
    *offset = t / count * static_cast<float>(w->topItem);
}

}  // namespace

void wndDrawFill(WindowRecord*, const WindowFrame* f) {
    DrawRect(Client(f), Rgba{f->frameColor[0], f->frameColor[1], f->frameColor[2], FrameAlpha(f)});
}

void wndDrawFillGradient(WindowRecord*, const WindowFrame* f) {
    Rgba s[8];
    Shades(f, s);
    const Rect c = Client(f);
    // The left corners take the darkened shades and the right ones the full shades, so the fill
    // brightens from left to right.
    const PrimVertex v[4] = {Vertex(c.left, c.top, s[4]), Vertex(c.right, c.top, s[0]),
                             Vertex(c.right, c.bottom, s[1]), Vertex(c.left, c.bottom, s[5])};
    DrawQuad(v, nullptr);
}

void wndDrawBevel(WindowRecord*, const WindowFrame* f) {
    Rgba s[8];
    Shades(f, s);
    const Rect o = Outer(f), c = Client(f);
    // The inner corners use the same shades as the corners of wndDrawFillGradient, so fill and
    // bevel meet without a visible step. Change the two together. Only the strips above and below
    // the client area are drawn, none at its sides.
    const PrimVertex top[4] = {Vertex(o.left, o.top, s[6]), Vertex(o.right, o.top, s[2]),
                               Vertex(c.right, c.top, s[0]), Vertex(c.left, c.top, s[4])};
    const PrimVertex bottom[4] = {Vertex(c.left, c.bottom, s[5]), Vertex(c.right, c.bottom, s[1]),
                                  Vertex(o.right, o.bottom, s[3]), Vertex(o.left, o.bottom, s[7])};
    DrawQuad(top, nullptr);
    DrawQuad(bottom, nullptr);
}

void wndDrawHalo(WindowRecord*, const WindowFrame* f) {
    const Rect o = Outer(f), c = Client(f);
    const Rgba in{f->frameColor[0], f->frameColor[1], f->frameColor[2], FrameAlpha(f)};
    // The outer colour keeps the red, green and blue of the inner one and drops only the alpha, so
    // the halo fades out without shifting toward another colour.
    const Rgba out{in.r, in.g, in.b, 0.0f};
    // Left, top, right and bottom strips. Neighbours share the diagonal from an outer to an inner
    // corner, so they neither overlap nor leave a gap; the client area itself is left to the fill.
    const PrimVertex strips[4][4] = {
        {Vertex(o.left, o.top, out), Vertex(c.left, c.top, in), Vertex(c.left, c.bottom, in),
         Vertex(o.left, o.bottom, out)},
        {Vertex(o.left, o.top, out), Vertex(o.right, o.top, out), Vertex(c.right, c.top, in),
         Vertex(c.left, c.top, in)},
        {Vertex(c.right, c.top, in), Vertex(o.right, o.top, out), Vertex(o.right, o.bottom, out),
         Vertex(c.right, c.bottom, in)},
        {Vertex(c.left, c.bottom, in), Vertex(c.right, c.bottom, in), Vertex(o.right, o.bottom, out),
         Vertex(o.left, o.bottom, out)},
    };
    for (const auto& strip : strips) DrawQuad(strip, nullptr);
}

void wndDrawSkinBack(WindowRecord* w, const WindowFrame* f, const WindowSkin* skin) {
    if (!SkinFrameShown(w, skin)) return;
    const Rect inner = SkinInner(f, skin);
    // The pattern goes first so that the skin's centre piece lies over it. A missing or unusable
    // pattern texture drops only the pattern; the centre is still drawn.
    if (skin->patternOn != 0) {
        GptTexture* pattern = wndTextureSlot(static_cast<int32_t>(skin->patternSlot));
        if (wndTextureUsable(pattern)) DrawPattern(inner, f, pattern);
    }
    DrawPiece(inner, skin->centre, SkinColor(f, skin), skin->frameTexture);
}

void wndDrawSkinBorder(WindowRecord* w, const WindowFrame* f, const WindowSkin* skin) {
    if (!SkinFrameShown(w, skin)) return;
    const Rect o = Outer(f), i = SkinInner(f, skin);
    const Rgba c = SkinColor(f, skin);
    GptTexture* t = skin->frameTexture;
    // Corners are numbered clockwise from the top left, edges as left, top, right, bottom like the
    // margins. The margins fix the corner sizes, and the edges stretch between them.
    DrawPiece(Rect{o.left, o.top, i.left, i.top}, skin->corner[0], c, t);
    DrawPiece(Rect{i.right, o.top, o.right, i.top}, skin->corner[1], c, t);
    DrawPiece(Rect{i.right, i.bottom, o.right, o.bottom}, skin->corner[2], c, t);
    DrawPiece(Rect{o.left, i.bottom, i.left, o.bottom}, skin->corner[3], c, t);
    DrawPiece(Rect{o.left, i.top, i.left, i.bottom}, skin->edge[0], c, t);
    DrawPiece(Rect{i.left, o.top, i.right, i.top}, skin->edge[1], c, t);
    DrawPiece(Rect{i.right, i.top, o.right, i.bottom}, skin->edge[2], c, t);
    DrawPiece(Rect{i.left, i.bottom, i.right, o.bottom}, skin->edge[3], c, t);
}

void wndDrawCursorBar(WindowRecord* w, float fps) {
    if (!(w->style & kWndStyleList) || (w->style & kWndStyleNoCursorBar)) return;
    // These returns come before CursorPlace, so the eased offset stands still while the bar is
    // hidden.
    if (w->state & kWndStateInputHold) return;
    float x, y;
    CursorPlace(w, fps, &x, &y);
    // The bar starts at the entry's x, so the same amount comes off its width and it ends at the
    // client area's right edge: a client width of 200 with the entry at 12 gives 188.
    const float width = wndClientW(w) - w->textEntry.x;
    const float height = static_cast<float>(w->rowPitch);
    const float alpha = wndWork()->cursorAlpha * w->frame.alpha;
    const WindowSkin* skin = wndSkinOfType(wndTableType(w->frame.type));
    // A skin's callback replaces the built-in one even when it is null; such a skin gets the flat
    // bar below.
    const WindowCursorCallback callback =
        skin != nullptr ? skin->cursorCallback : wndWork()->resources.cursorBar.builtinCursor;
    // A nonzero result means the callback has drawn the cursor; 0 falls through to the flat bar.
    // The alpha passed is not dimmed for an idle window, so the callback has to do that itself.
    if (callback != nullptr && callback(w, x, y + w->cursorBarY, 0.0f, width, height, alpha) != 0)
        return;
    // The idle bar leaves cursorAlpha out and follows only the frame's alpha.
    const Rgba c = ActiveThisFrame(w)
                       ? Rgba{kBarColor[0], kBarColor[1], kBarColor[2], alpha}
                       : Rgba{kIdleBarGrey, kIdleBarGrey, kIdleBarGrey, w->frame.alpha * kIdleBarAlpha};
    DrawRect(XYWH(x, y + w->cursorBarY, width, height), c);
}

// Follows the cursor callback's contract: returns 0 without drawing when its texture is unusable,
// so that wndDrawCursorBar draws the flat bar instead, and 1 once drawn.
uint8_t wndDrawSystemCursor(WindowRecord* w, float x, float y, float z, float width, float height,
                            float alpha) {
    GptTexture* texture = wndWork()->resources.cursorBar.barTexture;
    if (!wndTextureUsable(texture)) return 0;
    if (!ActiveThisFrame(w)) alpha *= 0.5f;
    const float tw = static_cast<float>(texture->descriptor.width);
    const float th = static_cast<float>(texture->descriptor.height);
    // The insets have a fixed size, so a cursor narrower than 14 or lower than 10 would have its
    // inner lines cross. A height of 20 puts the rows at 0, 5, 15 and 20.
    const float xs[4] = {x, x + kCursorInsetX, x + width - kCursorInsetX, x + width};
    const float ys[4] = {y, y + kCursorInsetY, y + height - kCursorInsetY, y + height};
    const Rgba c{1.0f, 1.0f, 1.0f, alpha};
    // One strip for each band of the nine-slice. Its eight vertices alternate between the band's
    // upper and lower row, column by column, which gives six triangles for three quads.
    // Neighbouring bands use the same row values, so they meet exactly.
    for (int band = 0; band < 3; ++band) {
        PrimVertex strip[8];
        for (int col = 0; col < 4; ++col) {
            for (int edge = 0; edge < 2; ++edge) {
                const int row = band + edge;
                PrimVertex& v = strip[col * 2 + edge];
                v = Vertex(xs[col], ys[row], c, kCursorTexelX[col] / tw, kCursorTexelY[row] / th);
                v.z = z;
            }
        }
        gptDrawPrimitive(kPrimTriangleStrip, strip, 6, texture);
    }
    return 1;
}

void wndDrawCursorSprite(WindowRecord* w, float fps) {
    const uint32_t wanted = kWndStyleList | kWndStyleCursorSprite;
    // Both style bits are required, hence the comparison with the whole mask; testing for nonzero
    // would accept either one alone.
    if ((w->style & wanted) != wanted || (w->style & kWndStyleNoCursorSprite)) return;
    if (!ActiveThisFrame(w) || (w->state & kWndStateInputHold)) return;
    const WindowCursorSprite& sprite = wndWork()->resources.cursorBar.sprite;
    if (!wndTextureUsable(sprite.texture)) return;
    float x, y;
    CursorPlace(w, fps, &x, &y);
    const float tw = static_cast<float>(sprite.texture->descriptor.width);
    const float th = static_cast<float>(sprite.texture->descriptor.height);
    // The fade goes into the colour while the vertex alpha stays 1, unlike the bar, which fades by
    // alpha.
    const float grey = wndWork()->cursorAlpha * w->frame.alpha;
    // The lift places the sprite's top edge, so a sprite 21 high with no offset is centred on the
    // row. With a row pitch of 24 and the bar at 48, the top is 48 + 12 - 10.5 = 49.5 below the
    // list's start. The sprite keeps its source size, one texel per unit.
    const Rect r = XYWH(x + sprite.offset[0],
                        y + w->cursorBarY + static_cast<float>(w->rowPitch) / 2.0f - kSpriteLift +
                            sprite.offset[1],
                        sprite.source[2], sprite.source[3]);
    // The source is x, y, width and height in texels: x 32 and width 16 on a texture 64 wide give
    // 0.5 to 0.75.
    const WindowTexRect t{sprite.source[0] / tw, sprite.source[1] / th,
                          (sprite.source[0] + sprite.source[2]) / tw,
                          (sprite.source[1] + sprite.source[3]) / th};
    DrawPiece(r, t, Rgba{grey, grey, grey, 1.0f}, sprite.texture);
}

void wndDrawListScrollBar(WindowRecord* w) {
    const uint32_t wanted = kWndStyleList | kWndStyleScrolled;
    if ((w->style & wanted) != wanted || w->visibleRows == w->itemCount) return;
    const WindowSkin* skin = wndSkinOfType(wndTableType(w->frame.type));
    // A skin without a usable scroll texture falls back to the plain bar, which still takes its
    // margins and width from the window type's tables.
    if (skin != nullptr && wndTextureUsable(skin->scrollTexture)) wndDrawSkinScrollBar(w, skin);
    else wndDrawScrollBar(w);
}

void wndDrawScrollBar(WindowRecord* w) {
    const uint32_t type = wndTableType(w->frame.type);
    const float* margin = wndWork()->typeMargin[type];
    const float b = wndWork()->typeScrollWidth[type];
    // The well is one unit shorter than the track at each end; the knob moves within the well, so
    // its height and offset are worked out from this length.
    const float t = wndClientH(w) - 2.0f;
    const float x = w->frame.x + w->frame.width - (b - 2.0f) - margin[2];
    const float y = w->frame.y + margin[1];
    const float alpha = w->frame.alpha;
    DrawRect(XYWH(x, y, b - 2.0f, t + 2.0f), Rgba{kScrollTrackGrey, kScrollTrackGrey, kScrollTrackGrey, alpha});
    // Two units of track stay visible on either side of the well: a type width of 12 gives a track
    // of 10 and a well of 6.
    DrawRect(XYWH(x + 2.0f, y + 1.0f, b - 6.0f, t), Rgba{kScrollWellGrey, kScrollWellGrey, kScrollWellGrey, alpha});
    // An empty list keeps its track and well but gets no knob, as Knob would divide by zero.
    if (w->itemCount <= 0) return;
    float k, o;
    Knob(w, t, &k, &o);
    DrawRect(XYWH(x + 2.0f, y + 1.0f + o, b - 6.0f, k), Rgba{kScrollKnobGrey, kScrollKnobGrey, kScrollKnobGrey, alpha});
}

void wndDrawSkinScrollBar(WindowRecord* w, const WindowSkin* skin) {
    const float* margin = wndWork()->typeMargin[wndTableType(w->frame.type)];
    const float upW = skin->upSize[0], upH = skin->upSize[1];
    const float downW = skin->downSize[0], downH = skin->downSize[1];
    // wndPointerScrollPart works out the same bar, track and knob positions for the pointer before
    // its own shifts. A change to this layout has to be made there as well, or presses no longer
    // match what is drawn.
    const float x = w->frame.x + w->frame.width - upW - margin[2] + skin->offset[0];
    const float y = w->frame.y + margin[1] + skin->offset[1];
    const float t = wndClientH(w) - (upH + downH);
    const Rgba c{1.0f, 1.0f, 1.0f, w->frame.alpha};
    GptTexture* texture = skin->scrollTexture;
    const bool atTop = w->topItem == 0;
    // With 20 items and 5 rows, the end is reached at top item 15. The comparison also holds for a
    // list shorter than its rows, where the right side is negative. Arrow picture 1 marks an end
    // that is reached, 0 one that can still be scrolled toward.
    const bool atBottom = w->topItem >= w->itemCount - w->visibleRows;
    DrawPiece(XYWH(x, y, upW, upH), skin->upArrow[atTop ? 1 : 0], c, texture);
    DrawPiece(XYWH(x, y + upH, upW, t), skin->track, c, texture);
    if (w->itemCount > 0) {
        float k, o;
        Knob(w, t, &k, &o);
        DrawPiece(XYWH(x, y + upH + o, upW, k), skin->knob, c, texture);
    }
    DrawPiece(XYWH(x, y + upH + t, downW, downH), skin->downArrow[atBottom ? 1 : 0], c, texture);
}

void wndDrawTextScrollBar(WindowRecord* w) {
    const uint32_t wanted = kWndStylePaged | kWndStyleScrolled;
    // scrollMin is negative when there is text to scroll to, so 0 or more means no bar.
    if ((w->style & wanted) != wanted || !(w->text.scrollMin < 0.0f)) return;
    const WindowTextState& t = w->text;
    const float line = t.textScale * t.glyphHeight + t.lineSpacing;
    const float total = t.extentY;
    // With an extent of 400, scrollMin -280 and a line of 20, the range is 100. PagedInput lets
    // scrollY go one line advance below scrollMin; at -300 the position is 300, and position plus
    // range equals the total, which puts the knob at the track's end.
    const float range = t.scrollMin + t.extentY - line;
    const float position = -t.scrollY;
    const WindowSkin* skin = wndSkinOfType(wndTableType(w->frame.type));
    if (skin != nullptr && wndTextureUsable(skin->scrollTexture))
        wndDrawTextScrollBarSkin(w, skin, position, range, total);
    else
        wndDrawTextScrollBarPlain(w, position, range, total);
}

void wndDrawTextScrollBarPlain(WindowRecord* w, float position, float range, float total) {
    const uint32_t type = wndTableType(w->frame.type);
    const float* margin = wndWork()->typeMargin[type];
    const float b = wndWork()->typeScrollWidth[type];
    const float h = wndClientH(w);
    const float track = h - 2.0f;
    const float x = w->frame.x + w->frame.width - (b - 2.0f) - margin[2];
    const float y = w->frame.y + margin[1];
    const float alpha = w->frame.alpha;
    // Sets the blend mode its translucent greys are drawn with and does not restore the earlier
    // one.
    gptSetBlendMode(kPrimBlendMix);
    DrawRect(Rect{x, y, x + b - 2.0f, y + h},
             Rgba{kScrollTrackGrey, kScrollTrackGrey, kScrollTrackGrey, alpha});
    DrawRect(Rect{x + 2.0f, y + 1.0f, x + b - 4.0f, y + 1.0f + track},
             Rgba{kScrollWellGrey, kScrollWellGrey, kScrollWellGrey, alpha});
    float k, o;
    // Without a usable range the track and well remain as drawn and only the knob is left out.
    if (!TextKnob(track, position, range, total, &k, &o)) return;
    DrawRect(Rect{x + 2.0f, y + 1.0f + o, x + b - 4.0f, y + 1.0f + o + k},
             Rgba{kScrollKnobGrey, kScrollKnobGrey, kScrollKnobGrey, alpha});
}

void wndDrawTextScrollBarSkin(WindowRecord* w, const WindowSkin* skin, float position, float range,
                              float total) {
    const float* margin = wndWork()->typeMargin[wndTableType(w->frame.type)];
    const float upW = skin->upSize[0], upH = skin->upSize[1];
    const float downW = skin->downSize[0], downH = skin->downSize[1];
    const float h = wndClientH(w);
    const float track = h - (downH + upH);
    const float x = w->frame.x + w->frame.width - upW - margin[2] + skin->offset[0];
    const float y = w->frame.y + margin[1] + skin->offset[1];
    const Rgba c{1.0f, 1.0f, 1.0f, w->frame.alpha};
    GptTexture* texture = skin->scrollTexture;
    DrawPiece(XYWH(x, y, upW, upH), skin->upArrow[position > 0.0f ? 0 : 1], c, texture);
    // Text remains below while the position is short of total less range: with 400 and 100, the
    // arrow changes to its end picture at 300. The arrow is placed up from the client area's
    // bottom, which is also where the track ends.
    DrawPiece(Rect{x, y + h - downH, x + downW, y + h},
              skin->downArrow[total - range > position ? 0 : 1], c, texture);
    DrawPiece(XYWH(x, y + upH, upW, track), skin->track, c, texture);
    float k, o;
    if (TextKnob(track, position, range, total, &k, &o))
        DrawPiece(XYWH(x, y + upH + o, upW, k), skin->knob, c, texture);
}

// The drawing of window text: each laid-out element of a window as quads of the
// primitive renderer, glyphs with their gradient, shadow, edging and reflection,
// clipped to the client area when asked, rules, icons, the marquee's wrap-around and
// the blinking caret of text entry.
#include "SystemLayer/highend/zel/window/WindowTextDraw.h"

#include <cmath>

#include "SystemLayer/highend/zel/ClipRect.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"

namespace {

constexpr int32_t kFan = 2;        // a quad: two triangles as a fan
constexpr int32_t kLineStrip = 4;
constexpr float kCaretWidth = 2.0f;
constexpr float kCaretHeight = 0.8f;  // of the glyph height
constexpr float kCaretColor[3] = {0.1f, 0.8f, 0.1f};
constexpr float kCaretPeriod = 100.0f;  // ticks: 50 shown, 50 hidden
constexpr float kReflection = 0.3f;     // of the glyph's height
constexpr float kShadowOffset = 2.0f;
constexpr float kEdgeOffsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// State bits under which no text is drawn; nothing in the system sets them.
constexpr uint32_t kNoTextBits = 0x400 | 0x2000;

// The caret's scratch values of the window being drawn.
struct CaretScratch {
    int32_t counter;  // elements passed; -1 in the hidden half (matches no index)
    float x;          // after the last glyph or blank drawn
};
CaretScratch gCaret{-1, 0.0f};

struct Rgba {
    float r, g, b, a;
};

Rgba Unpack(uint32_t packed) {
    const float* unit = wndWork()->byteToUnit;
    return {unit[packed & 0xFF], unit[(packed >> 8) & 0xFF], unit[(packed >> 16) & 0xFF], unit[packed >> 24]};
}

// A quad's four corners (top-left, top-right, bottom-right, bottom-left) with their
// colours and texture coordinates.
struct Quad {
    float x, y, w, h;
    float u0, v0, u1, v1;
};

PrimVertex Vertex(float x, float y, const Rgba& c, float u, float v) {
    return PrimVertex{x, y, 0.0f, 1.0f, c.r, c.g, c.b, c.a, u, v};
}

void DrawQuad(const Quad& q, const Rgba& top, const Rgba& bottom, GptTexture* texture) {
    const PrimVertex v[4] = {
        Vertex(q.x, q.y, top, q.u0, q.v0),
        Vertex(q.x + q.w, q.y, top, q.u1, q.v0),
        Vertex(q.x + q.w, q.y + q.h, bottom, q.u1, q.v1),
        Vertex(q.x, q.y + q.h, bottom, q.u0, q.v1),
    };
    gptDrawPrimitive(kFan, v, 2, texture);
}

void DrawCaret(const WindowRecord* w, float x, float y) {
    const Rgba c{kCaretColor[0], kCaretColor[1], kCaretColor[2], 1.0f};
    DrawQuad(Quad{x, y, kCaretWidth, kCaretHeight * w->text.glyphHeight, 0, 0, 0, 0}, c, c, nullptr);
}

bool CaretHere(const WindowRecord* w) {
    return (w->style & kWndStyleCaret) && gCaret.counter == w->text.caretIndex;
}

// The client rectangle in whole pixels.
ClipRectangle ClientPixels(const WindowRecord* w) {
    float r[4];
    wndClientRect(w, r);
    return {static_cast<int32_t>(r[0]), static_cast<int32_t>(r[1]), static_cast<int32_t>(r[2]),
            static_cast<int32_t>(r[3])};
}

// A position clamped to what whole-pixel clipping can hold.
int32_t Pixel(float value) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(value, 1.0e9f), -1.0e9f));
}

// Clips the quad to the client area in whole pixels, cutting its texture rectangle
// in proportion; false when nothing of it is left.
bool ClipQuad(const WindowRecord* w, Quad* q) {
    const ClipRectangle clip = ClientPixels(w);
    ClipRectangle r{Pixel(q->x), Pixel(q->y), Pixel(q->x + q->w), Pixel(q->y + q->h)};
    const ClipRectangle before = r;
    const int32_t answer = ClipRect(&clip, &r);
    if (answer == kClipRectOutside) return false;
    const float width = static_cast<float>(before.x1 - before.x0);
    const float height = static_cast<float>(before.y1 - before.y0);
    if (answer == kClipRectClipped) {
        const float du = q->u1 - q->u0, dv = q->v1 - q->v0;
        if (width > 0.0f) {
            q->u0 += static_cast<float>(r.x0 - before.x0) / width * du;
            q->u1 -= static_cast<float>(before.x1 - r.x1) / width * du;
        }
        if (height > 0.0f) {
            q->v0 += static_cast<float>(r.y0 - before.y0) / height * dv;
            q->v1 -= static_cast<float>(before.y1 - r.y1) / height * dv;
        }
    }
    q->x = static_cast<float>(r.x0);
    q->y = static_cast<float>(r.y0);
    q->w = static_cast<float>(r.x1 - r.x0);
    q->h = static_cast<float>(r.y1 - r.y0);
    return true;
}

// Where an element is drawn: the client origin plus its place and the scroll, moved
// by the marquee (a glyph scrolled past the left edge comes back after the text).
void ElementPosition(const WindowRecord* w, const GlyphElement* e, float* x, float* y) {
    const float left = wndClientX(w);
    *x = left + e->x;
    *y = wndClientY(w) + e->y + w->text.scrollY;
    if (w->style & kWndStyleMarquee) {
        *x -= w->text.marqueeOffset;
        if (*x + e->advance < left) *x += w->text.extentX;
    }
}

}  // namespace

void wndTextDraw(WindowRecord* w, float fps) {
    if (w->state & kNoTextBits) return;
    WindowTextState& s = w->text;
    s.caretClock += wndTicksPerFrame(fps);
    const bool shown = std::fmod(std::ceil(s.caretClock), kCaretPeriod) < kCaretPeriod / 2;
    gCaret = {shown ? 0 : -1, 0.0f};
    gptSetBlendMode(0);
    for (GlyphElement* e = s.elements.first; e != nullptr; e = e->next) {
        if (e->delay <= 0.0f && e->draw != nullptr) e->draw(w, e);
        if (shown) ++gCaret.counter;
    }
    if (!shown || !(w->style & kWndStyleCaret)) return;
    const float y = wndClientY(w) + s.scrollY;
    if (s.elements.first == nullptr) DrawCaret(w, wndClientX(w), y);
    else if (gCaret.counter == s.caretIndex) DrawCaret(w, gCaret.x, y);
}

void wndTextDrawGlyph(WindowRecord* w, GlyphElement* e) {
    float x = 0.0f, y = 0.0f;
    ElementPosition(w, e, &x, &y);
    if ((e->flags & kElementGlyph) && !(e->flags & kElementBlank)) {
        wndTextDrawQuad(w, e, x, y, e->alpha * w->frame.alpha);
        return;
    }
    if (w->style & kWndStyleCaret) {
        if (CaretHere(w)) DrawCaret(w, x, wndClientY(w) + w->text.scrollY);
        gCaret.x = x + e->advance;
    }
}

void wndTextDrawCustom(WindowRecord* w, GlyphElement* e) {
    if (e->customDraw == nullptr) return;
    float x = 0.0f, y = 0.0f;
    ElementPosition(w, e, &x, &y);
    e->customDraw(w, e, x, y, w->frame.alpha * e->alpha, e->customArg);
}

void wndTextDrawQuad(WindowRecord* w, GlyphElement* e, float x, float y, float alpha) {
    FontGlyphCell cell;
    if (!wndFontGlyphCell(wndGetFontSlot(static_cast<int32_t>(e->fontSlot)), e->glyphCode,
                          e->glyphRef, &cell))
        return;
    Quad q{};
    q.u0 = cell.u0;
    q.v0 = cell.v0;
    q.u1 = cell.u1;
    q.v1 = cell.v1;
    q.x = x;
    q.y = y;
    q.w = static_cast<float>(cell.width) * e->xScale;
    q.h = e->height;
    if (e->advance > q.w) q.x += (e->advance - q.w) / 2.0f;
    else q.w = std::trunc(e->advance);
    if ((e->flags & kTextClip) && !ClipQuad(w, &q)) return;

    Rgba top = Unpack(e->colorTop), bottom = Unpack(e->colorBottom);
    top.a = bottom.a = alpha;
    GptTexture* texture = cell.texture;
    const float* shadowColor = wndWork()->shadowColor;
    const Rgba shadow{shadowColor[0] * top.r, shadowColor[1] * top.g, shadowColor[2] * top.b,
                      shadowColor[3] * alpha};
    if (e->flags & kTextShadow) {
        Quad copy = q;
        copy.x += kShadowOffset;
        copy.y += kShadowOffset;
        DrawQuad(copy, shadow, shadow, texture);
    }
    if (e->flags & kTextEdging) {
        for (const auto& offset : kEdgeOffsets) {
            Quad copy = q;
            copy.x += offset[0];
            copy.y += offset[1];
            DrawQuad(copy, shadow, shadow, texture);
        }
    }
    DrawQuad(q, top, bottom, texture);
    if (e->flags & kTextReflection) {
        // Mirrored below the glyph: its bottom row on the glyph's bottom edge, fading
        // out downwards.
        const Quad mirror{q.x, q.y + q.h, q.w, kReflection * q.h, q.u0, q.v1, q.u1, q.v0};
        const Rgba faded{top.r, top.g, top.b, 0.0f};
        DrawQuad(mirror, bottom, faded, texture);
    }
    if (w->style & kWndStyleCaret) {
        if (CaretHere(w)) DrawCaret(w, q.x, q.y);
        gCaret.x = q.x + q.w;
    }
}

void wndTextDrawRule(WindowRecord* w, GlyphElement* e, float, float y, float alpha, uint32_t) {
    float client[4];
    wndClientRect(w, client);
    const float left = client[0];
    const float width = client[2] - client[0];
    if ((e->flags & kTextClip) && (y < client[1] || y > client[3])) return;
    Rgba c = Unpack(e->colorBottom);
    const uint32_t type = wndTableType(w->frame.type);
    if (type >= kWndBuiltinTypeCount && wndWork()->resources.skins[type - kWndBuiltinTypeCount].tint == 0) {
        const float* typeColor = wndWork()->typeColor[type];
        c = {typeColor[0], typeColor[1], typeColor[2], typeColor[3]};
    }
    const float length = width * e->alpha;
    const Rgba inner{c.r, c.g, c.b, c.a * alpha};
    const Rgba end{c.r, c.g, c.b, 0.0f};
    const PrimVertex v[4] = {
        Vertex(left, y, end, 0, 0),
        Vertex(left + 0.1f * length, y, inner, 0, 0),
        Vertex(left + 0.9f * length, y, inner, 0, 0),
        Vertex(left + length, y, end, 0, 0),
    };
    gptDrawPrimitive(kLineStrip, v, 3, nullptr);
}

void wndTextDrawIcon(WindowRecord* w, GlyphElement* e, float x, float y, float alpha, uint32_t id) {
    if (id >= kWndIconCount) return;
    const WindowIcon& icon = wndWork()->resources.icons[id];
    if (icon.texture == nullptr) return;
    Quad q{x - (icon.width - e->advance) / 2.0f, y - (icon.height - e->height) / 2.0f, icon.width,
           icon.height, icon.rect.left, icon.rect.top, icon.rect.right, icon.rect.bottom};
    if ((e->flags & kTextClip) && !ClipQuad(w, &q)) return;
    const Rgba white{1.0f, 1.0f, 1.0f, alpha};
    DrawQuad(q, white, white, icon.texture);
}

// Drawing a laid-out text object: one textured quad per revealed record, recorded
// through the primitive renderer in the window palette's gradient; the reveal clock,
// the marquee scroll, and the queries on a laid-out object.
#include <algorithm>
#include <cmath>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// A record shows from its start time minus this, fading in over it (icons only).
constexpr float kRevealLead = 10.0f;
// The clock wraps from above kClockWrap down by kClockDrop, keeping its fraction.
constexpr float kClockWrap = 99999.0f;
constexpr float kClockDrop = 89999.0f;
// Draws a marquee waits with its text gone before it starts over.
constexpr int32_t kMarqueeWait = 120;

struct Origin {
    float x, y;
};

Origin TextGetOrigin(const TextObject* o) {
    switch (o->parameters.align) {
        case kTextAlignRight:
        case kTextAlignTop:
            return {o->boxWidth, 0.0f};
        case kTextAlignCentre:
            return {o->boxWidth / 2.0f, 0.0f};
        case kTextAlignBottom:
            return {o->boxWidth, o->boxHeight};
        case kTextAlignMiddle:
            return {o->boxWidth, o->boxHeight / 2.0f};
        default:
            return {0.0f, 0.0f};
    }
}

const TextGlyphRecord* Records(const TextObject* o) {
    return static_cast<const TextGlyphRecord*>(o->buffer);
}

// The marquee step of one draw; true when the text is wider than its box and scrolls.
bool StepMarquee(TextObject* o, float width, bool countWait) {
    if ((o->parameters.flags & kTextMarquee) == 0) return false;
    if (width <= o->boxWidth) {
        o->scroll = 0.0f;
        return false;
    }
    if (o->scroll < -width) {
        if (countWait && ++o->scrollWait > kMarqueeWait) {
            o->scroll = 0.0f;
            o->scrollWait = 0;
        }
    } else {
        o->scroll -= 1.0f;
    }
    return true;
}

// A quad's corners in object space and what it is drawn with.
struct Quad {
    float left, top, right, bottom;
    float slant;  // top corners move right by it, bottom corners left
    float topColor[4], bottomColor[4];
    float u0, v0, u1, v1;
    GptTexture* texture;
};

// The icon's texture and corners, at the fade factor of its reveal.
bool IconQuad(const TextObject* o, const TextGlyphRecord& r, float fade, float alpha, Quad* q) {
    if (r.icon >= kTextIconCount) return false;
    const TextIcon& icon = o->system->icons[r.icon];
    if (icon.texture == nullptr) return false;
    const float color[4] = {1.0f, 1.0f, 1.0f, fade * alpha};
    std::copy(color, color + 4, q->topColor);
    std::copy(color, color + 4, q->bottomColor);
    q->u0 = icon.u;
    q->v0 = icon.v;
    q->u1 = icon.u + icon.du;
    q->v1 = icon.v + icon.dv;
    q->texture = icon.texture;
    return true;
}

// The glyph's cell on its page (looked up again each draw, which keeps it cached) and
// the palette gradient of its colour.
bool GlyphQuad(const TextGlyphRecord& r, const float rgba[4], Quad* q) {
    if (r.font == nullptr || r.font->slot == nullptr || r.font->slotNumber < 0) return false;
    int32_t reference = 0, width = 0;
    if (r.font->slot->GetGlyph(r.code, &reference, &width) != 0) return false;
    // The page texture is that of the window system's slot the entry names.
    FontGlyphCell cell;
    if (!wndFontGlyphCell(wndGetFontSlot(r.font->slotNumber), r.code, reference, &cell))
        return false;
    q->texture = cell.texture;
    q->u0 = cell.u0;
    q->v0 = cell.v0;
    q->u1 = cell.u1;
    q->v1 = cell.v1;
    const WindowPalette& palette = wndWork()->palette[r.color < kWndPaletteCount ? r.color : 0];
    for (int i = 0; i < 4; ++i) {
        q->topColor[i] = palette.top[i] * rgba[i];
        q->bottomColor[i] = palette.bottom[i] * rgba[i];
    }
    return true;
}

// Top-left, top-right, bottom-right, bottom-left through the matrix, as a fan of two.
void EmitQuad(const Quad& q, const Matrix44* matrix) {
    const float corners[4][2] = {{q.left + q.slant, q.top},
                                 {q.right + q.slant, q.top},
                                 {q.right - q.slant, q.bottom},
                                 {q.left - q.slant, q.bottom}};
    const float uv[4][2] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
    PrimVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        float point[4] = {corners[i][0], corners[i][1], 0.0f, 1.0f};
        if (matrix != nullptr)
            Matrix44TransformXYZW(point, matrix, corners[i][0], corners[i][1], 0.0f, 1.0f);
        const float* color = i < 2 ? q.topColor : q.bottomColor;
        vertices[i] = PrimVertex{point[0], point[1], 0.0f,     1.0f,     color[0],
                                 color[1], color[2], color[3], uv[i][0], uv[i][1]};
    }
    gptDrawPrimitive(kPrimTriangleFan, vertices, 2, q.texture);
}

// Every bound entry's slot uploads what this draw rasterised.
void UnlockFonts(const TextSystem* system) {
    for (const TextFontEntry& entry : system->fonts)
        if (entry.kind == kTextFontBound && entry.slot != nullptr) entry.slot->UnlockPages();
}

}  // namespace

int32_t TextDrawEx(uint32_t flags, TextObject* object, float red, float green, float blue,
                   float alpha, uint32_t, const Matrix44* matrix) {
    if (object == nullptr || object->buffer == nullptr || wndWork() == nullptr) return -1;
    const bool extra = (flags & kTextDrawExtraPass) != 0;
    const float rgba[4] = {std::min(red, 1.0f), std::min(green, 1.0f), std::min(blue, 1.0f),
                           std::min(alpha, 1.0f)};
    const Origin origin = TextGetOrigin(object);
    const float width = object->maxX - object->minX;
    const bool scrolls = StepMarquee(object, width, !extra);
    const bool slants = !extra && matrix != nullptr;
    const float slantHalf = object->parameters.slant * 0.5f;

    const TextGlyphRecord* records = Records(object);
    for (int32_t i = 0; i < object->glyphCount; ++i) {
        const TextGlyphRecord& r = records[i];
        if (object->clock < r.startTime - kRevealLead) continue;
        const float fade =
            std::min((object->clock - r.startTime + kRevealLead) / kRevealLead, 1.0f);
        Quad q{};
        q.left = (r.left * r.scaleX + r.centreX) * object->fitX + origin.x;
        q.right = (r.right * r.scaleX + r.centreX) * object->fitX + origin.x;
        q.top = (r.top * r.scaleY + r.centreY) * object->fitY + origin.y;
        q.bottom = (r.bottom * r.scaleY + r.centreY) * object->fitY + origin.y;
        if (scrolls) {
            q.left += object->scroll;
            q.right += object->scroll;
            if (q.right < 0.0f) {  // it comes round again
                q.left += width;
                q.right += width;
            }
        }
        if ((r.flags & kGlyphRecordIcon) != 0) {
            if (!IconQuad(object, r, fade, rgba[3], &q)) continue;
        } else {
            if (!GlyphQuad(r, rgba, &q)) continue;
            if (slants && (r.flags & kGlyphRecordItalic) != 0)
                q.slant = (r.bottom - r.top) * slantHalf * r.scaleX * object->fitX;
        }
        EmitQuad(q, matrix);
    }

    if (!extra) {
        object->clock += 1.0f;
        if (object->clock > kClockWrap) object->clock -= kClockDrop;
    }
    UnlockFonts(object->system);
    return 1;
}

int32_t TextDraw(TextObject* object, float red, float green, float blue, float alpha,
                 uint32_t reserved, const Matrix44* matrix) {
    return TextDrawEx(0, object, red, green, blue, alpha, reserved, matrix);
}

namespace {
// Whole time units from the clock to the last record's start, at least 0.
int32_t Remaining(const TextObject* o) {
    const float left = Records(o)[o->glyphCount - 1].startTime - o->clock;
    return left > 0.0f ? static_cast<int32_t>(std::fmin(left, 2147483520.0f)) : 0;
}
}  // namespace

void TextRevealAll(TextObject* object) {
    if (object == nullptr || object->buffer == nullptr || object->glyphCount < 1) return;
    object->clock += static_cast<float>(Remaining(object));
}

int32_t TextRevealRemaining(TextObject* object) {
    if (object == nullptr) return -1;
    if (object->buffer == nullptr || object->glyphCount < 1) return 0;
    return Remaining(object);
}

void TextGetBounds(const TextObject* object, float* topLeft, float* bottomRight) {
    if (object == nullptr) return;
    const Origin origin = TextGetOrigin(object);
    topLeft[0] = object->minX * object->fitX + origin.x;
    topLeft[1] = object->minY * object->fitY + origin.y;
    bottomRight[0] = object->maxX * object->fitX + origin.x;
    bottomRight[1] = object->maxY * object->fitY + origin.y;
}

int32_t TextGetAlign(const TextObject* object) {
    return object != nullptr ? object->parameters.align : 0;
}

int32_t TextGlyphCount(const TextObject* object) {
    return object != nullptr && object->buffer != nullptr ? object->glyphCount : 0;
}

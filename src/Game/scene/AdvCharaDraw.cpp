#include "Game/scene/AdvCharaDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DeviceLayer/VectorMath.h"
#include "Game/AdvEngine.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaFaceFix.h"
#include "Game/scene/AdvCharaFaceKeys.h"
#include "Game/scene/AdvDisplayBlock.h"
#include "Game/scene/AdvScreenEffect.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "SystemLayer/highend/zel/window/WindowList.h"

static_assert(sizeof(PrimVertex) == 40, "the renderer's vertex is 40 bytes");

namespace {

constexpr const char* kHookName = "AdvChara-Draw";
constexpr uint32_t kDrawKindScreen = 2;
constexpr uint32_t kDrawKindWinFront = 3;
constexpr uint32_t kFrontKind = 2;
constexpr uint32_t kChannelCharas = 2;
constexpr uint32_t kChannelFrontCharas = 3;
constexpr uint32_t kHandleAnimation = 1;
constexpr float kScreenMiddleX = 960.0f;
constexpr float kScreenMiddleY = 540.0f;
// The incoming slot's cached overlays follow a moving character a little faster for one
// character's bodies.
constexpr float kFastFollow = 1.1f;

bool Finite(float v) {
    return std::isfinite(v);
}

bool Has(const char* name, const char* part) {
    return name && part[0] != '\0' && std::strstr(name, part) != nullptr;
}

// Edges of a rectangle on screen or in the texture.
struct Edges {
    float l, t, r, b;
};
Edges FromRect(float x, float y, float w, float h) {
    return {x, y, x + w, y + h};
}

// The display values of one slot: the cameras combined, with their matrix.
struct Display {
    float v[kAdvDispValueCount];
    Matrix44 m;
};

void Combine(Display* d, const AdvCameraData* camera, uint32_t slot) {
    if (!camera || slot >= kAdvCameraSlots) return;
    const AdvDispParam& block = camera->slots[slot].display;
    for (uint32_t i = 0; i < kAdvDispValueCount; ++i) {
        if (i >= kAdvDispScaleX && i <= kAdvDispBlue)
            d->v[i] *= block.value[i];
        else
            d->v[i] += block.value[i];
    }
    Matrix44 c;
    advDispBuildMatrix(&block, &c);
    Matrix44Mul(&d->m, &d->m, &c);
}

Display DisplayOf(AdvCharaRecord* chara, uint32_t slot, uint32_t kind, bool incoming) {
    Display d{};
    AdvDispParam start{};
    advDispInit(&start);
    std::memcpy(d.v, start.value, sizeof d.v);
    Matrix44Identity(&d.m);
    if (AdvCameraData* own = advCameraFindByName(kAdvCameraCharaOne, chara->name)) {
        if (!incoming) own->charaSlot = slot;
        Combine(&d, own, slot);
    }
    if (kind != kFrontKind) {
        const AdvCameraManageWork* manager = advCameraManageGetWork();
        const uint32_t plane = manager ? manager->plane : 0;
        Combine(&d, advCameraFind(kAdvCameraMain), plane);
        Combine(&d, advCameraFind(kAdvCameraCharaAll), plane);
    }
    return d;
}

// What one slot's draw shares between its quads.
struct SlotDraw {
    AdvCharaRecord* chara;
    AdvCharaPicture* picture;
    const float* ch;  // the channels (alpha already faded)
    const Display* d;
    float sx, sy;
    float r, g, b, a;
    float z;
    Edges body;      // on screen
    Edges bodyUv;    // texture coordinates of the body's corners
    float corner[4][2];  // bottom-left, top-left, bottom-right, top-right on screen
    GptTexture* bodyTexture;
    GptTexture* face;
    const char* bodyName;
};

void DrawStrip(const SlotDraw& s, const Edges& dst, const Edges& uv, GptTexture* texture) {
    const PrimVertex strip[4] = {
        {dst.l, dst.b, s.z, 1.0f, s.r, s.g, s.b, s.a, uv.l, uv.b},
        {dst.l, dst.t, s.z, 1.0f, s.r, s.g, s.b, s.a, uv.l, uv.t},
        {dst.r, dst.b, s.z, 1.0f, s.r, s.g, s.b, s.a, uv.r, uv.b},
        {dst.r, dst.t, s.z, 1.0f, s.r, s.g, s.b, s.a, uv.r, uv.t},
    };
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, texture);
}

// The whole body quad, through the slot's matrix.
void DrawBody(const SlotDraw& s, GptTexture* texture, const Edges& uv) {
    const float u[4] = {uv.l, uv.l, uv.r, uv.r};
    const float v[4] = {uv.b, uv.t, uv.b, uv.t};
    PrimVertex strip[4];
    for (int i = 0; i < 4; ++i)
        strip[i] = {s.corner[i][0], s.corner[i][1], s.z, 1.0f, s.r, s.g, s.b, s.a, u[i], v[i]};
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, texture);
}

// An overlay cut from the face texture: destination on screen, source in texels.
struct Overlay {
    Edges dst;
    Edges src;
    bool shown;
};

void DrawOverlay(const SlotDraw& s, const Overlay& o) {
    if (!o.shown) return;
    GptQuad quad;
    gptQuadInit(&quad, static_cast<int32_t>(gptGetTextureWidth(s.face)),
                static_cast<int32_t>(gptGetTextureHeight(s.face)));
    quad.x0 = o.dst.l;
    quad.y0 = o.dst.t;
    quad.x1 = o.dst.r;
    quad.y1 = o.dst.b;
    quad.z = s.z;
    quad.u0 = o.src.l;
    quad.v0 = o.src.t;
    quad.u1 = o.src.r;
    quad.v1 = o.src.b;
    gptQuadSetColor(&quad, s.r, s.g, s.b);
    gptQuadSetAlpha(&quad, s.a);
    gptQuadDraw(&quad, s.face, 0);
}

// The body less the two holes, as seven pieces: the band above the eyes, the parts
// beside them, the band between eyes and mouth, the parts beside the mouth and the band
// below. A hole is clamped into the body, and the mouth's below the eyes', so that the
// pieces never overlap each other or the holes. Each piece takes the texture
// coordinates of its place on the body.
void DrawBodyPieces(const SlotDraw& s, const Overlay& eye, const Overlay& mouth) {
    const Edges& B = s.body;
    auto clampX = [&](float x) { return std::clamp(x, B.l, B.r); };
    auto clampY = [&](float y, float low) { return std::clamp(y, low, B.b); };
    const Edges none{B.l, B.t, B.l, B.t};
    Edges e = eye.shown ? eye.dst : none;
    Edges m = mouth.shown ? mouth.dst : none;
    e.l = clampX(e.l);
    e.r = std::max(e.l, clampX(e.r));
    e.t = clampY(e.t, B.t);
    e.b = clampY(e.b, e.t);
    if (!eye.shown) e.b = e.t;
    m.l = clampX(m.l);
    m.r = std::max(m.l, clampX(m.r));
    m.t = clampY(m.t, e.b);
    m.b = clampY(m.b, m.t);
    if (!mouth.shown) m.t = m.b = e.b;
    const Edges pieces[7] = {
        {B.l, B.t, B.r, e.t}, {B.l, e.t, e.l, e.b}, {e.r, e.t, B.r, e.b},
        {B.l, e.b, B.r, m.t}, {B.l, m.t, m.l, m.b}, {m.r, m.t, B.r, m.b},
        {B.l, m.b, B.r, B.b},
    };
    const float w = B.r - B.l, h = B.b - B.t;
    if (w <= 0.0f || h <= 0.0f) return;
    const Edges& uv = s.bodyUv;
    for (const Edges& p : pieces) {
        if (p.r <= p.l || p.b <= p.t) continue;
        const Edges puv{uv.l + (uv.r - uv.l) * (p.l - B.l) / w, uv.t + (uv.b - uv.t) * (p.t - B.t) / h,
                        uv.l + (uv.r - uv.l) * (p.r - B.l) / w, uv.t + (uv.b - uv.t) * (p.b - B.t) / h};
        DrawStrip(s, p, puv, s.bodyTexture);
    }
}

// The corrections of both overlays for one draw of this slot's picture and the frames
// given (the rules may rewrite the frame copies). The eye takes the draw's first rule,
// the name and file tables, then the draw's other rules; the mouth the tables, then the
// draw's rules.
struct Fixes {
    AdvEyeFix eye;
    AdvMouthFix mouth;
};
Fixes FixesOf(const SlotDraw& s, bool incoming, bool opaque, AdvCharaBlinkFrame* e,
              AdvCharaMouthFrame* m) {
    Fixes f{};
    const AdvFaceDraw draw{incoming, opaque, s.sx, s.bodyName, gptGetTextureName(s.face)};
    AdvCharaBlinkFrame eye{};
    AdvCharaMouthFrame mouth{};
    if (!e) e = &eye;
    if (!m) m = &mouth;
    advCharaEyeDrawFixFirst(s.picture, draw, s.chara->blink.current, e, &f.eye);
    const int32_t faceWidth = static_cast<int32_t>(gptGetTextureWidth(s.face));
    advCharaEyeNameFix(s.bodyName, faceWidth, &f.eye);
    advCharaMouthNameFix(s.bodyName, faceWidth, &f.mouth);
    // The file rows are keyed on the container's name; a picture read from no file has
    // none (a row's leading run would match an empty name).
    if (s.picture->read.path[0] != '\0') {
        advCharaEyeFileFix(s.picture, &s.chara->blink, e, &f.eye);
        advCharaMouthFileFix(s.picture, &s.chara->mouth, m, &f.mouth);
    }
    advCharaEyeDrawFix(s.picture, draw, &f.eye);
    advCharaMouthDrawFix(s.picture, draw, &f.mouth);
    return f;
}

// The current frames, copied (the corrections may rewrite them); false when null.
bool CurrentFrames(const AdvCharaRecord* chara, AdvCharaBlinkFrame* e, bool* hasEye,
                   AdvCharaMouthFrame* m, bool* hasMouth) {
    const AdvCharaBlinkFrame* blink = advCharaBlinkGetFrame(&chara->blink, chara->blink.current);
    const AdvCharaMouthFrame* mouth = advCharaMouthGetFrame(&chara->mouth, chara->mouth.current);
    *hasEye = blink != nullptr;
    *hasMouth = mouth != nullptr;
    if (blink) *e = *blink;
    if (mouth) *m = *mouth;
    return *hasEye || *hasMouth;
}

float F(int32_t v) {
    return static_cast<float>(v);
}

// The current slot's overlays from the frames; opaque ones are written to the cache.
// An overlay's rectangle: its place (x, y, w, h) moved by (dx, dy) and grown by (dw, dh),
// corrections in the picture's pixels and so scaled by the draw's scale.
Edges Corrected(float x, float y, float w, float h, float dx, float dy, float dw, float dh,
                float sx, float sy) {
    return FromRect(x + dx * sx, y + dy * sy, w + dw * sx, h + dh * sy);
}

// A source rectangle in the face sheet's pixels.
Edges Source(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FromRect(F(x), F(y), F(w), F(h));
}

// Moves the left and top edges in and the right and bottom edges back by the amounts.
void Inset(Edges* e, float l, float t, float r, float b) {
    e->l += l, e->t += t, e->r -= r, e->b -= b;
}

// The current slot's overlays from the frames; opaque ones are written to the cache.
void CurrentOverlays(const SlotDraw& s, bool opaque, Overlay* eyeOut, Overlay* mouthOut) {
    AdvCharaBlinkFrame e{};
    AdvCharaMouthFrame m{};
    bool hasEye = false, hasMouth = false;
    CurrentFrames(s.chara, &e, &hasEye, &m, &hasMouth);
    const Fixes f = FixesOf(s, false, opaque, hasEye ? &e : nullptr, hasMouth ? &m : nullptr);
    const float sx = s.sx, sy = s.sy;
    const float tlx = s.body.l, tly = s.body.t;
    AdvCharaOverlayCache& cache = s.chara->overlay;
    if (hasEye) {
        const AdvEyeFix& x = f.eye;
        const float ex = tlx + 2 * e.x * sx, ey = tly + 2 * e.y * sy, ew = 2 * e.width * sx;
        Overlay o{};
        o.shown = true;
        if (opaque) {
            const float place[4] = {ex, ey, ew, 2 * (e.height - 1) * sy};
            o.dst = Corrected(place[0], place[1], place[2], place[3], x.dx, x.dy, x.dw, 0, sx, sy);
            o.src = Source(2 * e.sourceX + x.sxfix, 2 * (e.sourceY + x.syfix),
                           2 * e.width + x.swfix, 2 * e.height);
            Inset(&o.dst, 2 * sx, 0, 2 * sx, 0);
            Inset(&o.src, 2, 2, 2, 0);
            std::memcpy(cache.eye, place, sizeof place);
            const int16_t source[4] = {e.sourceX, e.sourceY, e.width, e.height};
            std::memcpy(cache.eyeSource, source, sizeof source);
        } else {
            o.dst = Corrected(ex, ey - 1, ew, 2 * e.height * sy, x.dx + 4, x.dy + 3, x.dw - 4, 0,
                              sx, sy);
            o.src = Source(2 * e.sourceX + x.sxfix + 4, 2 * (e.sourceY + x.syfix) + 4,
                           2 * e.width + x.swfix - 4, 2 * e.height);
        }
        *eyeOut = o;
    }
    if (hasMouth) {
        const AdvMouthFix& x = f.mouth;
        const float mx = tlx + 2 * m.x * sx, my = tly + 2 * m.y * sy, mw = 2 * m.width * sx;
        const float mh = 2 * m.height * sy;
        Overlay o{};
        o.shown = true;
        if (opaque) {
            o.dst = Corrected(mx, my, mw, mh, x.dx, x.dy, x.dw, x.dh + x.dh2, sx, sy);
            o.src = Source(2 * m.sourceX + x.sxfix, 2 * m.sourceY + x.syfix, 2 * m.width + x.swfix,
                           2 * m.height);
            Inset(&o.dst, 2 * sx, -2 * sy, 2 * sx, 2 * sy);
            Inset(&o.src, 2, 0, 2, 0);
            const float place[4] = {mx, my, mw, mh};
            std::memcpy(cache.mouth, place, sizeof place);
            const int16_t source[4] = {m.sourceX, m.sourceY, m.width, m.height};
            std::memcpy(cache.mouthSource, source, sizeof source);
        } else {
            o.dst = Corrected(mx, my - 1, mw, mh, x.dx + 4, x.dy + 3, x.dw - 4, x.dh - x.dh2 - 16,
                              sx, sy);
            o.src = Source(2 * m.sourceX + x.sxfix + 4, 2 * m.sourceY + x.syfix + 4,
                           2 * m.width + x.swfix - 4, 2 * m.height - 16 + x.sourceHeight);
        }
        *mouthOut = o;
    }
    if (opaque) {
        cache.x = s.ch[kAdvCharaX];
        cache.written = 1;
    }
}

// The incoming slot's overlays from the cache of the current slot's last opaque draw.
void CachedOverlays(const SlotDraw& s, bool opaque, Overlay* eyeOut, Overlay* mouthOut) {
    const AdvCharaOverlayCache& c = s.chara->overlay;
    // Before the current slot's first opaque draw there is nothing to place them by
    // (an empty cache would put slivers of the face at the screen's corner).
    if (!c.written) return;
    const Fixes f = FixesOf(s, true, opaque, nullptr, nullptr);
    const float sx = s.sx, sy = s.sy;
    const float ox = s.d->v[kAdvDispShakeX], oy = s.d->v[kAdvDispShakeY];
    const float *e = c.eye, *m = c.mouth;
    const int16_t *es = c.eyeSource, *ms = c.mouthSource;
    const AdvEyeFix& ex = f.eye;
    const AdvMouthFix& mx = f.mouth;
    Overlay eye{}, mouth{};
    eye.shown = mouth.shown = true;
    if (opaque) {
        eye.dst = Corrected(e[0], e[1], e[2], e[3], ex.dx, ex.dy, ex.dw, 0, sx, sy);
        eye.src = Source(2 * es[0] + ex.sxfix, 2 * (es[1] + ex.syfix), 2 * es[2] + ex.swfix,
                         2 * es[3] + 2);
        Inset(&eye.dst, 3 * sx, 0, 2 * sx, -2 * sy);
        Inset(&eye.src, 3, 2, 2, 0);
        mouth.dst = Corrected(m[0], m[1], m[2], m[3], mx.dx, mx.dy, mx.dw, mx.dh + mx.dh2, sx, sy);
        mouth.src = Source(2 * ms[0] + mx.sxfix, 2 * ms[1], 2 * ms[2] + mx.swfix, 2 * ms[3]);
        Inset(&mouth.dst, 2 * sx, 0, 2 * sx, 0);
        Inset(&mouth.src, 2, 2, 2, 0);
    } else {
        float move = (s.ch[kAdvCharaX] - c.x) * sx;
        if (move != 0.0f && Has(s.bodyName, advfacekeys::kKeys[13])) move *= kFastFollow;
        eye.dst = Corrected(e[0], e[1] - 1, e[2], e[3] + 2, move + ex.dx + ox, ex.dy + oy, ex.dw, 0,
                            sx, sy);
        eye.src =
            Source(2 * es[0] + ex.sxfix, 2 * (es[1] + ex.syfix), 2 * es[2] + ex.swfix, 2 * es[3]);
        Inset(&eye.dst, 2 * sx, 0, 2 * sx, 0);
        Inset(&eye.src, 2, 1, 2, -1);
        mouth.dst = Corrected(m[0], m[1], m[2], m[3], move + mx.dx + ox, mx.dy + oy, mx.dw,
                              mx.dh + mx.dh2, sx, sy);
        mouth.src = Source(2 * ms[0] + mx.sxfix, 2 * ms[1] + mx.syfix, 2 * ms[2] + mx.swfix,
                           2 * ms[3] - 2 + mx.sourceHeight);
        Inset(&mouth.dst, 2 * sx, 0, 2 * sx, 2 * sy);
        Inset(&mouth.src, 2, 2, 2, 0);
    }
    *eyeOut = eye;
    *mouthOut = mouth;
}

bool ChannelsFinite(const float* ch) {
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i)
        if (!Finite(ch[i])) return false;
    return true;
}

bool DisplayFinite(const Display& d) {
    for (float v : d.v)
        if (!Finite(v)) return false;
    for (float v : d.m.m)
        if (!Finite(v)) return false;
    return true;
}

}  // namespace

void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t kind, int32_t priority) {
    if (!chara) return;
    if (chara->previousDrawHook) KillTask(chara->previousDrawHook);
    chara->previousDrawHook = chara->drawHook;
    chara->drawHook = nullptr;
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (host && host->drawRegister) {
        const auto user = reinterpret_cast<uintptr_t>(chara);
        chara->drawHook =
            kind == kFrontKind
                ? host->drawRegister(kDrawKindWinFront, kHookName, 1, advCharaDrawHook, user)
                : host->drawRegister(kDrawKindScreen, kHookName, std::max(priority, 1),
                                     advCharaDrawHook, user);
    }
    chara->previousHookDrew = 0;
}

uint32_t advCharaDrawHook(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* chara = reinterpret_cast<AdvCharaRecord*>(GetTaskUserData(task));
    if (!chara) return 0;
    if (task == chara->drawHook) {
        if (chara->previousDrawHook) {
            KillTask(chara->previousDrawHook);
            chara->previousDrawHook = nullptr;
        }
    } else if (task == chara->previousDrawHook) {
        if (chara->previousHookDrew) return 0;
        chara->previousHookDrew = 1;
    } else {
        // A hook its record no longer knows (the record was released): nothing of the
        // record is read.
        return 0;
    }
    advScreenEffectDrawChannel(chara->kind == kFrontKind ? kChannelFrontCharas : kChannelCharas);
    if (chara->name[0] != '\0' && chara->flags != 0)
        advCharaDraw(chara, advDataCharaGetSlotPicture(chara, false));
    advScreenEffectFlush();
    return 0;
}

void advCharaDraw(AdvCharaRecord* chara, AdvCharaPicture* picture) {
    if (!chara) return;
    if (advHostIsExtraName(chara->name) && !advHostGetCharaDisplay()) return;
    advDataCharaFacePassTick(chara);
    if (!picture) return;
    if (picture->loadKind == kAdvCharaLoadTexture) {
        PrimMonoRequest = advScreenEffectGetGreyscale() ? 1 : 0;
        advCharaDrawTextured(chara);
        PrimMonoRequest = 0;
    } else if (picture->loadKind == kAdvCharaLoadAnimation && picture->handles[0]) {
        advCharaPictureUpdateMA(picture);
        advCharaPictureDrawMA(picture, chara);
    }
}

void advCharaDrawTextured(AdvCharaRecord* chara) {
    if (!chara) return;
    float channels[kAdvCharaTweenCount];
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i) channels[i] = chara->tweens[i].current;
    const float fade = chara->fadeB.output;
    const int32_t current = advDataCharaGetCurSlot(chara);
    AdvCharaPicture* shown = advDataCharaGetSlotPicture(chara, false);
    if (shown && current >= 0 && chara->slotBlock[current].body) {
        float copy[kAdvCharaTweenCount];
        std::memcpy(copy, channels, sizeof copy);
        copy[kAdvCharaAlpha] *= 1.0f - fade;
        const AdvCharaSlotBlock& slot = chara->slotBlock[current];
        advCharaDrawPicture(chara, shown, chara->name, copy, static_cast<uint32_t>(current),
                            chara->kind, slot.body, slot.face, false);
    }
    const int32_t next = advDataCharaGetNextSlot(chara);
    AdvCharaPicture* incoming = advDataCharaGetSlotPicture(chara, true);
    if (!incoming || next < 0) return;
    AdvCharaSlotBlock& slot = chara->slotBlock[next];
    const float alpha = channels[kAdvCharaAlpha] * fade;
    if (alpha > 0.0f) {
        if (slot.body) {
            float copy[kAdvCharaTweenCount];
            std::memcpy(copy, channels, sizeof copy);
            copy[kAdvCharaAlpha] = alpha;
            advCharaDrawPicture(chara, incoming, chara->name, copy, static_cast<uint32_t>(next),
                                chara->kind, slot.body, slot.face, true);
        }
    } else {
        slot.passCounter = 0;
    }
}

namespace {

// The slot's colour, scale and textures; the display and channels stay the caller's.
void BeginSlotDraw(SlotDraw& s, AdvCharaRecord* chara, AdvCharaPicture* picture,
                   const float ch[kAdvCharaTweenCount], const Display& d, GptTexture* body,
                   GptTexture* face) {
    s.chara = chara;
    s.picture = picture;
    s.ch = ch;
    s.d = &d;
    s.sx = d.v[kAdvDispScaleX];
    s.sy = d.v[kAdvDispScaleY];
    s.bodyTexture = body;
    s.face = face && gptIsTextureReady(face) ? face : nullptr;
    s.bodyName = gptGetTextureName(body);
    s.z = ch[kAdvCharaZ];
    s.r = ch[kAdvCharaRed] / 255.0f * d.v[kAdvDispRed];
    s.g = ch[kAdvCharaGreen] / 255.0f * d.v[kAdvDispGreen];
    s.b = ch[kAdvCharaBlue] / 255.0f * d.v[kAdvDispBlue];
    s.a = ch[kAdvCharaAlpha] / 255.0f;
}

// The body in picture space, W wide and H = h - 1 high about the anchor, placed on the
// screen: its four corners, their bounds and the body's texture coordinates.
void PlaceBody(SlotDraw& s, const uint32_t texW, const uint32_t texH) {
    const AdvCharaPicture* picture = s.picture;
    const float* ch = s.ch;
    const Display& d = *s.d;
    const float bx = F(picture->bodyRect[0]), by = F(picture->bodyRect[1]);
    const int32_t H = picture->bodyRect[3] - 1;
    const float W = F(picture->bodyRect[2]), Hf = F(H);
    const float left = F(picture->anchor[0]) + bx - W / 2.0f;
    const float right = left + W;
    const float bottom =
        kScreenMiddleY + (F(picture->anchor[1]) - std::floor(Hf / 2.0f) + by + 1.0f) + Hf / 2.0f;
    const float top = bottom - Hf;
    const float cx = kScreenMiddleX + (ch[kAdvCharaX] - kScreenMiddleX) * s.sx + d.v[kAdvDispShakeX];
    const float cy = (kScreenMiddleY + ch[kAdvCharaY] * s.sy + d.v[kAdvDispShakeY]) * (2.0f - s.sy);
    const float px[4] = {left, left, right, right};
    const float py[4] = {bottom, top, bottom, top};
    for (int i = 0; i < 4; ++i) {
        float out[4];
        Matrix44TransformXYZW(out, &d.m, px[i], py[i], 0.0f, 1.0f);
        s.corner[i][0] = 2.0f * out[0] + cx;
        s.corner[i][1] = 2.0f * out[1] - 550.0f + cy + 16.0f;
    }
    s.body = {std::min(s.corner[0][0], s.corner[2][0]), std::min(s.corner[1][1], s.corner[0][1]),
              std::max(s.corner[0][0], s.corner[2][0]), std::max(s.corner[1][1], s.corner[0][1])};
    const float tw = F(static_cast<int32_t>(texW)), th = F(static_cast<int32_t>(texH));
    s.bodyUv = {2.0f * bx / tw, 2.0f * (by + 1.0f) / th, 2.0f * (bx + W) / tw,
                2.0f * (by + 1.0f + Hf) / th};
}

// What of the placed slot is drawn: a special picture ("c-") whole; an opaque one as
// its body under the eye and mouth; a fading one as its overlays and, for a whole-body
// picture, the body's pieces around them (the incoming picture only then).
void DrawPlacedSlot(const SlotDraw& s, GptTexture* body, GptTexture* face, bool incoming) {
    const char* special = face ? gptGetTextureName(face) : s.bodyName;
    if (Has(special, "c-")) {
        if (s.face)
            DrawBody(s, s.face, Edges{0.0f, 0.0f, 1.0f, 1.0f});
        else
            DrawBody(s, body, s.bodyUv);
        return;
    }
    const bool opaque = s.a >= 1.0f || Has(special, "item") || Has(special, "ITEM");
    Overlay eye{}, mouth{};
    if (opaque) {
        DrawBody(s, body, s.bodyUv);
        if (!s.face) return;
        if (incoming)
            CachedOverlays(s, true, &eye, &mouth);
        else
            CurrentOverlays(s, true, &eye, &mouth);
        DrawOverlay(s, eye);
        DrawOverlay(s, mouth);
        return;
    }
    const bool wholeBody = Has(s.bodyName, "body.tid");
    if (incoming && !wholeBody) return;
    if (s.face) {
        if (incoming)
            CachedOverlays(s, false, &eye, &mouth);
        else
            CurrentOverlays(s, false, &eye, &mouth);
    }
    DrawOverlay(s, eye);
    DrawOverlay(s, mouth);
    if (wholeBody) DrawBodyPieces(s, eye, mouth);
}

}  // namespace

void advCharaDrawPicture(AdvCharaRecord* chara, AdvCharaPicture* picture, const char*,
                         const float ch[kAdvCharaTweenCount], uint32_t slot, uint32_t kind,
                         GptTexture* body, GptTexture* face, bool incoming) {
    if (!chara || !picture || !ch || slot >= kAdvCharaSlots) return;
    if (!body || !gptIsTextureReady(body)) return;
    const uint32_t texW = gptGetTextureWidth(body), texH = gptGetTextureHeight(body);
    if (texW == 0 || texH == 0) return;
    if (!ChannelsFinite(ch)) return;
    const Display d = DisplayOf(chara, slot, kind, incoming);
    if (!DisplayFinite(d)) return;

    SlotDraw s{};
    BeginSlotDraw(s, chara, picture, ch, d, body, face);
    PlaceBody(s, texW, texH);
    DrawPlacedSlot(s, body, face, incoming);
}

void advDataCharaFacePassTick(AdvCharaRecord* chara) {
    if (!chara) return;
    const bool facePass = advEngineGetCharaFaceFlag() != 0;
    for (bool incoming : {false, true}) {
        const int32_t slot =
            incoming ? advDataCharaGetNextSlot(chara) : advDataCharaGetCurSlot(chara);
        const AdvCharaPicture* picture = advDataCharaGetSlotPicture(chara, incoming);
        if (slot < 0 || !picture) continue;
        if (!incoming && picture->loadKind != kAdvCharaLoadTexture) continue;
        AdvCharaSlotBlock& block = chara->slotBlock[slot];
        // A slot without a body is never drawn: a face change must not wait for passes
        // of it (a body that failed to build would hold the scene forever).
        if (!block.body) {
            block.passCounter = 0;
            continue;
        }
        if (facePass && block.passCounter > 0)
            --block.passCounter;
        else if (!facePass)
            block.passCounter = 0;
    }
}

void advCharaPictureUpdateMA(AdvCharaPicture* picture) {
    if (!picture) return;
    if (auto* instance = static_cast<MaInstance*>(picture->handles[kHandleAnimation]))
        MA_Update(instance);
}

void advCharaPictureApplyAnimSelection(AdvCharaPicture* picture,
                                       const AdvCharaAnimSelection* selection) {
    if (!picture || !selection || picture->loadKind != kAdvCharaLoadAnimation) return;
    auto* instance = static_cast<MaInstance*>(picture->handles[kHandleAnimation]);
    if (!instance) return;
    if (selection->variant != -1)
        MA_SelectVariant(instance, static_cast<uint32_t>(selection->variant));
    for (int32_t anim : selection->anims)
        if (anim != -1) MA_SetAnimation(instance, anim);
}

void advCharaPictureDrawMA(AdvCharaPicture* picture, const AdvCharaRecord* chara) {
    if (!picture || !chara) return;
    auto* instance = static_cast<MaInstance*>(picture->handles[kHandleAnimation]);
    if (!instance) return;
    const AdvCharaTween* t = chara->tweens;
    float ch[kAdvCharaTweenCount];
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i) ch[i] = t[i].current;
    if (!ChannelsFinite(ch)) return;
    const float scale = ch[kAdvCharaScale] / 100.0f;
    PrimSetViewMatrix(BuildTransformMatrix(ch[kAdvCharaX], ch[kAdvCharaY] + wndScreenY(1.0f),
                                           ch[kAdvCharaZ], ch[kAdvCharaRotX], ch[kAdvCharaRotY],
                                           ch[kAdvCharaRotZ], scale, scale, scale));
    MA_QueueDraw(instance);
    gptResetViewMatrix();
}

int32_t advRectToVertices(void* buffer, size_t size, float x, float y, float z, float w, float h) {
    if (!buffer || size < 4 * sizeof(PrimVertex)) return -1;
    auto* v = static_cast<PrimVertex*>(buffer);
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = z;
        v[i].w = 1.0f;
    }
    return 2;
}

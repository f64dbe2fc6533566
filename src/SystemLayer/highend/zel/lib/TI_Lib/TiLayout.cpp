#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <new>
#include <vector>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiListView.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "platform/base/ByteReader.h"

namespace {

// Key-track channels of a part's set: one track per evaluated value.
enum : int32_t {
    kChannelPosition = 0,
    kChannelRotation = 1,
    kChannelScale = 2,
    kChannelColour = 3,
    kChannelAlpha = 4,
    kChannelSize = 5,
    kChannelScroll = 6,
};

// Transition flags of a part, applied with s = sin(fade x quarter turn).
enum : uint32_t {
    kFadeAlpha = 0x1,
    kFadeLeft = 0x2,
    kFadeRight = 0x4,
    kFadeDown = 0x8,
    kFadeUp = 0x10,
    kFadeScaleX = 0x20,
    kFadeScaleY = 0x40,
    kFadeWidth = 0x80,
    kFadeHeight = 0x100,
    kFadeColour = 0x200,
    kFadeTurnZPlus = 0x400,
    kFadeTurnZMinus = 0x800,
    kFadeTurnY = 0x1000,
    kFadeTurnX = 0x2000,
};

constexpr float kQuarterTurn = 1.570795f;
constexpr int32_t kLinearFilter = 1;
constexpr float kDrawAlphaMin = 0.05f;
constexpr float kFadeDrawMin = 0.0001f;

float FloatOf(intptr_t word) {
    const uint32_t bits = static_cast<uint32_t>(word);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The value of one channel, or the default when the part has no such track.
void Channel(TiPartInstance* inst, int32_t track, float* out) {
    if (!inst->animated) return;
    float v[4] = {out[0], out[1], out[2], out[3]};
    if (KeyTrackEvaluate(&inst->tracks, &inst->trackState, track, v)) std::memcpy(out, v, sizeof v);
}

TiMatrix Multiply(const TiMatrix& p, const TiMatrix& m) {
    return {p.a * m.a + p.c * m.b, p.b * m.a + p.d * m.b, p.a * m.c + p.c * m.d,
            p.b * m.c + p.d * m.d, p.a * m.tx + p.c * m.ty + p.tx, p.b * m.tx + p.d * m.ty + p.ty};
}

// Position, then the turn about z, then the scales; a turn about x or y foreshortens
// the flat part as the orthographic screen shows it.
TiMatrix Transform(const TiValues& v) {
    const float sx = v.scale[0] * std::cos(v.rotation[1]);
    const float sy = v.scale[1] * std::cos(v.rotation[0]);
    const float c = std::cos(v.rotation[2]), s = std::sin(v.rotation[2]);
    return {c * sx, s * sx, -s * sy, c * sy, v.x, v.y};
}

// The part's transition while the layout fades.
void ApplyTransition(const TiLayout* layout, uint32_t flags, TiValues* v) {
    const float s = std::sin(layout->fade * kQuarterTurn);
    const float rest = 1.0f - s;
    if (flags & kFadeAlpha) v->alpha *= s;
    if (flags & kFadeLeft) v->x -= rest * layout->width;
    if (flags & kFadeRight) v->x += rest * layout->width;
    if (flags & kFadeDown) v->y += rest * layout->height;
    if (flags & kFadeUp) v->y -= rest * layout->height;
    if (flags & kFadeScaleX) v->scale[0] *= s;
    if (flags & kFadeScaleY) v->scale[1] *= s;
    if (flags & kFadeWidth) v->width *= s;
    if (flags & kFadeHeight) v->height *= s;
    if (flags & kFadeColour)
        for (float& c : v->colour) c *= s;
    if (flags & kFadeTurnZPlus) v->rotation[2] += rest * kQuarterTurn;
    if (flags & kFadeTurnZMinus) v->rotation[2] -= rest * kQuarterTurn;
    if (flags & kFadeTurnY) v->rotation[1] += rest * kQuarterTurn;
    if (flags & kFadeTurnX) v->rotation[0] += rest * kQuarterTurn;
}

void Evaluate(TiPartInstance* inst, const TiPartInstance* parent, const TiPart& part) {
    TiLayout* layout = inst->layout;
    TiValues v{};
    float pos[4] = {part.x, part.y, 0, 0}, rot[4] = {}, scale[4] = {1, 1, 1, 1};
    float colour[4] = {1, 1, 1, 1}, alpha[4] = {1, 0, 0, 0};
    float size[4] = {part.width, part.height, 0, 0}, scroll[4] = {};
    Channel(inst, kChannelPosition, pos);
    Channel(inst, kChannelRotation, rot);
    Channel(inst, kChannelScale, scale);
    Channel(inst, kChannelColour, colour);
    Channel(inst, kChannelAlpha, alpha);
    Channel(inst, kChannelSize, size);
    Channel(inst, kChannelScroll, scroll);
    v.x = pos[0] + inst->offsetX;
    v.y = pos[1] + inst->offsetY;
    for (int i = 0; i < 3; ++i) {
        v.rotation[i] = rot[i];
        v.scale[i] = scale[i];
        v.colour[i] = colour[i] * inst->colourFactor[i];
    }
    v.width = inst->sizeOverride ? inst->sizeW : size[0];
    v.height = inst->sizeOverride ? inst->sizeH : size[1];
    v.alpha = alpha[0] * inst->alphaFactor;
    v.scroll[0] = scroll[0];
    v.scroll[1] = scroll[1];
    if (layout->fading) ApplyTransition(layout, part.transition, &v);
    inst->values = v;
    const TiMatrix own = Transform(v);
    inst->matrix = parent ? Multiply(parent->matrix, own) : own;
    for (int i = 0; i < 3; ++i)
        inst->drawColour[i] = v.colour[i] * (parent ? parent->drawColour[i] : 1.0f);
    inst->drawColour[3] = v.alpha * (parent ? parent->drawColour[3] : 1.0f);
    // Summed in 64 bits and held to the 32-bit range: a damaged chain of priorities
    // cannot overflow.
    const int64_t priority = int64_t{parent ? parent->drawPriority : layout->basePriority} + part.priority;
    inst->drawPriority = static_cast<int32_t>(std::clamp<int64_t>(priority, INT32_MIN, INT32_MAX));
}

void ApplyStateMessage(TiPartInstance* inst, int32_t message, intptr_t argument) {
    uint32_t inputBits = 0;
    if (message == kTiMsgEnableInput || message == kTiMsgDisableInput) {
        if (argument & 1) inputBits |= kTiTouchOff;
        if (argument & 2) inputBits |= kTiPadOff;
        if (!(argument & 3)) inputBits = kTiTouchOff | kTiPadOff;
    }
    switch (message) {
    case kTiMsgHide: inst->state |= kTiHiddenA; break;
    case kTiMsgShow: inst->state &= ~kTiHiddenA; break;
    case kTiMsgHideB: inst->state |= kTiHiddenB; break;
    case kTiMsgShowB: inst->state &= ~kTiHiddenB; break;
    case kTiMsgEnableInput: inst->state &= ~inputBits; break;
    case kTiMsgDisableInput: inst->state |= inputBits; break;
    case kTiMsgEnableAllInput: inst->state &= ~kTiAllInputOff; break;
    case kTiMsgDisableAllInput: inst->state |= kTiAllInputOff; break;
    case kTiMsgAdvance:
        if (inst->animated) KeyTrackAdvance(&inst->tracks, &inst->trackState, FloatOf(argument));
        break;
    case kTiMsgSelectAnim:
        if (inst->animated)
            KeyTrackSelectClip(&inst->tracks, &inst->trackState, static_cast<int32_t>(argument));
        break;
    case kTiMsgSetTime:
        if (inst->animated) KeyTrackSetFrame(&inst->trackState, FloatOf(argument));
        break;
    default: break;
    }
}

// The selection a switch passes to its children, or false for a part that selects none.
bool SwitchSelection(const TiLayout* layout, const TiPart& part, int32_t* value) {
    if (part.type != kTiPartSwitch) return false;
    uint32_t flags = 0;
    if (!TI_ReadSwitchBlock(layout->image, part, &flags, value)) return false;
    return (flags & kTiSwitchBySelector) != 0;
}

// ---- Drawing

// Where the quads of a drawing routine go: drawn, or handed to a caller's function.
struct QuadSink {
    TiQuadFunction function;  // null: draw
    uintptr_t user;
};

// The renderer's blend mode for an item's blend kind: 1 add, 2 subtract, else mix.
int32_t PrimBlendOf(int32_t blend) {
    if (blend == kTiBlendAdd) return kPrimBlendAdd;
    if (blend == kTiBlendSubtract) return kPrimBlendSubtract;
    return kPrimBlendMix;
}

void Emit(const QuadSink& sink, const TiPartInstance* inst, const PrimVertex (&quad)[4],
          GptTexture* texture, int32_t blend) {
    if (sink.function) {
        sink.function(inst, quad, texture, blend, sink.user);
        return;
    }
    // Items are drawn with linear filtering (filter selector 1) and the item's blend.
    if (texture) PrimSetTextureFilter(&texture->descriptor, kLinearFilter, kLinearFilter);
    gptSetBlendMode(PrimBlendOf(blend));
    gptDrawPrimitive(kPrimTriangleFan, quad, 2, texture);
}

PrimVertex Placed(const TiPartInstance* inst, float x, float y, float u, float v) {
    const TiMatrix& m = inst->matrix;
    const float* c = inst->drawColour;
    return PrimVertex{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty, 0.0f, 1.0f,
                      c[0], c[1], c[2], c[3], u, v};
}

// The texture of an item with its size; null for an item without one, outside its
// tables, or whose texture has no size (nothing to divide the texel corners by).
GptTexture* ItemTexture(const TiLayout* layout, int32_t itemIndex, TiItem* item, float* w,
                        float* h) {
    if (itemIndex < 0 || !TI_ReadItem(layout->image, layout->header, itemIndex, item) ||
        item->texture < 0 || static_cast<uint32_t>(item->texture) >= layout->header.textureCount)
        return nullptr;
    auto* texture = static_cast<GptTexture*>(
        ObjectResolve(TI_TextureHandle(layout->image, layout->header, item->texture), kObjectTexture));
    if (!texture) return nullptr;
    *w = static_cast<float>(gptGetTextureWidth(texture));
    *h = static_cast<float>(gptGetTextureHeight(texture));
    return *w > 0.0f && *h > 0.0f ? texture : nullptr;
}

// The item's texel corners on the four positions of the part, in the draw colour.
void TexelQuad(const QuadSink& sink, const TiPartInstance* inst, const TiItem& item,
               GptTexture* texture, float w, float h, const float (&corners)[4][2]) {
    PrimVertex quad[4];
    for (int k = 0; k < 4; ++k)
        quad[k] = Placed(inst, corners[k][0], corners[k][1],
                         static_cast<float>(item.texel[2 * k]) / w + inst->values.scroll[0],
                         static_cast<float>(item.texel[2 * k + 1]) / h + inst->values.scroll[1]);
    Emit(sink, inst, quad, texture, item.blend);
}

// One item of the layout at its own corners; false when its record lies past the item
// table (and so do all after it).
bool ItemQuad(const QuadSink& sink, const TiPartInstance* inst, int32_t itemIndex) {
    TiItem item;
    if (itemIndex < 0 || !TI_ReadItem(inst->layout->image, inst->layout->header, itemIndex, &item))
        return false;
    float w, h;
    GptTexture* texture = ItemTexture(inst->layout, itemIndex, &item, &w, &h);
    if (!texture) return true;
    float corners[4][2] = {{item.x, item.y}};
    for (int k = 1; k < 4; ++k) {
        if (item.flags & kTiItemFloatCorners) {
            corners[k][0] = item.corners[2 * (k - 1)];
            corners[k][1] = item.corners[2 * (k - 1) + 1];
        } else {
            corners[k][0] = item.x + static_cast<float>(int64_t{item.texel[2 * k]} - item.texel[0]);
            corners[k][1] = item.y + static_cast<float>(int64_t{item.texel[2 * k + 1]} - item.texel[1]);
        }
    }
    TexelQuad(sink, inst, item, texture, w, h, corners);
    return true;
}

// An item's texel rectangle stretched over the rectangle (x0, y0)..(x1, y1) of the part.
void ItemRect(const QuadSink& sink, const TiPartInstance* inst, int32_t itemIndex, float x0,
              float y0, float x1, float y1) {
    TiItem item;
    float w, h;
    GptTexture* texture = ItemTexture(inst->layout, itemIndex, &item, &w, &h);
    if (!texture) return;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    TexelQuad(sink, inst, item, texture, w, h, corners);
}

// An untextured rectangle of the part in a colour.
void DrawBoxRect(const TiPartInstance* inst, float x0, float y0, float x1, float y1,
                 const float (&colour)[4]) {
    PrimVertex quad[4] = {Placed(inst, x0, y0, 0, 0), Placed(inst, x1, y0, 1, 0),
                          Placed(inst, x1, y1, 1, 1), Placed(inst, x0, y1, 0, 1)};
    for (PrimVertex& v : quad) {
        v.r = colour[0];
        v.g = colour[1];
        v.b = colour[2];
        v.a = colour[3];
    }
    gptSetBlendMode(kPrimBlendMix);
    gptDrawPrimitive(kPrimTriangleFan, quad, 2, nullptr);
}

// The texel size of an item; false when it has none to read.
bool ItemTexelSize(const TiLayout* layout, int32_t itemIndex, float* w, float* h) {
    TiItem item;
    if (itemIndex < 0 || !TI_ReadItem(layout->image, layout->header, itemIndex, &item)) return false;
    *w = static_cast<float>(std::abs(static_cast<int64_t>(item.texel[2]) - item.texel[0]));
    *h = static_cast<float>(std::abs(static_cast<int64_t>(item.texel[7]) - item.texel[1]));
    return true;
}

// The cuts of a stretched run of length total with ends a and b: where the middle starts
// and ends. Ends wider than the run together shrink proportionally and leave no middle.
void Cuts(float total, float a, float b, float* first, float* second, bool* middle) {
    if (a + b > total && a + b > 0.0f) {
        *first = a * total / (a + b);
        *second = *first;
        *middle = false;
    } else {
        *first = a;
        *second = total - b;
        *middle = true;
    }
}

// ---- Per-quad routines: what types 0, 10, 11, 12 and 30 draw, quad by quad.

using QuadRoutine = void (*)(const TiPartInstance* inst, const QuadSink& sink);

void ItemsQuads(const TiPartInstance* inst, const QuadSink& sink) {
    const int32_t effective = TI_GetEffectivePart(inst->layout, inst->part);
    TiPart part;
    if (!TI_GetPart(inst->layout, effective, &part)) return;
    for (int32_t k = 0; k < part.itemCount; ++k)
        if (!ItemQuad(sink, inst, TI_GetPartItem(inst->layout, effective, k))) break;
}

void ThreeSliceQuads(const TiPartInstance* inst, const QuadSink& sink, bool vertical) {
    const TiLayout* layout = inst->layout;
    const int32_t e = TI_GetEffectivePart(layout, inst->part);
    const int32_t items[3] = {TI_GetPartItem(layout, e, 0), TI_GetPartItem(layout, e, 1),
                              TI_GetPartItem(layout, e, 2)};
    float w0 = 0, h0 = 0, w2 = 0, h2 = 0;
    ItemTexelSize(layout, items[0], &w0, &h0);
    ItemTexelSize(layout, items[2], &w2, &h2);
    const float w = inst->values.width, h = inst->values.height;
    float a, b;
    bool middle;
    if (!vertical) {
        Cuts(w, w0, w2, &a, &b, &middle);
        ItemRect(sink, inst, items[0], 0, 0, a, h);
        if (middle) ItemRect(sink, inst, items[1], a, 0, b, h);
        ItemRect(sink, inst, items[2], b, 0, w, h);
    } else {
        Cuts(h, h0, h2, &a, &b, &middle);
        ItemRect(sink, inst, items[0], 0, 0, w, a);
        if (middle) ItemRect(sink, inst, items[1], 0, a, w, b);
        ItemRect(sink, inst, items[2], 0, b, w, h);
    }
}

void HorizontalFrameQuads(const TiPartInstance* inst, const QuadSink& sink) {
    ThreeSliceQuads(inst, sink, false);
}
void VerticalFrameQuads(const TiPartInstance* inst, const QuadSink& sink) {
    ThreeSliceQuads(inst, sink, true);
}

// Nine slices: the corners keep their texel size (shrinking proportionally when the
// part is smaller than two corners), the edges and the centre stretch; item 8 goes over
// the top-left corner box.
void NineSliceQuads(const TiPartInstance* inst, const QuadSink& sink) {
    const TiLayout* layout = inst->layout;
    const int32_t e = TI_GetEffectivePart(layout, inst->part);
    int32_t items[9];
    for (int32_t k = 0; k < 9; ++k) items[k] = TI_GetPartItem(layout, e, k);
    float lw = 0, th = 0, rw = 0, bh = 0;
    ItemTexelSize(layout, items[0], &lw, &th);
    ItemTexelSize(layout, items[7], &rw, &bh);
    const float w = inst->values.width, h = inst->values.height;
    float x1, x2, y1, y2;
    bool midX, midY;
    Cuts(w, lw, rw, &x1, &x2, &midX);
    Cuts(h, th, bh, &y1, &y2, &midY);
    ItemRect(sink, inst, items[0], 0, 0, x1, y1);
    if (midX) ItemRect(sink, inst, items[1], x1, 0, x2, y1);
    ItemRect(sink, inst, items[2], x2, 0, w, y1);
    if (midY) ItemRect(sink, inst, items[3], 0, y1, x1, y2);
    if (midX && midY) ItemRect(sink, inst, items[4], x1, y1, x2, y2);
    ItemRect(sink, inst, items[5], 0, y2, x1, h);
    if (midX) ItemRect(sink, inst, items[6], x1, y2, x2, h);
    ItemRect(sink, inst, items[7], x2, y2, w, h);
    ItemRect(sink, inst, items[8], 0, 0, x1, y1);
}

// The number display's value as its characters: clamped to the largest number of its
// digit count (1..18), zero-padded to that count with flag 8.
std::string NumberText(int64_t value, int32_t digits, bool padded) {
    digits = std::clamp(digits, 1, 18);
    int64_t largest = 1;
    for (int32_t i = 0; i < digits; ++i) largest *= 10;
    --largest;
    value = std::clamp(value, -largest, largest);
    char text[32];
    if (padded)
        std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

// Drawn right to left from the part's right edge: digit c with item c, the sign with the
// sign item, a separator item after each separator's digit position while digits remain.
void NumberQuads(const TiPartInstance* inst, const QuadSink& sink) {
    const TiLayout* layout = inst->layout;
    TiNumberBlock block;
    if (!TI_ReadNumberBlock(layout, inst->part, &block)) return;
    const std::string text = NumberText(inst->number, block.digits, block.flags & kTiNumberPadded);
    const int32_t e = TI_GetEffectivePart(layout, inst->part);
    float x = inst->values.width;
    int32_t digitsDrawn = 0;
    auto put = [&](int32_t item) {
        float w = 0, h = 0;
        if (!ItemTexelSize(layout, item, &w, &h)) return;
        x -= w;
        ItemRect(sink, inst, item, x, 0, x + w, h);
    };
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '-') {
            if (block.signItem >= 0) put(TI_GetPartItem(layout, e, block.signItem));
            continue;
        }
        put(TI_GetPartItem(layout, e, c - '0'));
        ++digitsDrawn;
        const bool more = i > 0 && text[i - 1] != '-';
        for (int32_t s = 0; s < block.separatorCount && more; ++s)
            if (block.separators[s].after == digitsDrawn)
                put(TI_GetPartItem(layout, e, block.separators[s].item));
    }
}

// The per-quad table; null for types without a routine.
QuadRoutine QuadRoutineFor(int32_t type) {
    switch (type) {
    case 0: return ItemsQuads;
    case 10: return HorizontalFrameQuads;
    case 11: return VerticalFrameQuads;
    case 12: return NineSliceQuads;
    case 30: return NumberQuads;
    default: return nullptr;
    }
}

// ---- Block functions

// One walk of the tree. A damaged layout can list a part under several parents or
// close a loop of child lists; the walk takes each part once, so parts reached again
// cost nothing and the parts after them still get the message.
struct Walk {
    explicit Walk(TiLayout* walked)
        : layout(walked), seen(static_cast<size_t>(walked->partCount), 0) {}
    TiLayout* layout;
    int32_t visited = 0;  // instances processed so far, at most the part count
    std::vector<uint8_t> seen;  // by part number: processed in this walk
};

// What a block function is called with.
struct BlockCall {
    Walk* walk;
    TiPartInstance* inst;
    const TiPart& part;
    int32_t message;
    intptr_t argument;
    intptr_t extra;
    int32_t depth;
};

// Result bit 0: the walk does not go on to the part's children.
constexpr int32_t kSkipChildren = 1;

void ProcessOne(Walk* walk, TiPartInstance* inst, const TiPartInstance* parent, int32_t message,
                intptr_t argument, intptr_t extra, bool selected, int32_t depth);

bool Draws(const BlockCall& call) {
    return call.message == kTiMsgUpdate && TI_InstanceDraws(call.inst);
}

// Types 0, 10, 11, 12 and 30 draw what their per-quad routine gives.
int32_t BlockQuads(const BlockCall& call) {
    if (!Draws(call)) return 0;
    if (QuadRoutine routine = QuadRoutineFor(call.part.type)) routine(call.inst, QuadSink{});
    return 0;
}

int32_t BlockBox(const BlockCall& call) {
    if (!Draws(call)) return 0;
    const TiPartInstance* inst = call.inst;
    const float* c = inst->drawColour;
    DrawBoxRect(inst, 0, 0, inst->values.width, inst->values.height, {c[0], c[1], c[2], c[3]});
    return 0;
}

// Item i is drawn when bit i of the instance's mask is set; at most 64 items.
int32_t BlockMasked(const BlockCall& call) {
    if (!Draws(call)) return 0;
    const TiPartInstance* inst = call.inst;
    const int32_t effective = TI_GetEffectivePart(inst->layout, inst->part);
    TiPart part;
    if (!TI_GetPart(inst->layout, effective, &part)) return 0;
    for (int32_t k = 0; k < part.itemCount && k < 64; ++k)
        if (inst->mask & (uint64_t{1} << k))
            ItemQuad(QuadSink{}, inst, TI_GetPartItem(inst->layout, effective, k));
    return 0;
}

// Bars: a box over the part, then the block's inner boxes at its steps, each 80 % of a
// step (the whole part across an axis without a step), in the inverted colour at half
// alpha. Boxes are drawn while they start inside the part, at most one a pixel of the
// virtual screen's width (a damaged count or step draws no more).
constexpr int32_t kMaxBars = 1920;
int32_t BlockBars(const BlockCall& call) {
    if (!Draws(call)) return 0;
    const TiPartInstance* inst = call.inst;
    const float* c = inst->drawColour;
    const float w = inst->values.width, h = inst->values.height;
    DrawBoxRect(inst, 0, 0, w, h, {c[0], c[1], c[2], c[3]});
    size_t size = 0;
    const uint8_t* data = TI_GetPartData(inst->layout, inst->part, &size);
    if (!data || size < kTiBarsBlockSize) return 0;
    ByteReader r(data, size);
    const int32_t count = r.s32();
    const float dx = r.f32(), dy = r.f32();
    if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
    const float inverted[4] = {1.0f - c[0], 1.0f - c[1], 1.0f - c[2], c[3] * 0.5f};
    const float bw = dx != 0.0f ? std::fabs(dx) * 0.8f : w, bh = dy != 0.0f ? std::fabs(dy) * 0.8f : h;
    for (int32_t i = 0; i < std::min(count, kMaxBars); ++i) {
        const float x = static_cast<float>(i) * dx, y = static_cast<float>(i) * dy;
        if (std::fabs(x) >= std::max(w, 1.0f) || std::fabs(y) >= std::max(h, 1.0f) ||
            (i > 0 && dx == 0.0f && dy == 0.0f))
            break;
        DrawBoxRect(inst, x, y, x + bw, y + bh, inverted);
    }
    return 0;
}

// The instance matrix as the text engine's 4 x 4 (columns of four).
Matrix44 TextMatrix(const TiMatrix& m) {
    Matrix44 out{};
    out.m[0] = m.a;
    out.m[1] = m.b;
    out.m[4] = m.c;
    out.m[5] = m.d;
    out.m[10] = 1.0f;
    out.m[12] = m.tx;
    out.m[13] = m.ty;
    out.m[15] = 1.0f;
    return out;
}

// The text parameters of a text window: its block's own when the block holds them
// (whether or not its text ends within its 512 bytes), else the engine's defaults.
AdvTextParam TextParameters(const TiLayout* layout, int32_t n) {
    AdvTextParam p = kTextEngineDefaults;
    size_t size = 0;
    const uint8_t* block = TI_GetPartData(layout, n, &size);
    if (!block || size < kTiTextParamAt + kTiTextParamSize) return p;
    ByteReader r(block + kTiTextParamAt, kTiTextParamSize);
    p.flags = r.u32();
    p.fontType = r.s32();
    p.color = r.s32();
    p.pitchMode = r.s32();
    p.spacing = r.s32();
    p.lineSpacing = r.s32();
    p.scaleX = r.f32();
    p.scaleY = r.f32();
    p.effect = r.s32();
    p.align = r.s32();
    p.revealDelay = r.f32();
    p.rubyScale = r.f32();
    p.fontSize = r.s32();
    p.slant = r.f32();
    return p;
}

// Text windows: a text object a slot, made on message 0 from the block's text and
// parameters with the part's size as its box, drawn in the instance colour and matrix
// (the extra word choosing the slot), destroyed on message 2. Without a text system
// nothing is made.
int32_t BlockText(const BlockCall& call) {
    TiPartInstance* inst = call.inst;
    if (call.message == kTiMsgCreate) {
        TextSystem* system = TI_GetTextSystem();
        if (!system || inst->textCount > 0) return 0;
        TiTextBlock block{};
        const bool hasText = TI_ReadTextBlock(inst->layout->image, call.part, &block);
        const AdvTextParam parameters = TextParameters(inst->layout, inst->part);
        for (int32_t slot = 0; slot < kTiTextSlots; ++slot) {
            TextObject* text = TextCreate(system, &parameters, "TestTxtWin");
            if (!text) break;
            TextSetBox(text, call.part.width, call.part.height);
            if (hasText) SetText(text, block.text.data());
            inst->text[slot] = text;
            inst->textCount = slot + 1;
        }
    } else if (call.message == kTiMsgDestroy) {
        for (int32_t slot = 0; slot < inst->textCount; ++slot) {
            TextDestroy(inst->text[slot]);
            inst->text[slot] = nullptr;
        }
        inst->textCount = 0;
    } else if (Draws(call) && call.extra >= 0 && call.extra < inst->textCount) {
        const Matrix44 matrix = TextMatrix(inst->matrix);
        const float* c = inst->drawColour;
        TextDraw(inst->text[call.extra], c[0], c[1], c[2], c[3], 0, &matrix);
    }
    return 0;
}

// A number display keeps the value it shows; its block's value to begin with.
int32_t BlockNumber(const BlockCall& call) {
    if (call.message == kTiMsgCreate) {
        TiNumberBlock block;
        call.inst->number = TI_ReadNumberBlock(call.inst->layout, call.inst->part, &block) ? block.value : 0;
        return 0;
    }
    return BlockQuads(call);
}

int32_t BlockScrollBar(const BlockCall& call) {
    if (call.message != kTiMsgUpdate) return 0;
    size_t size = 0;
    const uint8_t* data = TI_GetPartData(call.inst->layout, call.inst->part, &size);
    TiScrollBarUpdate(call.inst, data, size);
    return 0;
}

// A list cell walked at its place under the list, as a walk of its own (user: the
// list's block call).
void PlaceCell(TiPartInstance* list, int32_t cellPart, float x, float y, uintptr_t user) {
    const BlockCall& call = *reinterpret_cast<const BlockCall*>(user);
    TiPartInstance* cell = &list->layout->instances[cellPart];
    if (cell == list) return;
    cell->offsetX = x;
    cell->offsetY = y;
    Walk walk(list->layout);
    ProcessOne(&walk, cell, list, kTiMsgUpdate, call.argument, call.extra, true, call.depth + 1);
}

// List views draw their cells themselves on message 1; their children, which the cells
// are normally, are not walked then. A list whose cells lead back to it is walked once.
int32_t BlockList(const BlockCall& call) {
    TiPartInstance* inst = call.inst;
    if (call.message == kTiMsgCreate) TiListCreate(inst);
    if (call.message == kTiMsgDestroy) TiListDestroy(inst);
    if (call.message != kTiMsgUpdate) return 0;
    if (!inst->list || inst->list->walking || !TI_InstanceDraws(inst)) return kSkipChildren;
    size_t size = 0;
    const uint8_t* data = TI_GetPartData(inst->layout, inst->part, &size);
    inst->list->walking = true;
    TiListFrameUpdate({inst, data, size}, PlaceCell, reinterpret_cast<uintptr_t>(&call));
    inst->list->walking = false;
    return kSkipChildren;
}

using BlockFunction = int32_t (*)(const BlockCall& call);

// The block function of a part type; null for types without one.
BlockFunction BlockFor(int32_t type) {
    switch (type) {
    case 0: case 10: case 11: case 12: return BlockQuads;
    case 1: return BlockText;
    case 20: return BlockScrollBar;
    case 22: return BlockBars;
    case 23: case 25: return BlockBox;
    case 24: return BlockList;
    case 30: return BlockNumber;
    case 31: return BlockMasked;
    default: return nullptr;
    }
}

// ---- Input

// A pad button: a press of its mapped button reports pressed, activated and released.
void PadButton(TiPartInstance* inst, const TiPart& part) {
    TiLayout* layout = inst->layout;
    const uint32_t mask = TI_PadKeyMask(part.padKey);
    if (!mask || !layout->pad || !TI_InstanceTakesPad(inst) || !layout->callback) return;
    if (!layout->pad->IsTriggered(mask)) return;
    layout->callback(layout, kTiEventPressed, part.padKey, layout->user, inst);
    layout->callback(layout, kTiEventActivated, part.padKey, layout->user, inst);
    layout->callback(layout, kTiEventReleased, part.padKey, layout->user, inst);
}

void Report(TiLayout* layout, int32_t event, intptr_t data, TiPartInstance* inst) {
    if (layout->callback) layout->callback(layout, event, data, layout->user, inst);
}

// A touch button: a press inside its quad marks it pressed; a release less than 64 pixels
// from the press and still inside activates it; leaving the quad, or being hidden or
// switched off for touch, lets it go.
void TouchButton(TiPartInstance* inst, const TiPart& part) {
    TiLayout* layout = inst->layout;
    const TiTouchState& t = layout->touch;
    if (layout->pressed == nullptr) {
        if (t.down && !layout->touchWasDown && TI_InstanceTakesTouch(inst) &&
            TI_InstanceContains(inst, t.x, t.y)) {
            layout->pressed = inst;
            Report(layout, kTiEventPressed, part.padKey, inst);
        }
        return;
    }
    if (layout->pressed != inst) return;
    // A button that stops taking touch while pressed is let go without activating.
    const bool takes = TI_InstanceTakesTouch(inst);
    const bool inside = TI_InstanceContains(inst, t.x, t.y);
    if (t.down && inside && takes) return;
    if (!t.down && inside && takes &&
        std::hypot(t.x - layout->pressX, t.y - layout->pressY) < kTiTouchActivateDistance)
        Report(layout, kTiEventActivated, part.padKey, inst);
    Report(layout, kTiEventReleased, part.padKey, inst);
    layout->pressed = nullptr;
}

bool PanelTouch(TiTouchState* touch) {
    const TouchPanel* panel = GetTouchPanel(0);
    if (!panel) return false;
    const TouchPanelVector at = panel->GetCurrentPos();
    *touch = TiTouchState{panel->GetState() != 0, at.x, at.y};
    return true;
}

TiTouchReader gTouchReader = PanelTouch;

// This frame's touch, and where a new one went down.
void ReadTouch(TiLayout* layout) {
    layout->touchWasDown = layout->touch.down;
    TiTouchState touch{};
    if (!gTouchReader(&touch)) touch = TiTouchState{false, layout->touch.x, layout->touch.y};
    layout->touch = touch;
    if (touch.down && !layout->touchWasDown) {
        layout->pressX = touch.x;
        layout->pressY = touch.y;
    }
}

// A released touch that moved more than 16 pixels along its main axis is a flick.
void ReportFlick(TiLayout* layout, TiPartInstance* began) {
    const TiTouchState& t = layout->touch;
    if (t.down || !layout->touchWasDown) return;
    const float dx = t.x - layout->pressX, dy = t.y - layout->pressY;
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (std::fabs(dx) > kTiFlickDistance) Report(layout, kTiEventFlick, dx > 0 ? kTiFlickRight : kTiFlickLeft, began);
    } else if (std::fabs(dy) > kTiFlickDistance) {
        Report(layout, kTiEventFlick, dy < 0 ? kTiFlickUp : kTiFlickDown, began);
    }
}

// ---- Clipping

// The screen rectangle of the instance: the bounds of its four corners.
void ScreenRect(const TiPartInstance* inst, float (&rect)[4]) {
    const float w = inst->values.width, h = inst->values.height;
    const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    const TiMatrix& m = inst->matrix;
    rect[0] = rect[1] = INFINITY;
    rect[2] = rect[3] = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        const float x = m.a * xs[k] + m.c * ys[k] + m.tx, y = m.b * xs[k] + m.d * ys[k] + m.ty;
        rect[0] = std::min(rect[0], x);
        rect[1] = std::min(rect[1], y);
        rect[2] = std::max(rect[2], x);
        rect[3] = std::max(rect[3], y);
    }
}

// The clip in force before a clipping part, restored after its children.
struct SavedClip {
    bool clipping;
    float clip[4];
};

SavedClip BeginClip(TiLayout* layout, const TiPartInstance* inst) {
    const SavedClip saved{layout->clipping, {layout->clip[0], layout->clip[1], layout->clip[2], layout->clip[3]}};
    float rect[4];
    ScreenRect(inst, rect);
    if (layout->clipping) {
        rect[0] = std::max(rect[0], layout->clip[0]);
        rect[1] = std::max(rect[1], layout->clip[1]);
        rect[2] = std::max(std::min(rect[2], layout->clip[2]), rect[0]);
        rect[3] = std::max(std::min(rect[3], layout->clip[3]), rect[1]);
    }
    layout->clipping = true;
    std::memcpy(layout->clip, rect, sizeof rect);
    PrimSetScissor(rect[0], rect[1], rect[2], rect[3]);
    return saved;
}

void EndClip(TiLayout* layout, const SavedClip& saved) {
    layout->clipping = saved.clipping;
    std::memcpy(layout->clip, saved.clip, sizeof saved.clip);
    if (saved.clipping)
        PrimSetScissor(saved.clip[0], saved.clip[1], saved.clip[2], saved.clip[3]);
    else
        PrimDisableScissor();
}

// ---- The walk

void ProcessOne(Walk* walk, TiPartInstance* inst, const TiPartInstance* parent, int32_t message,
                intptr_t argument, intptr_t extra, bool selected, int32_t depth) {
    TiLayout* layout = walk->layout;
    TiPart part;
    if (inst->part < 0 || inst->part >= layout->partCount) return;
    uint8_t& seen = walk->seen[static_cast<size_t>(inst->part)];
    if (seen || depth > layout->partCount || depth >= kTiMaxDepth ||
        !TI_ReadPart(layout->image, layout->header, inst->part, &part))
        return;
    seen = 1;
    ++walk->visited;
    bool clips = false;
    SavedClip saved{};
    if (message == kTiMsgCreate) {
        if (part.flags & kTiPartStartHidden) inst->state |= kTiHiddenA;
        Evaluate(inst, parent, part);
    } else if (message == kTiMsgUpdate) {
        Evaluate(inst, parent, part);
        if (part.flags & kTiPartButton) {
            PadButton(inst, part);
            TouchButton(inst, part);
        }
        if (part.flags & kTiPartClip) {
            clips = true;
            saved = BeginClip(layout, inst);
        }
    } else {
        ApplyStateMessage(inst, message, argument);
    }
    if (inst->callback) inst->callback(inst, message, argument, &part);
    // The block function runs unless a switching parent selects another selection word;
    // the children of a part left out are not drawn either, though other messages reach them.
    const bool runs = selected || (part.flags & kTiPartRunUnselected);
    int32_t result = 0;
    if (runs || message != kTiMsgUpdate) {
        if (BlockFunction block = BlockFor(part.type); runs && block)
            result = block(BlockCall{walk, inst, part, message, argument, extra, depth});
        if (!(result & kSkipChildren)) {
            int32_t value = 0;
            const bool switching = SwitchSelection(layout, part, &value);
            for (TiPartInstance* c = inst->child; c && walk->visited < layout->partCount; c = c->next) {
                bool childSelected = true;
                if (switching) {
                    TiPart childPart;
                    childSelected = TI_ReadPart(layout->image, layout->header, c->part, &childPart) &&
                                    childPart.selection == value;
                }
                ProcessOne(walk, c, inst, message, argument, extra, childSelected, depth + 1);
            }
        }
        if (message == kTiMsgUpdate && inst->callback)
            inst->callback(inst, kTiMsgAfterChildren, argument, &part);
    }
    if (clips) EndClip(layout, saved);
}

// Links every part's children, in table order, to their instances; an instance already
// placed under another parent keeps its first place, so every sibling list ends.
void LinkTree(TiLayout* layout) {
    std::vector<uint8_t> placed(static_cast<size_t>(layout->partCount), 0);
    for (int32_t n = 0; n < layout->partCount; ++n) {
        TiPart part;
        if (!TI_ReadPart(layout->image, layout->header, n, &part)) continue;
        TiPartInstance* inst = &layout->instances[n];
        TiPartInstance* last = nullptr;
        for (int32_t k = 0; k < part.childCount; ++k) {
            const int64_t c = static_cast<int64_t>(part.firstChild) + k;
            if (c < 0 || c >= layout->partCount) break;
            if (c == n || placed[static_cast<size_t>(c)]) continue;
            placed[static_cast<size_t>(c)] = 1;
            TiPartInstance* child = &layout->instances[c];
            if (last) last->next = child; else inst->child = child;
            last = child;
        }
    }
}

}  // namespace

intptr_t TI_FloatArgument(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<intptr_t>(bits);
}

uint32_t TI_PadKeyMask(int32_t padKey) {
    switch (padKey) {
    case 1: return 0x1;
    case 2: return 0x2;
    case 3: return 0x8;
    case 4: return 0x4;
    case 5: case 17: return MkPadDecideMask;
    case 6: case 18: return MkPadCancelMask;
    case 7: return 0x8000;
    case 8: return 0x4000;
    case 9: return 0x10;
    case 10: return 0x20;
    case 11: case 12: return 0x200;
    case 13: return 0x80;
    case 14: case 15: return 0x100;
    case 16: return 0x40;
    default: return 0;
    }
}

bool TI_InstanceDraws(const TiPartInstance* inst) {
    if (inst->state & (kTiHiddenA | kTiHiddenB)) return false;
    if (inst->layout->fading && inst->layout->fade <= kFadeDrawMin) return false;
    return inst->drawColour[3] > kDrawAlphaMin;
}

bool TI_InstanceTakesPad(const TiPartInstance* inst) {
    return !(inst->state & (kTiHiddenA | kTiHiddenB | kTiAllInputOff | kTiPadOff)) &&
           !inst->layout->fading;
}

bool TI_InstanceTakesTouch(const TiPartInstance* inst) {
    return !(inst->state & (kTiHiddenA | kTiHiddenB | kTiAllInputOff | kTiTouchOff));
}

TiLayout* TI_CreateLayout(const void* image, TiLayoutCallback callback, uintptr_t user,
                          int32_t basePriority) {
    TiImage accepted;
    TiHeader header;
    if (!image || !TI_FindImage(image, &accepted) || !TI_ReadHeader(accepted, &header) ||
        header.partCount == 0 || header.partCount > INT32_MAX / sizeof(TiPartInstance))
        return nullptr;
    const size_t bytes = sizeof(TiLayout) + header.partCount * sizeof(TiPartInstance);
    void* block = gDefaultAllocHooks.allocate(bytes, "TiLayout");
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    TiLayout* layout = new (block) TiLayout{};
    layout->image = accepted;
    layout->header = header;
    layout->partCount = static_cast<int32_t>(header.partCount);
    layout->instances = reinterpret_cast<TiPartInstance*>(static_cast<uint8_t*>(block) + sizeof(TiLayout));
    layout->callback = callback;
    layout->user = user;
    layout->basePriority = basePriority;
    layout->fade = 1.0f;
    layout->pad = MkPadGetState(0);
    layout->frameFactor = 1.0f;
    for (int32_t n = 0; n < layout->partCount; ++n) {
        TiPartInstance* inst = new (&layout->instances[n]) TiPartInstance{};
        inst->layout = layout;
        inst->part = n;
        inst->colourFactor[0] = inst->colourFactor[1] = inst->colourFactor[2] = 1.0f;
        inst->alphaFactor = 1.0f;
        TiPart part;
        if (TI_ReadPart(accepted, header, n, &part) && part.keyTrackOffset &&
            KeyTrackOpenSet(accepted.data, accepted.size, part.keyTrackOffset, &inst->tracks)) {
            inst->animated = true;
            KeyTrackInitState(&inst->tracks, &inst->trackState);
            KeyTrackSelectClip(&inst->tracks, &inst->trackState, 0);
        }
    }
    LinkTree(layout);
    TI_SendLayoutMessage(layout, kTiMsgCreate, 0);
    return layout;
}

void TI_DestroyLayout(TiLayout* layout) {
    if (!layout) return;
    TI_SendLayoutMessage(layout, kTiMsgDestroy, 0);
    // Block work of instances the walk did not reach (a damaged tree) goes as well.
    for (int32_t n = 0; n < layout->partCount; ++n) {
        TiPartInstance* inst = &layout->instances[n];
        TiListDestroy(inst);
        for (int32_t slot = 0; slot < inst->textCount; ++slot) TextDestroy(inst->text[slot]);
        inst->textCount = 0;
    }
    gDefaultAllocHooks.free(layout);
}

void TI_UpdateLayout(TiLayout* layout, float frameFactor) {
    if (!layout) return;
    layout->frameFactor = frameFactor;
    TI_SendLayoutMessage(layout, kTiMsgAdvance, TI_FloatArgument(frameFactor));
    ReadTouch(layout);
    // The button a touch that ends this frame began on, unless the touch left it.
    TiPartInstance* began = layout->pressed;
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    ReportFlick(layout, began);
    // A button that was not walked when its touch ended is let go all the same.
    if (!layout->touch.down && layout->pressed) {
        TiPart part;
        const int32_t key = TI_GetPart(layout, layout->pressed->part, &part) ? part.padKey : 0;
        Report(layout, kTiEventReleased, key, layout->pressed);
        layout->pressed = nullptr;
    }
}

void TI_SetTouchReader(TiTouchReader reader) {
    gTouchReader = reader ? reader : PanelTouch;
}

int32_t TI_SendLayoutMessage(TiLayout* layout, int32_t message, intptr_t argument) {
    if (!layout) return 0;
    Walk walk(layout);
    for (int32_t n = 0; n < layout->partCount && walk.visited < layout->partCount; ++n) {
        TiPart part;
        if (TI_ReadPart(layout->image, layout->header, n, &part) && part.parent == -1)
            ProcessOne(&walk, &layout->instances[n], nullptr, message, argument, 0, true, 0);
    }
    return walk.visited;
}

int32_t TiProcessPart(TiLayout* layout, TiPartInstance* instance, int32_t message,
                      intptr_t argument, intptr_t extra) {
    if (!layout || !instance) return 0;
    Walk walk(layout);
    ProcessOne(&walk, instance, nullptr, message, argument, extra, true, 0);
    return walk.visited;
}

bool TI_InstanceContains(const TiPartInstance* inst, float x, float y) {
    const float w = inst->values.width, h = inst->values.height;
    const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    const TiMatrix& m = inst->matrix;
    float px[4], py[4];
    for (int k = 0; k < 4; ++k) {
        px[k] = m.a * xs[k] + m.c * ys[k] + m.tx;
        py[k] = m.b * xs[k] + m.d * ys[k] + m.ty;
    }
    // The point is on the same side of all four edges (either winding), edges included.
    bool anyPositive = false, anyNegative = false;
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        const float cross = (px[j] - px[k]) * (y - py[k]) - (py[j] - py[k]) * (x - px[k]);
        // A quad placed or sized by no number (a damaged part) has nothing inside it.
        if (std::isnan(cross)) return false;
        anyPositive = anyPositive || cross > 0.0f;
        anyNegative = anyNegative || cross < 0.0f;
    }
    return !(anyPositive && anyNegative) && w != 0.0f && h != 0.0f;
}

bool TI_ForEachQuad(TiPartInstance* instance, TiQuadFunction function, uintptr_t user) {
    TiPart part;
    if (!instance || !function || !TI_GetPart(instance->layout, instance->part, &part)) return false;
    QuadRoutine routine = QuadRoutineFor(part.type);
    if (!routine) return false;
    routine(instance, QuadSink{function, user});
    return true;
}

bool TI_SetNumberValue(TiLayout* layout, int32_t n, int64_t value) {
    TiPart part;
    if (!TI_GetPart(layout, n, &part) || part.type != kTiPartNumber) return false;
    layout->instances[n].number = value;
    return true;
}

const uint8_t* TI_GetLayoutTextureTable(const TiLayout* layout) {
    return layout ? TI_GetTextureTable(layout->image.data, layout->image.size) : nullptr;
}

const uint8_t* TI_GetItemTable(const TiLayout* layout) {
    if (!layout || layout->header.itemOffset >= layout->image.size) return nullptr;
    return layout->image.data + layout->header.itemOffset;
}

const uint8_t* TI_GetPartTable(const TiLayout* layout) {
    if (!layout || layout->header.partOffset >= layout->image.size) return nullptr;
    return layout->image.data + layout->header.partOffset;
}

bool TI_GetPart(const TiLayout* layout, int32_t n, TiPart* part) {
    return layout && n >= 0 && n < layout->partCount &&
           TI_ReadPart(layout->image, layout->header, n, part);
}

const uint8_t* TI_GetPartData(const TiLayout* layout, int32_t n, size_t* size) {
    TiPart part;
    const uint8_t* block = nullptr;
    if (!TI_GetPart(layout, n, &part) || !TI_GetDataBlock(layout->image, part, &block, size))
        return nullptr;
    return block;
}

int32_t TI_GetEffectivePart(const TiLayout* layout, int32_t n) {
    TiPart part;
    if (!TI_GetPart(layout, n, &part)) return -1;
    if (!(part.flags & kTiPartLinked) || part.linkedPart == -1) return n;  // no link given
    // A link outside the part table leaves the part nothing to draw.
    return part.linkedPart >= 0 && part.linkedPart < layout->partCount ? part.linkedPart : -1;
}

int32_t TI_GetPartItem(const TiLayout* layout, int32_t n, int32_t k) {
    TiPart part;
    if (!TI_GetPart(layout, n, &part) || k < 0 || k >= part.itemCount) return -1;
    const int64_t index = static_cast<int64_t>(part.firstItem) + k;
    return index < 0 || index > INT32_MAX ? -1 : static_cast<int32_t>(index);
}

bool TI_ReadNumberBlock(const TiLayout* layout, int32_t n, TiNumberBlock* out) {
    size_t size = 0;
    const uint8_t* data = TI_GetPartData(layout, n, &size);
    if (!data || size < kTiNumberBlockMin) return false;
    ByteReader r(data, size);
    *out = TiNumberBlock{};
    out->flags = r.u32();
    out->digits = r.s32();
    out->value = static_cast<int64_t>(r.u64());
    out->signItem = r.s32();
    const uint32_t count = r.u32();
    out->separatorCount = static_cast<int32_t>(std::min<uint32_t>(count, kTiNumberSeparators));
    for (int32_t s = 0; s < out->separatorCount; ++s) {
        if (r.remaining() < 8) {
            out->separatorCount = s;
            break;
        }
        out->separators[s].after = r.s32();
        out->separators[s].item = r.s32();
    }
    return r.ok();
}

std::string TI_NumberText(int64_t value, int32_t digits, bool padded) {
    return NumberText(value, digits, padded);
}

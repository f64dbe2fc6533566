/*
 * Tests touch points against lists of rectangles and runs a scroll bar on top of that test. A bar
 * is initialised, then set up for one axis, then updated and drawn each frame. An update collects
 * at most one step from touch, mouse and wheel, in that order, while a drag sets the position
 * directly. Position and knob are kept in agreement in both directions: the Place calls put the
 * knob on the position, and the PosFrom calls find the position under a coordinate. The touch
 * rectangles are rebuilt whenever the knob moves, and the mouse drag flag is shared by all bars.
 */
#include "Game/screens/ui/TouchItemList.h"

#include <algorithm>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "Game/scene/AdvInput.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr float kFlickBack = 0.35f;
// The wait after a step before the next may be taken, about 12 frames at 60 frames a second.
constexpr float kRepeatSeconds = 0.2f;
// The knob: its texel rectangle of the common texture and its half size.
constexpr float kKnobU = 576.0f, kKnobV = 64.0f, kKnobSize = 96.0f, kKnobHalf = 48.0f;
// The knob box and the track band of the mouse are this far around the knob point.
constexpr float kMouseReach = 24.0f;
// The mouse's drag follows the pointer this far behind.
constexpr float kDragLag = 6.0f;
// A track click steps once every this many held frames.
constexpr uint32_t kTrackHoldFrames = 30;
// The ends of the track the knob stops short of.
constexpr float kKnobInset = 10.0f;

// In half-texture units, which uiItemQuadSetUv doubles: the middle cell {16, 0, 576, 16} covers
// 1152 x 32 texels from (32, 0).
constexpr UiCell kTrackH[3] = {{0, 0, 16, 16}, {16, 0, 576, 16}, {592, 0, 16, 16}};
constexpr UiCell kTrackV[3] = {{0, 32, 16, 16}, {0, 48, 16, 208}, {0, 256, 16, 16}};

// Only one bar is dragged at a time.
bool gDragging = false;

// The size test keeps itemQuadSetUvTexel from dividing by zero.
bool Usable(const GptTexture* texture) {
    return texture != nullptr && gptIsTextureReady(texture) && gptGetTextureWidth(texture) > 0 &&
           gptGetTextureHeight(texture) > 0;
}

// The vertices run left pair first, and in each pair the larger v comes before the smaller.
void SetUv(ItemQuad* quad, float u0, float u1, float v0, float v1) {
    const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
    for (int i = 0; i < 4; ++i) {
        quad->vertices[i].u = uv[i][0];
        quad->vertices[i].v = uv[i][1];
    }
}

void ResetList(TouchItemList* list) {
    *list = TouchItemList{};
    // Index 0 is a real item (the knob of a bar), so "none" has to be -1 and zeroed memory would
    // not do.
    list->result = TouchHitResult{-1, -1, -1, 0.0f, 0.0f};
}

bool Horizontal(const TouchScrollBar* bar) {
    return bar->kind == kScrollBarHorizontal;
}

void PlaceKnobQuad(TouchScrollBar* bar) {
    // Centred: the corner lies the anchor offsets (48, 48) before the knob point.
    itemQuadSet(&bar->knob, bar->knobX, bar->knobY, 0.0f, kKnobSize, kKnobSize, 0.5f, 0.5f);
}

// The three touch items around the knob, every one cleared first.
void RebuildItems(TouchScrollBar* bar) {
    TouchItemList& list = bar->items;
    for (int32_t i = 0; i < list.count; ++i)
        touchItemSet(&list.items[i], 0, 0, 0, 0);
    // A bar set up without touch items has nothing to rebuild.
    if (list.count < 1) return;
    const ItemQuad& k = bar->knob;
    // Item 0 is the knob; item 1 is the side of the lower positions and item 2 that of the higher
    // ones. For a horizontal bar that puts item 1 on the right, for a vertical one above, so
    // TouchInput can map 1 to -1 and 2 to +1 for both kinds.
    touchItemSet(&list.items[0], k.left, k.top, k.width, k.height);
    const float x = bar->originX, y = bar->originY, length = bar->length;
    if (Horizontal(bar)) {
        // The strip is 32 high around a 16 pixel track, so it reaches 8 pixels past it on both
        // sides.
        const float top = y - 8.0f, height = 32.0f;
        // With x 100, length 500 and the knob's left edge at 302, the strip before it is 302 - 110
        // = 192 wide. At an end of the track the value is not above 0 and the item stays cleared,
        // so it cannot be hit.
        const float before = k.left - (x + kKnobInset);
        if (list.count >= 3 && before > 0.0f)
            touchItemSet(&list.items[2], x + kKnobInset, top, before, height);
        const float after = x + length - kKnobInset - (k.left + k.width);
        if (list.count >= 2 && after > 0.0f)
            touchItemSet(&list.items[1], k.left + k.width, top, after, height);
    } else {
        const float left = x - 8.0f, width = 32.0f;
        const float above = k.top - (y + kKnobInset);
        if (list.count >= 2 && above > 0.0f)
            touchItemSet(&list.items[1], left, y + kKnobInset, width, above);
        const float below = y + length - kKnobInset - (k.top + k.height);
        if (list.count >= 3 && below > 0.0f)
            touchItemSet(&list.items[2], left, k.top + k.height, width, below);
    }
}

void Place(TouchScrollBar* bar) {
    if (Horizontal(bar)) scrollBarPlaceH(bar);
    else scrollBarPlaceV(bar);
}

void PosFrom(TouchScrollBar* bar, float coordinate) {
    if (Horizontal(bar)) scrollBarPosFromX(bar, coordinate);
    else scrollBarPosFromY(bar, coordinate);
}

// The knob centre on the pointer coordinate, clamped, and its quad placed.
void KnobFollows(TouchScrollBar* bar, float coordinate) {
    // The clamp needs xMin not above xMax, which holds for a bar at least 20 long.
    if (Horizontal(bar)) bar->knobX = std::clamp(coordinate, bar->xMin, bar->xMax);
    else bar->knobY = std::clamp(coordinate, bar->yMin, bar->yMax);
    PlaceKnobQuad(bar);
    RebuildItems(bar);
}

// Track quads along the bar: 16, length - 32, 16; a piece of size 0 stays cleared.
void BuildTrack(TouchScrollBar* bar, float x, float y, float length, const GptTexture* texture) {
    // Too short for two caps: the quads and the stored length keep their earlier values, which are
    // zero after scrollBarInit.
    if (length - 32.0f < 0.0f) return;
    const UiCell* cells = Horizontal(bar) ? kTrackH : kTrackV;
    // A length of 500 gives 16, 468 and 16, starting 0, 16 and 484 pixels along the bar.
    const float sizes[3] = {16.0f, length - 32.0f, 16.0f};
    float at = Horizontal(bar) ? x : y;
    for (int i = 0; i < 3; ++i) {
        ItemQuad& quad = bar->track[i];
        itemQuadClear(&quad);
        if (sizes[i] > 0.0f) {
            // This also writes the cell's size in texels into the quad, so itemQuadSet has to come
            // after it with the size on screen.
            uiItemQuadSetUv(&quad, cells[i], texture);
            if (Horizontal(bar)) itemQuadSet(&quad, at, y, 0.0f, sizes[i], 16.0f, 0.0f, 0.0f);
            else itemQuadSet(&quad, x, at, 0.0f, 16.0f, sizes[i], 0.0f, 0.0f);
        }
        at += sizes[i];
    }
    bar->length = static_cast<int16_t>(length);
}

// Gives the knob its texture part and size only; its place on screen comes later from
// PlaceKnobQuad.
void CutKnob(TouchScrollBar* bar, const GptTexture* texture) {
    itemQuadClear(&bar->knob);
    itemQuadSetUvTexel(&bar->knob, kKnobU, kKnobV, kKnobSize, kKnobSize, texture);
    bar->knob.anchorX = bar->knob.anchorY = kKnobHalf;
}

void FreshItems(TouchScrollBar* bar, bool makeItems) {
    // Freed first because touchItemListCreate leaves an existing array alone. The free reads the
    // items pointer, so the bar must have been through scrollBarInit before its first setup. The
    // new rectangles have size 0 and take no hits until the knob is next placed.
    touchItemListFree(&bar->items);
    if (makeItems) touchItemListCreate(&bar->items, 3);
}

int32_t StepToward(bool positive) {
    return positive ? 1 : -1;
}

}  // namespace

// ---- Item quads ----

void itemQuadClear(ItemQuad* quad) {
    if (quad == nullptr) return;
    std::memset(quad, 0, sizeof *quad);
    // Alpha stays 0 from the memset, so a quad is invisible until its drawer sets one, as
    // scrollBarDraw does.
    for (PrimVertex& v : quad->vertices) {
        v.w = 1.0f;
        v.r = v.g = v.b = 1.0f;
    }
}

void itemQuadSetUvTexel(ItemQuad* quad, float x, float y, float width, float height,
                        const GptTexture* texture) {
    // With a texture that is not ready the quad keeps its old coordinates and size.
    if (quad == nullptr || !Usable(texture)) return;
    const auto w = static_cast<float>(gptGetTextureWidth(texture));
    const auto h = static_cast<float>(gptGetTextureHeight(texture));
    // Texels become fractions of the texture: in one 2048 wide, x 576 and width 96 give u from
    // 0.28125 to 0.328125.
    SetUv(quad, x / w, (x + width) / w, y / h, (y + height) / h);
    quad->width = width;
    quad->height = height;
}

void uiItemQuadSetUv(ItemQuad* quad, const UiCell& cell, const GptTexture* texture) {
    itemQuadSetUvTexel(quad, 2.0f * cell.x, 2.0f * cell.y, 2.0f * cell.width, 2.0f * cell.height,
                       texture);
}

// ---- Touch items ----

void touchItemListCreate(TouchItemList* list, int32_t n) {
    // Refusing a list that already has an array keeps that array from being leaked; free the list
    // first to change its size.
    if (list == nullptr || list->items != nullptr || n < 1) return;
    auto* items = static_cast<TouchItem*>(
        MemoryAreas::AllocInterfaceLow(sizeof(TouchItem) * static_cast<size_t>(n),
                                       "UI_TOUCH_ITEM_LIST"));
    if (items == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        items[i] = TouchItem{};
        itemQuadClear(&items[i].quad);
    }
    // The list is filled in only after the allocation succeeded, so a failure leaves it empty and
    // usable.
    list->items = items;
    list->count = n;
}

void touchItemListFree(TouchItemList* list) {
    if (list == nullptr) return;
    if (list->items != nullptr) MemoryAreas::FreeInterface(list->items);
    ResetList(list);
}

void touchItemSet(TouchItem* item, float x, float y, float width, float height) {
    if (item == nullptr) return;
    item->x = x;
    item->y = y;
    item->width = width;
    item->height = height;
    itemQuadSet(&item->quad, x, y, 0.0f, width, height, 0.0f, 0.0f);
}

// Carries the touch from frame to frame through the result, so the caller must pass the same one
// each time. The index first survives sliding off the item and serves drags; pressed is lost on
// leaving and serves taps.
int32_t uiTouchHitTestAt(int32_t state, float x, float y, const TouchItemList* list,
                         TouchHitResult* result) {
    if (result == nullptr) return kTouchHitNone;
    // Without a touch all three indexes are dropped, while x and y keep the last point.
    if (state < kAdvTouchPress || state > kAdvTouchRelease) {
        result->first = result->pressed = result->hit = -1;
        return kTouchHitNone;
    }
    // A new press forgets the item held by the one before, even when it lands on nothing.
    if (state == kAdvTouchPress) result->pressed = -1;
    result->x = x;
    result->y = y;
    result->hit = -1;
    const int32_t miss = state == kAdvTouchRelease ? kTouchHitOutside : kTouchHitOn;
    const int32_t count = list != nullptr && list->items != nullptr ? list->count : 0;
    int32_t found = -1;
    // Edges count as inside on all four sides, and where rectangles overlap the lowest index wins.
    for (int32_t i = 0; i < count && found < 0; ++i) {
        const TouchItem& item = list->items[i];
        if (item.width > 0.0f && item.height > 0.0f && x >= item.x && x <= item.x + item.width &&
            y >= item.y && y <= item.y + item.height)
            found = i;
    }
    if (found < 0) {
        // Leaving every item ends the hold but not first, which is what lets a knob drag go on
        // with the finger off the knob.
        result->pressed = -1;
        return miss;
    }
    result->hit = found;
    switch (state) {
        case kAdvTouchPress:
            result->first = result->pressed = found;
            return kTouchHitOn;
        case kAdvTouchRelease:
            // A tap needs a touch that stayed on its item: press item 2, slide to 3 and back to 2,
            // and pressed is already -1, so the release gives kTouchHitElsewhere.
            return found == result->pressed ? kTouchHitTap : kTouchHitElsewhere;
        default:
            if (result->pressed != found) result->pressed = -1;
            return kTouchHitOn;
    }
}

int32_t uiTouchHitTest(const TouchItemList* list, TouchHitResult* result) {
    const int32_t state = advTouchGetState();
    float x = 0.0f, y = 0.0f;
    // The point is asked for in the state just read; it starts at (0, 0) in case the call fills in
    // nothing.
    advTouchGetPos(&x, &y, state);
    return uiTouchHitTestAt(state, x, y, list, result);
}

int32_t touchItemListUpdate(TouchItemList* list) {
    if (list == nullptr) return kTouchHitNone;
    list->code = uiTouchHitTest(list, &list->result);
    return list->code;
}

bool uiTouchFlickBack() {
    return advTouchFlickX(kFlickBack) != 0;
}

// ---- Scroll bar ----

void scrollBarInit(TouchScrollBar* bar) {
    if (bar == nullptr) return;
    std::memset(bar, 0, sizeof *bar);
    // The full screen as the range of the knob. A setup narrows just the axis the bar runs along,
    // and the other axis still needs a valid range for its clamp.
    bar->xMax = 1920.0f;
    bar->yMax = 1080.0f;
    ResetList(&bar->items);
}

void scrollBarSetupH(TouchScrollBar* bar, float x, float y, float length,
                     const GptTexture* texture, bool makeItems) {
    if (bar == nullptr) return;
    bar->kind = kScrollBarHorizontal;
    BuildTrack(bar, x, y, length, texture);
    CutKnob(bar, texture);
    bar->originX = x;
    bar->originY = y;
    bar->xMin = x + kKnobInset;
    // For x 100 and length 500 the knob centre runs from 110 to 590.
    bar->xMax = x + kKnobInset + (length - 2.0f * kKnobInset);
    // Position 0 of a horizontal bar is its right end, so the knob starts at the larger bound.
    bar->knobX = std::max(bar->xMin, bar->xMax);
    // Half of the 16 pixel thickness, which centres the knob on the track.
    bar->knobY = std::clamp(y + 8.0f, bar->yMin, std::max(bar->yMin, bar->yMax));
    FreshItems(bar, makeItems);
}

void scrollBarSetupV(TouchScrollBar* bar, float x, float y, float length,
                     const GptTexture* texture, bool makeItems) {
    if (bar == nullptr) return;
    bar->kind = kScrollBarVertical;
    BuildTrack(bar, x, y, length, texture);
    CutKnob(bar, texture);
    bar->originX = x;
    bar->originY = y;
    bar->yMin = y + kKnobInset;
    bar->yMax = y + kKnobInset + (length - 2.0f * kKnobInset);
    // Position 0 of a vertical bar is its top end.
    bar->knobY = std::clamp(y + kKnobInset, bar->yMin, std::max(bar->yMin, bar->yMax));
    bar->knobX = std::clamp(x + 7.0f, bar->xMin, std::max(bar->xMin, bar->xMax));
    FreshItems(bar, makeItems);
}

namespace {
// The knob's offset along the bar for the position: p * s / N, truncated.
float KnobOffset(const TouchScrollBar* bar) {
    // Worked in 64-bit integers so that position times range cannot overflow. Length 500 gives s =
    // 480; position 3 of 7 gives 1440 / 7 = 205. The callers make sure count is above 0 before the
    // division.
    const int64_t s = std::max<int64_t>(bar->length - 2 * static_cast<int64_t>(kKnobInset), 0);
    return static_cast<float>(static_cast<int64_t>(bar->position) * s / bar->count);
}
}  // namespace

void scrollBarPlaceH(TouchScrollBar* bar) {
    if (bar == nullptr) return;
    const float s = std::max(static_cast<float>(bar->length) - 2.0f * kKnobInset, 0.0f);
    float x = bar->originX + kKnobInset + s;
    // Higher positions lie further left, so the offset is taken off: from 590, an offset of 205
    // puts the knob at 385. A position beyond count is held at the left end by the clamp below.
    if (bar->position > 0 && bar->count > 0) x -= KnobOffset(bar);
    bar->knobX = std::clamp(x, bar->xMin, std::max(bar->xMin, bar->xMax));
    PlaceKnobQuad(bar);
    RebuildItems(bar);
}

void scrollBarPlaceV(TouchScrollBar* bar) {
    if (bar == nullptr) return;
    float y = bar->originY + kKnobInset;
    // A position outside 1 to count leaves the knob at the top end.
    if (bar->position > 0 && bar->count >= 1 && bar->position <= bar->count) y += KnobOffset(bar);
    bar->knobY = std::clamp(y, bar->yMin, std::max(bar->yMin, bar->yMax));
    PlaceKnobQuad(bar);
    RebuildItems(bar);
}

namespace {
// The first position 0..N whose band of width t around its knob point holds the
// coordinate, or -1.
int32_t PositionAt(const TouchScrollBar* bar, float coordinate) {
    if (bar->count < 1) return -1;
    const float length = bar->length;
    // Each position owns a band of this width. Length 500 with count 4 gives 120, so for a
    // horizontal bar from 100 the centres are 590, 470, 350, 230 and 110.
    const float t = (length - 2.0f * kKnobInset) / static_cast<float>(bar->count);
    for (int32_t k = 0; k <= bar->count; ++k) {
        const float centre = Horizontal(bar)
                                 ? bar->originX + length - kKnobInset - static_cast<float>(k) * t
                                 : bar->originY + kKnobInset + static_cast<float>(k) * t;
        // Coordinate 400 falls in 290 to 410 and gives 2. A shared edge such as 530 goes to the
        // lower position, 0. The end bands reach half a width past the centres' range; further out
        // the answer is -1.
        if (coordinate >= centre - t / 2.0f && coordinate <= centre + t / 2.0f) return k;
    }
    return -1;
}
}  // namespace

void scrollBarPosFromX(TouchScrollBar* bar, float x) {
    if (bar == nullptr) return;
    const int32_t k = PositionAt(bar, x);
    // A pointer past both ends' bands leaves the position and the knob unchanged.
    if (k < 0) return;
    bar->position = k;
    Place(bar);
}

void scrollBarPosFromY(TouchScrollBar* bar, float y) {
    // One body serves both axes, because PositionAt picks the axis from the bar's kind.
    scrollBarPosFromX(bar, y);
}

namespace {
// Touch: a press or move on the knob drags the position; one on the track either side
// asks a step; a release on the knob takes the position; no touch clears the repeat.
void TouchInput(TouchScrollBar* bar, bool horizontal, int32_t* step) {
    // The list's own result is used, so first still names the knob in later frames of the same
    // touch.
    TouchHitResult& r = bar->items.result;
    const int32_t code = uiTouchHitTest(&bar->items, &r);
    bar->touchResult = code;
    bar->touchX = r.x;
    bar->touchY = r.y;
    const float touchAlong = horizontal ? r.x : r.y;
    if (code == kTouchHitOn) {
        if (r.first == 0) {
            // The position comes first: it snaps the knob onto its stop, and KnobFollows then puts
            // it under the finger. In the other order the knob would jump from stop to stop during
            // a drag.
            PosFrom(bar, touchAlong);
            KnobFollows(bar, touchAlong);
        } else if (r.hit == 1) {
            *step = -1;
        } else if (r.hit == 2) {
            *step = 1;
        } else if (r.hit == 0) {
            // A touch that did not begin on the knob but now has it underneath, for instance after
            // stepping along the track, restarts the wait.
            bar->repeatTimer = kRepeatSeconds;
        }
    } else if (code >= kTouchHitElsewhere) {
        // Letting go after a drag snaps the knob onto the stop of its position. A release on no
        // item has hit -1 and asks no step.
        if (r.first == 0) PosFrom(bar, touchAlong);
        else if (r.hit == 1) *step = -1;
        else if (r.hit == 2) *step = 1;
    } else {
        // This runs before the wheel is read, so a wheel step made without a touch is taken at
        // once and is not held to be turning back.
        bar->repeatTimer = 0.0f;
        bar->lastDirection = 0;
    }
}

// Mouse: a held button on the track steps toward the pointer every so many frames; on
// the knob (or while a drag runs) the knob follows the pointer; else the knob is put
// back on the position. Gives whether the left button is held.
bool MouseInput(TouchScrollBar* bar, bool horizontal, const TouchEmulation& mouse,
                int32_t* step) {
    const bool held = mouse.MouseHeld(kMouseLeft) != 0;
    // Releasing the button ends a drag wherever the pointer is.
    if (!held) gDragging = false;
    const float kx = bar->knobX, ky = bar->knobY;
    const bool onKnob =
        MouseInRect(static_cast<int32_t>(kx - kMouseReach), static_cast<int32_t>(ky - kMouseReach),
                    static_cast<int32_t>(kx + kMouseReach), static_cast<int32_t>(ky + kMouseReach));
    if (!onKnob && !gDragging) {
        const bool inBand =
            horizontal ? MouseInRect(static_cast<int32_t>(bar->xMin),
                                     static_cast<int32_t>(ky - kMouseReach),
                                     static_cast<int32_t>(bar->xMax),
                                     static_cast<int32_t>(ky + kMouseReach))
                       : MouseInRect(static_cast<int32_t>(kx - kMouseReach),
                                     static_cast<int32_t>(bar->yMin),
                                     static_cast<int32_t>(kx + kMouseReach),
                                     static_cast<int32_t>(bar->yMax));
        // A step is asked on held frames whose count is a multiple of 30. The horizontal test is
        // reversed because its positions grow to the left: a pointer right of the knob asks -1.
        if (held && inBand && mouse.MouseHoldFrames(kMouseLeft) % kTrackHoldFrames == 0)
            *step = horizontal ? StepToward(!(mouse.x > kx)) : StepToward(mouse.y > ky);
    } else if (held) {
        // From here on the drag goes on even when the pointer leaves the knob box.
        gDragging = true;
        const float along = (horizontal ? mouse.x : mouse.y) - kDragLag;
        PosFrom(bar, along);
        KnobFollows(bar, along);
        // KnobFollows put the knob exactly on the coordinate unless it was clamped, so a
        // difference means the pointer is past an end. With yMax 590 and the mouse at 620, along
        // is 614 and the step is +1.
        const float knob = horizontal ? bar->knobX : bar->knobY;
        if (knob != along) {
            *step = horizontal ? StepToward(!(along > knob)) : StepToward(along > knob);
        }
    } else {
        // The pointer rests on the knob with no button held, so a knob left between stops by a
        // drag goes back onto its stop.
        Place(bar);
    }
    return held;
}

// The wheel asks one step either way.
void WheelInput(const TouchEmulation& mouse, int32_t* step) {
    const int32_t wheel = mouse.MouseWheel();
    // A step from the wheel replaces one from touch or mouse, and several notches in a frame still
    // count as one.
    if (wheel >= 1) *step = 1;
    else if (wheel <= -1) *step = -1;
}

// A step asked: taken once the repeat timer has run out, unless it turns back against
// the last direction, which only restarts the timer.
void TakeStep(TouchScrollBar* bar, int32_t step) {
    // The timer runs down only in frames that ask a step. A frame rate of 0 leaves it standing.
    if (bar->repeatTimer > 0.0f) {
        const float rate = gfxGetFrameRate();
        if (rate > 0.0f) bar->repeatTimer -= 1.0f / rate;
        if (bar->repeatTimer > 0.0f) return;
    }
    // The last direction is kept, so the opposite step stays refused until a frame without touch
    // clears it.
    if (bar->lastDirection != 0 && step == -bar->lastDirection) {
        bar->repeatTimer = kRepeatSeconds;
        return;
    }
    const int32_t before = bar->position;
    // The inner max keeps the clamp's range valid for a negative count.
    bar->position = std::clamp(bar->position + step, 0, std::max(bar->count, 0));
    bar->lastDirection = step;
    // At either end the position does not change, and the knob stays where a drag has put it.
    if (bar->position != before) Place(bar);
    bar->repeatTimer = kRepeatSeconds;
}
}  // namespace

// The inputs share one step and a later one overwrites an earlier one. The return is true for a
// step asked even if TakeStep refuses it, and while the left button is held, wherever the pointer
// is.
bool scrollBarUpdate(TouchScrollBar* bar) {
    if (bar == nullptr) return false;
    const bool horizontal = Horizontal(bar);
    int32_t step = 0;
    TouchInput(bar, horizontal, &step);
    const TouchEmulation& mouse = *GetTouchEmulation();
    const bool held = MouseInput(bar, horizontal, mouse, &step);
    WheelInput(mouse, &step);
    if (step == 0) return held;
    TakeStep(bar, step);
    return true;
}

void scrollBarDraw(TouchScrollBar* bar, float alpha, GptTexture* texture) {
    if (bar == nullptr || bar->count <= 0) return;
    for (ItemQuad& quad : bar->track) {
        // Skips pieces left cleared, such as the middle of a bar exactly 32 long.
        if (quad.width <= 0.0f || quad.height <= 0.0f) continue;
        for (PrimVertex& v : quad.vertices)
            v.a = alpha;
        itemQuadDraw(&quad, texture);
    }
    for (PrimVertex& v : bar->knob.vertices)
        v.a = alpha;
    itemQuadDraw(&bar->knob, texture);
}

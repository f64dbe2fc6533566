// Two building blocks of the list screens and the title: touch items (hit rectangles
// with a quad each) with a press/release hit test, and a scroll bar whose knob follows
// a list position and can be dragged, clicked along its track or stepped with the mouse
// wheel. The bar is vertical, or horizontal with position 0 at its right end (the
// vertical-text layouts). The records are plain parts of the screens' works.
#pragma once

#include <cstdint>

#include "Game/screens/ui/UiDraw.h"

struct GptTexture;

struct TouchItem {
    float x, y, width, height;  // never hit unless both sizes are above 0
    ItemQuad quad;
};

// The outcome of a hit test: indexes -1 when none.
struct TouchHitResult {
    int32_t first;    // the item the touch went down on
    int32_t pressed;  // the item held since the press, while the touch stays on it
    int32_t hit;      // the item under the touch now
    float x, y;       // the touch point
};

struct TouchItemList {
    TouchItem* items;  // "UI_TOUCH_ITEM_LIST", interface heap
    int32_t count;
    TouchHitResult result;
    int32_t code;  // the last hit-test code
};

// Hit-test codes.
enum : int32_t {
    kTouchHitNone = 0,     // no touch
    kTouchHitOn = 1,       // press, hold or move (on an item or not)
    kTouchHitElsewhere = 2,  // a release on an item that was not the pressed one
    kTouchHitTap = 3,      // a release on the pressed item
    kTouchHitOutside = 4,  // a release on no item
};

// A half-texture cell of the common texture (u = 2 x / width).
struct UiCell {
    int16_t x, y, width, height;
};

// Vertices white with alpha 0, w 1, everything else zero.
void itemQuadClear(ItemQuad* quad);
// Texture coordinates of the texel rectangle and the quad's size taken from it, when
// the texture is ready and has a size.
void itemQuadSetUvTexel(ItemQuad* quad, float x, float y, float width, float height,
                        const GptTexture* texture);
// The same from a half-texture cell.
void uiItemQuadSetUv(ItemQuad* quad, const UiCell& cell, const GptTexture* texture);

// Only when the list has no array: n cleared items (none for n below 1 or a failed
// allocation).
void touchItemListCreate(TouchItemList* list, int32_t n);
// Frees the array; count 0, indexes -1, the rest 0.
void touchItemListFree(TouchItemList* list);
// The rectangle, and the item's quad placed on it at depth 0.
void touchItemSet(TouchItem* item, float x, float y, float width, float height);
// The hit test over the list at the touch state and point (1 press, 2 and 3 held or
// moving, 4 release, anything else no touch); the code, the result filled.
int32_t uiTouchHitTestAt(int32_t state, float x, float y, const TouchItemList* list,
                         TouchHitResult* result);
// The same at the touch pointer's state and position.
int32_t uiTouchHitTest(const TouchItemList* list, TouchHitResult* result);
// The test on the list's own result, the code kept.
int32_t touchItemListUpdate(TouchItemList* list);
// A horizontal flick beyond 0.35 either way: the screens' back gesture.
bool uiTouchFlickBack();

struct TouchScrollBar {
    uint8_t kind;          // kScrollBarVertical or kScrollBarHorizontal
    ItemQuad track[3];     // the two caps and the stretched middle
    int16_t length;        // pixels
    int32_t count;         // N: positions run from 0 to N
    int32_t position;
    float xMin, xMax;      // range of the knob centre
    float knobX;
    float yMin, yMax;
    float knobY;
    ItemQuad knob;         // 96 x 96, anchor offsets 48, 48
    TouchItemList items;   // 0 the knob, 1 and 2 the track on either side
    int32_t touchResult;
    float touchX, touchY;
    float repeatTimer;     // seconds until the next step may be taken
    int32_t lastDirection;  // -1, 0 or +1
    float originX, originY;
};

enum : uint8_t {
    kScrollBarVertical = 0,
    kScrollBarHorizontal = 1,
};

void scrollBarInit(TouchScrollBar* bar);
// Builds the bar from its origin along x (horizontal) or y (vertical): the track quads
// (none for a length below 32), the knob at position 0, and, when asked, the three
// touch items.
void scrollBarSetupH(TouchScrollBar* bar, float x, float y, float length,
                     const GptTexture* texture, bool makeItems);
void scrollBarSetupV(TouchScrollBar* bar, float x, float y, float length,
                     const GptTexture* texture, bool makeItems);
// The knob on the bar's position, its quad placed, the touch items rebuilt.
void scrollBarPlaceH(TouchScrollBar* bar);
void scrollBarPlaceV(TouchScrollBar* bar);
// The position whose band holds the pointer coordinate, the knob placed; nothing when
// none does or the bar has no positions.
void scrollBarPosFromX(TouchScrollBar* bar, float x);
void scrollBarPosFromY(TouchScrollBar* bar, float y);
// The frame's input (touch, mouse drag and track hold, wheel); true while the bar is
// in use this frame. The caller compares the position before and after.
bool scrollBarUpdate(TouchScrollBar* bar);
// The track and the knob at the alpha, only when the bar has positions.
void scrollBarDraw(TouchScrollBar* bar, float alpha, GptTexture* texture);

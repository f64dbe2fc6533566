// The building blocks with which every in-scene window and every screen puts text and
// pictures on the 1920 x 1080 virtual screen: the standard parameters of a text object,
// the text item (a text object with its parameters, its string and its measured
// extent), a draw with a one-pixel black outline, and the sprite quad (four textured
// vertices cut from a pixel rectangle of a texture). They own no task: they are plain
// records inside the works of the windows and screens, drawn from their draw callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/text/TextObject.h"

struct GptTexture;

// ---- Text parameters ----

// The standard parameters every caller starts from before overwriting single words:
// flags 8, font slot 1, colour slot 0, proportional pitch, no extra spacing, scale 1,
// no effect, left aligned, no typewriter delay, line gap 0.5, glyphs 32 pixels high,
// slant 0.5. (A text object made without parameters takes the text system's own
// defaults, kTextEngineDefaults, instead.)
void advTextParamInit(AdvTextParam* param);
// The font slot of the dialogs and screens for a language code: 9 Japanese (0),
// 1 English (1), 6 Chinese (4); 9 for any other code.
int32_t advTextFontSlotForLanguage(int32_t language);
// The style the dialogs and screens share: the standard parameters with the font slot of
// the running language, colour slot 7, spacing -7 and -2, centred, glyphs 40 pixels high.
void advTextParamInitDialog(AdvTextParam* param);

// ---- Text items ----

constexpr size_t kAdvTextItemTextSize = 2048;  // bytes, the terminator included

struct AdvTextItem {
    TextObject* object;  // null until created
    AdvTextParam param;  // the parameters the object was created with
    char text[kAdvTextItemTextSize];  // always terminated
    float x, y;            // the item's own position
    float width, height;   // extent of the laid-out text
};

// Clears the item (no object, zero parameters, empty text, zero position and extent). An
// object the item held is not freed.
void advTextItemInit(AdvTextItem* item);
// Creates the item's object from a copy of the parameters, only when it has none yet and
// parameters are given; the object stays null when creation fails.
void advTextItemCreate(AdvTextItem* item, const AdvTextParam* param, const char* allocationName);
// Keeps the string (at most 2047 bytes, cut before a character that would not fit
// whole) and, with an object, lays it out and measures it; a non-zero revealAll shows
// it at once instead of typing it out. Without an object only the string is kept.
void advTextItemSetText(AdvTextItem* item, const char* text, int32_t revealAll);
// Draws the item's object at (x, y, 0) with the scale and colour; nothing without one.
void advTextItemDraw(const AdvTextItem* item, float x, float y, float scaleX, float scaleY,
                     float red, float green, float blue, float alpha);
// The outlined draw of the item's object at (x, y, 0).
void advTextItemDrawOutlinedColor(const AdvTextItem* item, float x, float y, float red,
                                  float green, float blue, float alpha);
// The outlined draw of the item's object in white at the item's own position.
void advTextItemDrawOutlinedAt(const AdvTextItem* item, float alpha);
// Draws the object five times at scale 1 and the given alpha: black at (x+1, y+1),
// (x+1, y-1), (x-1, y+1), (x-1, y-1), then in the colour at (x, y). Every draw is issued
// even at alpha 0.
void advTextDrawOutlined(TextObject* object, float x, float y, float z, float red, float green,
                         float blue, float alpha);

// ---- Sprite quads ----

// Vertices of a sprite, in strip order.
enum : uint32_t {
    kAdvSpriteBottomLeft = 0,
    kAdvSpriteTopLeft = 1,
    kAdvSpriteBottomRight = 2,
    kAdvSpriteTopRight = 3,
    kAdvSpriteVertexCount = 4,
};

struct AdvSpriteQuad {
    int16_t width, height;     // pixel size of the texture rectangle
    float anchorX, anchorY;    // taken off the position given to advSpriteSetRect
    PrimVertex vertices[kAdvSpriteVertexCount];
};

// Every vertex zero but white and opaque, the anchor (0, 0); the pixel size is kept.
void advSpriteInit(AdvSpriteQuad* sprite);
// Texture coordinates of the pixel rectangle (u, v, width, height; u and v as signed
// 16-bit) and the sprite's pixel size, only once the texture is ready with a size above
// zero; otherwise nothing changes (the caller sets it again later).
void advSpriteSetUv(AdvSpriteQuad* sprite, int32_t u, int32_t v, int32_t width, int32_t height,
                    const GptTexture* texture);
// Places the quad with its top-left corner at (x, y) less the anchor, at depth z, w 1;
// colours and texture coordinates stay.
void advSpriteSetRect(AdvSpriteQuad* sprite, float x, float y, float z);
// Records the quad as a strip of two triangles with the texture, when it is given and
// ready; otherwise nothing.
void advSpriteDraw(const AdvSpriteQuad* sprite, GptTexture* texture);

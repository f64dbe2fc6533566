/*
 * Prepares and draws the two things a window puts on screen, a laid-out text and a textured quad.
 * A text item is cleared, given its object by advTextItemCreate and then its string, which also
 * measures it; the draws only read the result. A sprite is initialised, cut from its texture with
 * advSpriteSetUv and placed with advSpriteSetRect, in that order, since the placing uses the pixel
 * size which the cut stores. Missing items and textures that are not ready are passed over, so
 * most calls can be repeated each frame while loading goes on.
 */
#include "Game/scene/AdvTextItem.h"

#include <cstring>

#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvUtility.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

// The dialogs' text style.
constexpr int32_t kDialogColourSlot = 7;
constexpr int32_t kDialogSpacing = -7;
constexpr int32_t kDialogLineSpacing = -2;
constexpr int32_t kDialogGlyphHeight = 40;

// Bytes of text that fit `room` without splitting a UTF-8 sequence: a cut that falls on
// a continuation byte moves back to the start of its character.
size_t CutAtCharacter(const char* text, size_t length, size_t room) {
    // text[cut] is the first byte that would be dropped. With room 2047 and a three-byte character
    // at bytes 2046 to 2048, text[2047] is a continuation byte, so the cut moves to 2046 and the
    // whole character is left out.
    if (length <= room) return length;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace

void advTextParamInit(AdvTextParam* param) {
    if (!param) return;
    *param = AdvTextParam{8, 1, 0, kTextPitchProportional, 0, 0, 1.0f, 1.0f, 0, kTextAlignLeft,
                          0.0f, 0.5f, 32, 0.5f};
}

int32_t advTextFontSlotForLanguage(int32_t language) {
    switch (language) {
        case 1:
            return 1;
        case 4:
            return 6;
        default:
            return 9;
    }
}

void advTextParamInitDialog(AdvTextParam* param) {
    if (!param) return;
    // The standard values must come first: this call overwrites the whole record, and the lines
    // below replace only what the dialogs change.
    advTextParamInit(param);
    param->fontType = advTextFontSlotForLanguage(SlGetLanguage());
    param->color = kDialogColourSlot;
    param->spacing = kDialogSpacing;
    param->lineSpacing = kDialogLineSpacing;
    param->align = kTextAlignCentre;
    param->fontSize = kDialogGlyphHeight;
}

// Needed before the first advTextItemCreate: stray bytes in the object field would pass for an
// existing object and block the creation.
void advTextItemInit(AdvTextItem* item) {
    if (!item) return;
    std::memset(item, 0, sizeof *item);
}

void advTextItemCreate(AdvTextItem* item, const AdvTextParam* param, const char* allocationName) {
    if (!item || !param || item->object) return;
    // The object is made from the item's own copy, so the caller's parameters may be temporary.
    // New parameters are ignored once an object exists.
    item->param = *param;
    item->object = advTextObjectCreate(&item->param, allocationName);
}

void advTextItemSetText(AdvTextItem* item, const char* text, int32_t revealAll) {
    if (!item) return;
    if (!text) text = "";
    // The scan goes one byte past the room: a string of 2048 bytes or more reports 2048, which
    // exceeds 2047 and so triggers the cut, without reading further.
    const size_t length = CutAtCharacter(text, strnlen(text, kAdvTextItemTextSize),
                                         kAdvTextItemTextSize - 1);
    std::memmove(item->text, text, length);  // the item's own text may be passed back
    item->text[length] = '\0';
    // Without an object the width and height keep their former values, and the string is not laid
    // out later by advTextItemCreate; the text has to be set again then.
    if (!item->object) return;
    SetText(item->object, item->text);
    float topLeft[2] = {};
    float bottomRight[2] = {};
    // The bounds are those of the new string, so this has to follow SetText. The extent is the
    // difference of the corners, whatever the top-left offset is.
    TextGetBounds(item->object, topLeft, bottomRight);
    item->width = bottomRight[0] - topLeft[0];
    item->height = bottomRight[1] - topLeft[1];
    if (revealAll != 0) TextRevealAll(item->object);
}

void advTextItemDraw(const AdvTextItem* item, float x, float y, float scaleX, float scaleY,
                     float red, float green, float blue, float alpha) {
    if (!item || !item->object) return;
    advTextObjectDraw(item->object, x, y, 0.0f, scaleX, scaleY, red, green, blue, alpha);
}

void advTextItemDrawOutlinedColor(const AdvTextItem* item, float x, float y, float red,
                                  float green, float blue, float alpha) {
    if (!item) return;
    advTextDrawOutlined(item->object, x, y, 0.0f, red, green, blue, alpha);
}

void advTextItemDrawOutlinedAt(const AdvTextItem* item, float alpha) {
    if (!item) return;
    advTextDrawOutlined(item->object, item->x, item->y, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
}

void advTextDrawOutlined(TextObject* object, float x, float y, float z, float red, float green,
                         float blue, float alpha) {
    static constexpr float kOutline[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // The four black copies go first so that the coloured text lands on top of them; drawn in the
    // other order they would cover it.
    for (const auto& step : kOutline)
        advTextObjectDraw(object, x + step[0], y + step[1], z, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                          alpha);
    advTextObjectDraw(object, x, y, z, 1.0f, 1.0f, red, green, blue, alpha);
}

void advSpriteInit(AdvSpriteQuad* sprite) {
    if (!sprite) return;
    sprite->anchorX = sprite->anchorY = 0.0f;
    for (PrimVertex& vertex : sprite->vertices) {
        vertex = PrimVertex{};
        vertex.r = vertex.g = vertex.b = vertex.a = 1.0f;
    }
}

void advSpriteSetUv(AdvSpriteQuad* sprite, int32_t u, int32_t v, int32_t width, int32_t height,
                    const GptTexture* texture) {
    // Also the guard for the divisions below, together with the size test. A caller that asks too
    // early gets no error and must call again once the texture is ready.
    if (!sprite || !advTextureIsReady(texture)) return;
    const uint32_t textureWidth = gptGetTextureWidth(texture);
    const uint32_t textureHeight = gptGetTextureHeight(texture);
    if (textureWidth == 0 || textureHeight == 0) return;
    const float x = static_cast<int16_t>(u);
    const float y = static_cast<int16_t>(v);
    // Pixels become fractions of the texture: on a texture 512 wide, u 128 and width 64 give left
    // 0.25 and right 0.375.
    const float left = x / static_cast<float>(textureWidth);
    const float right = (x + static_cast<float>(width)) / static_cast<float>(textureWidth);
    const float top = y / static_cast<float>(textureHeight);
    const float bottom = (y + static_cast<float>(height)) / static_cast<float>(textureHeight);
    // The same corner order as in advSpriteSetRect and the vertex enum. Changing it in one place
    // only would twist or flip the picture.
    const float uv[kAdvSpriteVertexCount][2] = {
        {left, bottom}, {left, top}, {right, bottom}, {right, top}};
    for (uint32_t i = 0; i < kAdvSpriteVertexCount; ++i) {
        sprite->vertices[i].u = uv[i][0];
        sprite->vertices[i].v = uv[i][1];
    }
    sprite->width = static_cast<int16_t>(width);
    sprite->height = static_cast<int16_t>(height);
}

void advSpriteSetRect(AdvSpriteQuad* sprite, float x, float y, float z) {
    if (!sprite) return;
    // With x 100, anchorX 20 and a width of 64 the quad spans 80 to 144. A size changed afterwards
    // does not move the corners until this is called again.
    const float x0 = x - sprite->anchorX;
    const float y0 = y - sprite->anchorY;
    const float x1 = x0 + sprite->width;
    const float y1 = y0 + sprite->height;
    const float corners[kAdvSpriteVertexCount][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    for (uint32_t i = 0; i < kAdvSpriteVertexCount; ++i) {
        PrimVertex& vertex = sprite->vertices[i];
        vertex.x = corners[i][0];
        vertex.y = corners[i][1];
        vertex.z = z;
        vertex.w = 1.0f;
    }
}

void advSpriteDraw(const AdvSpriteQuad* sprite, GptTexture* texture) {
    if (!sprite || !advTextureIsReady(texture)) return;
    // The count is in triangles, not vertices: two triangles of a strip use the four vertices.
    gptDrawPrimitive(kPrimTriangleStrip, sprite->vertices, 2, texture);
}

/*
 * Works out where a character group's name band lies on the parts sheet and cuts a sprite's
 * texture rectangle to it.
 */
#include "Game/screens/records/UiRecordBand.h"

#include "Game/scene/AdvTextItem.h"

UiRecordBandRect uiRecordBandRect(int32_t group, bool english) {
    const int32_t g = group < 1 ? 1 : group > 13 ? 13 : group;
    // Group 13 opens the second column: x 1000, y 0.
    if (english) return {((g - 1) / 12) * 1000, ((g - 1) % 12) * 80, 1000, 80};
    return {(13 - g) * 96, 0, 96, 384};
}

void uiRecordBandCut(AdvSpriteQuad* sprite, int32_t group, bool english, const GptTexture* parts) {
    if (sprite == nullptr) return;
    const UiRecordBandRect r = uiRecordBandRect(group, english);
    advSpriteSetUv(sprite, r.x, r.y, r.width, r.height, parts);
}

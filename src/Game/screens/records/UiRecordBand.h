// The name band of a character on the record pages' parts sheet: in the vertical
// layout thirteen 96 x 384 columns from the right, in English 1000 x 80 rows, twelve
// to a column. The group number comes from the record table's rows: it is clamped to
// 1..13, so a damaged row cannot cut outside the sheet.
#pragma once

#include <cstdint>

struct AdvSpriteQuad;
struct GptTexture;

struct UiRecordBandRect {
    int32_t x, y, width, height;
};

// The band's rectangle on the sheet for the group (clamped to 1..13).
UiRecordBandRect uiRecordBandRect(int32_t group, bool english);
// Sets the sprite's texture rectangle to the band (once the sheet is ready).
void uiRecordBandCut(AdvSpriteQuad* sprite, int32_t group, bool english, const GptTexture* parts);

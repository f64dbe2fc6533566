// The feeling choice of the record screen ("UiRecordFeeling"): one of two pictures
// over a background (a low and a high value of a gauge), of which the player picks
// one before a chapter starts. Mode 0 chooses for the first gauge, mode 1 for the
// second; the pictures are the record screen's loaded feeling sets. The task calls
// are in UiRecordPages.h; these are the pieces its tests read.
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"

struct GptTexture;
struct Task;

struct UiRecordFeelingWork {
    GptTexture* background;
    AdvSpriteQuad backgroundQuad;
    GptTexture* options[2];
    AdvSpriteQuad optionQuads[2];
    int32_t cursor;  // 0 or 1
    uint16_t chosen;
    int32_t result;  // 0 running, 1 chosen, -1 cancelled
    uint32_t step;   // 0..4
    uint32_t mode;   // 0 or 1
    uint8_t placed;  // the pictures are placed: the view draws from now on
};

UiRecordFeelingWork* uiRecordFeelingGetWork(Task* task);
// The option the pointer picks at (x, y) inside the view's rectangle (170, 155) to
// (1755, 930): 1 above its diagonal from top-left to bottom-right, else 0; -1 outside.
int32_t uiRecordFeelingOptionAt(float x, float y);

// The extras top menu: a full-screen picture of three tall columns, one for each room
// of the extras (the picture gallery, the movie room, the music room). Decide starts
// the selected room as the menu's child; the menu's picture stays until the room has
// faded to black, and comes back with a fade from black on the room that was left.
// Cancel fades to black and ends the task. The pad's stick-direction mode is set to 2
// while the menu lives and restored when it ends. Main thread only; a task
// "UiExtraTop" with its draw task "uiExtraTop-Draw".
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

constexpr uint32_t kUiExtraTopItems = 3;

// The rooms by item: 0 the gallery, 1 the movie room, 2 the music room.
enum : uint32_t {
    kUiExtraTopGallery = 0,
    kUiExtraTopMovie = 1,
    kUiExtraTopMusic = 2,
};

struct ExtraTopItem {
    uint16_t sourceX, sourceY, width, height;  // in the highlight sheet
    int32_t x, y;                              // on the screen
};

struct ExtraTopWork {
    Task* draw;
    int32_t savedStickMode;
    uint8_t stickModeSaved;
    GptTexture* background;
    GptTexture* highlight;
    ExtraTopItem items[kUiExtraTopItems];
    uint32_t cursor;
    uint8_t touchHeld;
    uint8_t tapArmed;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t flags;  // bit 0: the menu picture is drawn
    uint32_t state;
};

bool UiExtraTopCreate(Task* parent, uint32_t kind);
ExtraTopWork* UiExtraTopGetWork(Task* task);

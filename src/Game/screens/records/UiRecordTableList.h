// The record screen's scene list as its logic sees it: the items, the window over
// them and the cursor walks. The task's calls are in UiRecordPages.h; these are the
// pieces its tests drive directly.
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "Game/screens/ui/TouchItemList.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct GptTexture;

enum : uint8_t {
    kUiRecordItemBand = 1,
    kUiRecordItemScene = 2,
};

struct UiRecordTableItem {
    uint8_t type;
    uint32_t sceneId;
    uint16_t chapterId;
    AdvSpriteQuad band;
    AdvTextItem text;
    float x, y;    // half units
    uint8_t open;  // the scene's open variable was above 0 when the list was built
};

struct UiRecordTableWork {
    Task* draw;  // never filled: the root draws the list
    GptTexture* parts;
    UiRecordTableItem* items;
    uint32_t count;
    float arrowX, arrowY, arrowSpan;
    TouchScrollBar bar;
    int32_t top;  // the first visible item
    int32_t row;  // the cursor within the window
    uint8_t touch[4];
    uint32_t flags;  // kUiRecordTableShown
    uint32_t chosenScene;
    int32_t result;
    uint32_t state;
    uint32_t character;  // 1..13
};

enum : uint32_t {
    kUiRecordTableShown = 0x1,
};

// Items visible at once: 11, or 10 in English.
int32_t uiRecordTableWindow(bool english);
// The list origin (half units) that follows top.
void uiRecordTableOrigin(const UiRecordTableWork* work, float* ox, float* oy);
// One step to the next or previous scene, scrolling at the window's edges; past an end
// only with wrap. False when the cursor did not move. Both walks are bounded by the
// item count.
bool uiRecordTableStepForward(UiRecordTableWork* work, bool wrap);
bool uiRecordTableStepBackward(UiRecordTableWork* work, bool wrap);
// The window moved by the scroll bar from position `from` to `to`.
void uiRecordTableScrollTo(UiRecordTableWork* work, int32_t to, int32_t from);
UiRecordTableWork* uiRecordTableGetWork(Task* task);
TaskCallback UiRecordTableProc();

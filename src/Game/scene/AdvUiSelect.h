// The choice menu of a scene: up to nine choices of the novel process's choice list as
// a centred column of boxes, three choices to a page with a paging row, picked by pad,
// mouse or touch, optionally given up after a time limit. Choices taken in an earlier
// play-through show in another colour. The decision writes one line into the backlog,
// marks the choice as taken and hands it to the novel process.
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvSelectList;
struct GptTexture;

constexpr uint32_t kAdvUiSelectPages = 3;
constexpr uint32_t kAdvUiSelectRows = 4;

// Row kinds.
enum : uint8_t {
    kAdvSelectRowEmpty = 0,
    kAdvSelectRowChoice = 1,
    kAdvSelectRowNextPage = 2,
    kAdvSelectRowFirstPage = 3,
};

struct AdvUiSelectRow {
    AdvTextItem item;
    uint8_t kind;
    int32_t choiceIndex;  // -1 when none
    uint32_t targetScriptId;
    char targetScriptName[64];
    float x, y;  // the row's centre
    float boxWidth;
    float textHeight;
    float alpha;
};

struct AdvUiSelectPage {
    AdvUiSelectRow row[kAdvUiSelectRows];
    uint32_t rowCount;
};

struct AdvUiSelectState {
    Task* draw;
    AdvUiSelectPage page[kAdvUiSelectPages];
    float boxWidth;
    float timeLeft;  // seconds
    uint8_t timed;
    uint32_t currentPage;
    int32_t selection;  // row of the current page; -1 after a time-out
    uint8_t cursorShown;
    float active;  // 1 active, 0 inactive: multiplies every alpha
    uint8_t touchMovedOff;
    int32_t touchRow;  // the armed row, -1 none
    uint8_t touchArmed;
    const AdvSelectList* list;
};

// Opens the choice menu on the process's choice list through the interface, stops auto
// or skip as the settings ask and writes the list's text; true when a menu opened.
bool advUiSelectOpen();
// The menu task under the parent; null for a list without choices.
Task* AdvUiSelect(Task* parent, const AdvSelectList* list);
AdvUiSelectState* advUiSelectGetState(Task* menu);
void advUiSelectSetActive(Task* menu, bool active);
// The choice list's text as the last open wrote it (the host's heading, then each
// choice on its own line).
const char* advUiSelectGetListText();
// Test hook: the boxes' texture instead of the parts texture of the scene resources
// (null: that one again).
void advUiSelectSetTextureForTest(GptTexture* texture);
// The item's object outlined, in white, at (x, y).
void advTextItemDrawOutlinedWhite(const AdvTextItem* item, float x, float y, float alpha);

// The in-scene glossary pop-up: once the current page's text is complete, a small icon
// at the lower right tells the player that the page holds glossary words; down opens the
// word page (the window form of the detail view) on the first of them and the page
// buttons step through the rest. It is the interface's UI kind 7, created by the first
// glossary request of a scene and refilled for every later page with words.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GptDraw.h"

struct Task;
struct WindowRecord;

// One word of the page: its table record (null for an id the table lacks).
struct DictPopUpItem {
    AdvListNode link;
    const void* record;
};

struct DictPopUpWork {
    Task* draw;
    GptSprite icon;
    EaseCurve iconEase;
    float iconValue;
    uint8_t iconShown;
    WindowRecord* window;  // null while closed
    AdvList items;         // of DictPopUpItem
    uint32_t arrows;       // bit 0: a next word, bit 1: a previous word
    uint32_t active;       // bit 0
    DictPopUpItem* current;
    uint32_t state;  // 0..8
};

constexpr uint32_t kDictPopUpNext = 0x1, kDictPopUpPrevious = 0x2;

// The "AdvUiDictionaryPopUp" task under the parent (the work root when null), active.
Task* AdvUiDictionaryPopUp(Task* parent);
// The interface's entry for its UI kind 7.
Task* advUiDictPopUpCreate(Task* parent);
// Takes the current page's words (each record once, in the page's order) and waits for
// the page's text again; an open word page is destroyed at once.
void advUiDictPopUpRefill(Task* popUp);
// Fades the icon out and ends.
void advUiDictPopUpClose(Task* popUp);
// True while the word page is open or the task has a child task.
bool advUiDictPopUpIsBusy(Task* popUp);
void advUiDictPopUpSetActive(Task* popUp, bool active);
DictPopUpWork* advUiDictPopUpGetWork(Task* popUp);

// Tests: the message-shown, text-complete and dialog-closed queries of the novel process
// go to these functions (null restores the process's own).
using AdvUiDictPopUpQuery = bool (*)();
void advUiDictPopUpSetQueriesForTest(AdvUiDictPopUpQuery shown, AdvUiDictPopUpQuery complete,
                                     AdvUiDictPopUpQuery dialogClosed);

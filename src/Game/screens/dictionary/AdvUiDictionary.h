// The glossary screen: the words of the story by category, the met ones with their
// names (the others with a placeholder), a "new" badge on words not read yet and on
// their categories, and the word page (the detail view) of a met word. The root task
// "AdvUiDictionary" runs the glossary award check and hosts the table, which owns the
// whole screen; the opener waits for the root to end (its own child count drops).
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "Game/screens/ui/TouchItemList.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

constexpr uint32_t kDictCategories = 10;  // numbered 1..10
constexpr uint32_t kDictVisibleWords = 11;

struct DictCategoryItem {
    uint8_t number;   // 1..10
    uint32_t flags;   // bit 1: holds a new word
};

struct DictWordItem {
    uint16_t id;
    AdvTextItem text;
    uint32_t flags;  // bit 0 met, bit 1 new
};

constexpr uint32_t kDictWordMet = 0x1, kDictWordNew = 0x2;
constexpr uint32_t kDictCategoryNew = 0x2;

struct DictTableWork {
    Task* draw;
    int32_t savedStickMode;
    uint8_t stickSaved;
    GptTexture* textures[3];  // list background, list parts, pop-up background
    DictCategoryItem* categories;
    uint32_t categoryCount;
    uint32_t category;  // 0-based index of the current one
    DictWordItem* words;
    uint32_t wordCount;
    uint32_t top;  // first visible word
    uint32_t row;  // 0..10: the cursor word is top + row
    TouchScrollBar bar;
    uint8_t hovered, armed, pendingDecide;
    EaseCurve easeA;  // the pop-up background while a word page is open
    float valueA;
    EaseCurve easeB;  // the full-screen black
    float valueB;
    uint32_t flags;  // bit 0: shown
    uint32_t state;  // 0..6
    uint8_t english;
};

// The root "AdvUiDictionary" under the parent (the work root when null) with the kind;
// its table draws at the draw priority.
void AdvUiDictionary(Task* parent, uint32_t kind, int32_t drawPriority);
// The table "AdvUiDictionaryTable" under the parent.
void AdvUiDictionaryTable(Task* parent, uint32_t kind, int32_t drawPriority);

DictTableWork* advUiDictTableGetWork(Task* table);
// The x at which word i's text is drawn: in the vertical layout 42 left of its column's
// x plus the text's width, or, where the column opens right of the draw point (a column
// spacing more negative than the font's widest glyph), its glyphs centred on its
// column's x, so that they stand in their own column in either case; 350 in the English
// one.
float advUiDictTableWordX(const DictTableWork* work, uint32_t i);
// Loads category c (1..10): its words in table order, top and row 0.
void advUiDictTableSelect(DictTableWork* work, uint32_t c);
// One word step (+1 next, -1 previous); wrap allows the turn at either end. In skipping
// mode only met words are landed on and the walk crosses into the next category with a
// met word. True when the cursor moved.
bool advUiDictTableMoveWord(DictTableWork* work, int32_t d, bool wrap, bool skipping);
// One category step; in skipping mode categories without a met word are passed over and
// the cursor lands on the first met word. True when the category changed.
bool advUiDictTableMoveCategory(DictTableWork* work, int32_t d, bool wrap, bool skipping);

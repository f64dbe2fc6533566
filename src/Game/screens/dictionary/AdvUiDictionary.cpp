/*
 * Runs the glossary screen as two nested tasks: a root that asks for the glossary achievement and
 * lasts while it has a child, and the table it opens, which lists one category's words beside the
 * category icons. Update steps the table through its states, Input turns pad and mouse into cursor
 * moves, and the draw proc shows the result. The cursor is top plus row, an index into words; a
 * change of category goes through advUiDictTableSelect, which rebuilds words and resets both. A
 * word page is a child task of the table, and while it is open DetailStep moves the cursor.
 */
#include "Game/screens/dictionary/AdvUiDictionary.h"

#include <algorithm>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/dictionary/AdvUiDictionaryDetail.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// In the order of the kTex indexes below: the path at index i is loaded into textures[i], so the
// two lists must change together.
constexpr const char* kTexturePaths[3] = {"/DICTIONARY/DICTIONARY_LIST_BG.tid",
                                          "/DICTIONARY/DICTIONARY_LIST_PARTS.tid",
                                          "/DICTIONARY/DICTIONARY_POPUP_BG.tid"};
enum : uint32_t { kTexBg = 0, kTexParts = 1, kTexPopUp = 2 };
constexpr int32_t kArchive = 2;
// The same id as kAwardAllWords in GameGlobal.h, granted only when the glossary is complete, so
// asking on every opening is harmless.
constexpr int32_t kAwardGlossary = 35;
constexpr int32_t kNotMetText = 59;  // strSystem: the placeholder of a word not met
constexpr float kFadeTime = 0.25f, kPopUpTime = 0.15f;
// Direction bits as the pad reports them; the key tables in DirectionKeys give each one its
// meaning for the layout in use.
constexpr uint32_t kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8;
constexpr uint32_t kPadDirections = kPadUp | kPadDown | kPadLeft | kPadRight;
constexpr uint32_t kLastRow = kDictVisibleWords - 1;

// The table runs Items, Queue, Layout, Input. Opening a word goes to Detail and comes back through
// Layout; cancelling goes to Leave and LeaveWait, after which Update returns false. OpenTable sets
// no state, so the first one has to be 0.
enum : uint32_t {
    kStateItems = 0,
    kStateQueue = 1,
    kStateLayout = 2,
    kStateInput = 3,
    kStateDetail = 4,
    kStateLeave = 5,
    kStateLeaveWait = 6,
};

// The root's own work: state is 0 until the table has been created, and draw is kept because the
// table takes over that task's priority.
struct RootWork {
    Task* draw;
    uint32_t state;
};

DictTableWork* TableWork(Task* task) {
    return advTaskWork<DictTableWork>(task);
}

// ---- Words ----

bool Met(const DictWordItem& item) {
    return (item.flags & kDictWordMet) != 0;
}

// Text settings by language code: 1 is English, 4 Chinese, and all others take the Japanese
// settings. The strongly negative spacing for Chinese can turn the column step negative, the case
// ColumnOpensRight looks for.
void WordParam(AdvTextParam* param) {
    advTextParamInit(param);
    param->color = 7;
    switch (SlGetLanguage()) {
        case 1:
            param->fontType = 1, param->align = 0, param->spacing = 0, param->lineSpacing = 0;
            param->fontSize = 48;
            break;
        case 4:
            param->fontType = 7, param->align = 3, param->spacing = -40, param->lineSpacing = 0;
            param->fontSize = 39;
            break;
        default:
            param->fontType = 10, param->align = 3, param->spacing = 0, param->lineSpacing = -7;
            param->fontSize = 48;
            break;
    }
}

// The word's text, met and new flags from the table and the seen list.
void FillWord(DictWordItem* item) {
    // The id is looked up afresh and the flags start from zero, so the same call serves a new item
    // and a refresh after a word page has closed. New is set only together with met: an unmet word
    // shows the placeholder and no mark.
    const void* record = dbDictionaryFindById(item->id);
    item->flags = 0;
    const char* text = nullptr;
    if (record && dbDictRecordSeen(record)) {
        item->flags |= kDictWordMet;
        if (dbDictWordIsNew(record)) item->flags |= kDictWordNew;
        text = dbGetString8(record);
    } else {
        text = strSystemGet(kNotMetText);
    }
    // Either source may give null, so the text object is handed an empty string instead.
    advTextItemSetText(&item->text, text ? text : "", 1);
}

// Text objects go first, because their pointers live in the array freed after them. wordCount
// bounds the loop, so only finished items are touched, and clearing both fields lets the function
// run again on an empty list.
void FreeWords(DictTableWork* work) {
    if (work->words) {
        for (uint32_t i = 0; i < work->wordCount; ++i)
            if (work->words[i].text.object) TextDestroy(work->words[i].text.object);
        MemoryAreas::FreeInterface(work->words);
    }
    work->words = nullptr;
    work->wordCount = 0;
}

// Walks the whole dictionary, not just the open category, because every icon shows its own mark.
// Counts are indexed by category number, not by icon position: two met, new words in category 3
// make counts[3] 2 and set the mark on the item numbered 3.
void RecountCategories(DictTableWork* work) {
    uint32_t counts[32] = {};
    const uint32_t n = dbDictionaryCount();
    for (uint32_t i = 0; i < n; ++i) {
        const void* record = dbDictionaryGet(i);
        const uint8_t c = dbDictionaryGetCategory(record);
        // The bound on c protects the 32-entry array from a record with a larger category number.
        if (dbDictRecordSeen(record) && dbDictWordIsNew(record) && c < 32) ++counts[c];
    }
    for (uint32_t k = 0; k < work->categoryCount; ++k) {
        DictCategoryItem& item = work->categories[k];
        item.flags = counts[item.number] > 0 ? item.flags | kDictCategoryNew
                                             : item.flags & ~kDictCategoryNew;
    }
}

// The bar counts scroll steps, not words: a list five words longer than the window gives count 5
// and positions 0 to 5, and a list that fits gives 0, which hides the bar. Call it after any
// change of top or wordCount, since Input takes the bar's position as the old top.
void PlaceBar(DictTableWork* work) {
    work->bar.count = static_cast<int32_t>(work->wordCount > kDictVisibleWords
                                               ? work->wordCount - kDictVisibleWords
                                               : 0);
    work->bar.position = std::min(static_cast<int32_t>(work->top), work->bar.count);
    if (work->english) scrollBarPlaceV(&work->bar);
    else scrollBarPlaceH(&work->bar);
}

void SetupBar(DictTableWork* work) {
    if (work->english) scrollBarSetupV(&work->bar, 1344.0f, 236.0f, 728.0f, uiCommonTexture(), true);
    else scrollBarSetupH(&work->bar, 220.0f, 916.0f, 1160.0f, uiCommonTexture(), true);
    PlaceBar(work);
}

// Lands the cursor on word k, scrolling only as far as needed.
void CursorTo(DictTableWork* work, uint32_t k) {
    // Above the window, k becomes the first visible word; below it, k becomes the last. Inside the
    // window top stays and only row changes. k must be an index of the current list, as nothing
    // here checks it.
    if (k < work->top) work->top = k;
    else if (k > work->top + kLastRow) work->top = k - kLastRow;
    work->row = k - work->top;
}

// On an empty list this is 0, which equals wordCount, so callers compare it with wordCount before
// they index words.
uint32_t Cursor(const DictTableWork* work) {
    return work->top + work->row;
}

// Whether category c (1..10) holds a met word; its first met index in `first`.
bool FirstMetOf(uint32_t c, uint32_t* first) {
    const uint32_t n = dbDictionaryCount();
    // k counts only records of category c, in the table order advUiDictTableSelect also uses, so
    // it is an index into the list that call would build. With two unmet words ahead of the first
    // met one, the result is 2. When nothing is met, first is left untouched.
    for (uint32_t i = 0, k = 0; i < n; ++i) {
        const void* record = dbDictionaryGet(i);
        if (dbDictionaryGetCategory(record) != c) continue;
        if (dbDictRecordSeen(record)) {
            *first = k;
            return true;
        }
        ++k;
    }
    return false;
}

// ---- Layout and drawing ----

float VerticalX(const DictTableWork* work, uint32_t i) {
    // Columns run from right to left, 92 apart: the first visible word stands at 1260 and the
    // third at 1260 - 184 = 1076.
    return 1260.0f + 92.0f * (static_cast<float>(work->top) - static_cast<float>(i));
}

// A vertical text's first column opens left of the point it is drawn at by its column
// step, the spacing plus the font's widest glyph (the spacing alone under that pitch);
// a step below 0 opens it right of that point.
bool ColumnOpensRight(const TextObject* object) {
    // Without glyphs or a font there is no column step to judge, and the caller falls back to its
    // usual placement.
    if (!object || !object->buffer || object->glyphCount <= 0) return false;
    const TextFontEntry* font = static_cast<const TextGlyphRecord*>(object->buffer)[0].font;
    if (!font || !font->slot) return false;
    // A text left on the default pitch mode is laid out with the engine's parameters, so the
    // spacing must be read from those and not from the object.
    const AdvTextParam& p = object->parameters.pitchMode == kTextPitchDefaults ? kTextEngineDefaults
                                                                               : object->parameters;
    const int64_t widest = p.pitchMode == kTextPitchSpacingOnly ? 0 : font->slot->GetMaxWidth();
    // For example, a spacing of -40 with a widest glyph of 39 gives -1, so the column opens to the
    // right; with a widest glyph of 48 it gives 8 and it does not.
    return p.spacing + widest < 0;
}

// The middle, in x, of the glyphs a laid-out text draws, relative to the point it is
// drawn at (0 for an empty text).
float InkMiddleX(const TextObject* object) {
    if (!object || !object->buffer || object->glyphCount <= 0) return 0.0f;
    const auto* records = static_cast<const TextGlyphRecord*>(object->buffer);
    // The extent starts from the first glyph and not from 0, otherwise a text lying wholly to one
    // side of its draw point would be stretched back to that point.
    float left = records[0].centreX + records[0].left * records[0].scaleX;
    float right = records[0].centreX + records[0].right * records[0].scaleX;
    for (int32_t k = 1; k < object->glyphCount; ++k) {
        const TextGlyphRecord& r = records[k];
        left = std::min(left, r.centreX + r.left * r.scaleX);
        right = std::max(right, r.centreX + r.right * r.scaleX);
    }
    float topLeft[2] = {}, bottomRight[2] = {};
    TextGetBounds(object, topLeft, bottomRight);
    // The difference between the reported left bound and the scaled layout minimum is the shift
    // applied when drawing. With glyphs from -30 to 10, a fit of 1 and a shift of 5, the middle is
    // -10 + 5 = -5.
    const float origin = topLeft[0] - object->minX * object->fitX;
    return (left + right) / 2.0f * object->fitX + origin;
}

// Both the drawing and the pointer test in Input use these centres, so icons and their hit areas
// move together. Icon 3 is centred at x 864, y 136 in English and at x 1516, y 408 otherwise.
void CategoryCentre(const DictTableWork* work, uint32_t k, float* x, float* y) {
    if (work->english) *x = 624.0f + 80.0f * static_cast<float>(k), *y = 136.0f;
    else *x = 1516.0f, *y = 168.0f + 80.0f * static_cast<float>(k);
}

// Draws the part of the texture at sx, sy with size w by h; the pivot, in pixels of that part, is
// the point that lands on x, y. This is what lets DrawCursor stretch a bar away from a fixed end
// cap.
void DrawPart(GptTexture* parts, float sx, float sy, float w, float h, float pivotX, float pivotY,
              float scaleX, float scaleY, float x, float y) {
    GptSprite sprite;
    gptSpriteInit(&sprite, w, h);
    gptSpriteSetTexture(&sprite, parts, static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                        static_cast<int32_t>(w), static_cast<int32_t>(h));
    sprite.pivotX = pivotX, sprite.pivotY = pivotY;
    sprite.scaleX = scaleX, sprite.scaleY = scaleY;
    gptDrawSprite(&sprite, x, y, 0.0f);
}

void DrawCursor(const DictTableWork* work, GptTexture* parts) {
    const uint32_t i = Cursor(work);
    // An empty list has no word to highlight, and words may be null then.
    if (i >= work->wordCount) return;
    const AdvTextItem& text = work->words[i].text;
    if (work->english) {
        // The same row as in DrawWords, 228 + 64 per slot: slot 2 gives 356.
        const float y = 2.0f * (114.0f + 32.0f * static_cast<float>(i - work->top));
        DrawPart(parts, 1314, 834, 128, 160, 64, 40, 1, 1, 352, y - 4);
        // Text widths are half of screen units, so 288 matches the full 576 pixels of the bar. A
        // width of 144 gives a scale of 0.5; anything under 64 is held at 64 / 288, so a short
        // word still gets a visible bar.
        const float scale = text.width < 288.0f ? std::max(text.width, 64.0f) / 288.0f : 1.0f;
        DrawPart(parts, 1442, 834, 576, 160, 0, 80, scale, 1, 416, y + 36);
        uiDrawCursor(236.0f, y - 8.0f, 1.0f);
    } else {
        // The cap's pivot is its bottom edge and the bar's is its top, so both meet at y 372 and
        // only the bar below shrinks with the text, for example to half for a height of 176.
        const float x = VerticalX(work, i);
        DrawPart(parts, 64, 0, 160, 128, 80, 128, 1, 1, x, 372);
        DrawPart(parts, 64, 128, 160, 576, 80, 0, 1, std::min(1.0f, text.height / 352.0f), x, 372);
        uiDrawCursor(x - 48.0f, 208.0f, 1.0f);
    }
}

// Covers only the window from top, cut off at the end of the list. The new mark stands left of the
// word in English and above the column otherwise, and words away from the cursor are dimmed to
// 0.75. A word without a text object still shows its mark.
void DrawWords(const DictTableWork* work, GptTexture* parts) {
    const uint32_t cursor = Cursor(work);
    for (uint32_t i = work->top; i < work->wordCount && i < work->top + kDictVisibleWords; ++i) {
        const DictWordItem& item = work->words[i];
        const float slot = static_cast<float>(i - work->top);
        float x, y, bx, by;
        if (work->english) {
            x = 350.0f, y = 228.0f + 64.0f * slot;
            bx = 168.0f, by = y;
        } else {
            x = advUiDictTableWordX(work, i);
            y = 320.0f;
            bx = VerticalX(work, i) - 32.0f, by = 148.0f;
        }
        if (item.flags & kDictWordNew) uiDrawSprite(bx, by, 0.0f, 224, 320, 64, 64, 1.0f, parts);
        const float grey = i == cursor ? 1.0f : 0.75f;
        if (item.text.object) advTextDrawOutlined(item.text.object, x, y, 0.0f, grey, grey, grey, 1.0f);
    }
}

uint32_t TableDrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    // The draw task carries its table task as user data; the work is looked up on each step, and
    // nothing is drawn without it.
    DictTableWork* work = TableWork(reinterpret_cast<Task*>(GetTaskUserData(draw)));
    if (!work) return 0;
    gptBeginScreenDraw();
    GptTexture* parts = work->textures[kTexParts];
    // Bit 0 is set once the textures have stopped loading and is cleared when the screen has faded
    // out, so a half-loaded or closing table does not show.
    if (work->flags & 1) {
        uiDrawTexture(0.0f, 0.0f, 0.0f, 1.0f, work->textures[kTexBg]);
        if (work->english) {
            uiDrawButtonIcon(1, 1536.0f, 880.0f, 0.0f, 1.0f);
            uiDrawButtonIcon(2, 1536.0f, 976.0f, 0.0f, 1.0f);
            uiDrawSprite(1538.0f, 680.0f, 0.0f, 0, 1860, 320, 200, 1.0f, parts);
        } else {
            uiDrawButtonIcon(1, 1768.0f, 872.0f, 0.0f, 1.0f);
            uiDrawButtonIcon(2, 1672.0f, 872.0f, 0.0f, 1.0f);
            uiDrawSprite(1672.0f, 552.0f, 0.0f, 224, 0, 192, 320, 1.0f, parts);
        }
        if (work->bar.count > 0) scrollBarDraw(&work->bar, 1.0f, uiCommonTexture());
        if (gptIsTextureReady(parts)) {
            float cx, cy;
            CategoryCentre(work, work->category, &cx, &cy);
            // The highlight of the current category goes down first, so the icons drawn in the
            // loop lie over it.
            uiDrawSprite(cx - 32.0f, cy - 32.0f, 0.0f, 0, 640, 64, 64, 1.0f, parts);
            for (uint32_t k = 0; k < work->categoryCount; ++k) {
                CategoryCentre(work, k, &cx, &cy);
                if (work->categories[k].flags & kDictCategoryNew) {
                    if (work->english) uiDrawSprite(cx - 32.0f, 40.0f, 0.0f, 224, 320, 64, 64, 1.0f, parts);
                    else uiDrawSprite(1548.0f, cy - 32.0f, 0.0f, 224, 320, 64, 64, 1.0f, parts);
                }
                uiDrawSprite(cx - 32.0f, cy - 32.0f, 0.0f, 0, 64.0f * static_cast<float>(k), 64, 64,
                             1.0f, parts);
            }
            DrawCursor(work, parts);
            DrawWords(work, parts);
        }
        // Drawn after the words so that the word page's background covers the list as it fades in.
        if (work->valueA > 0.0f) uiDrawTexture(0.0f, 0.0f, 0.0f, work->valueA, work->textures[kTexPopUp]);
    }
    // Outside the flag test on purpose: the black must cover the screen while the list itself is
    // not drawn yet.
    if (work->valueB > 0.0f) uiDrawFade(0.0f, 0.0f, 0.0f, work->valueB);
    return 0;
}

// ---- Input ----

bool MouseIn(const TouchEmulation* mouse, float left, float top, float right, float bottom) {
    // All four edges count as inside, so rectangles that touch share their border. At x 1768 in
    // the vertical layout both OnBack and OnDecide match; Input tests back first and returns, so
    // back wins.
    return mouse->x >= left && mouse->x <= right && mouse->y >= top && mouse->y <= bottom;
}

bool OnBack(const DictTableWork* work, const TouchEmulation* mouse) {
    return work->english ? MouseIn(mouse, 1536, 976, 1792, 1072) : MouseIn(mouse, 1672, 872, 1768, 1064);
}

bool OnDecide(const DictTableWork* work, const TouchEmulation* mouse) {
    return work->english ? MouseIn(mouse, 1536, 880, 1792, 976) : MouseIn(mouse, 1768, 872, 1864, 1064);
}

// The visible slot under the pointer, or -1.
int32_t WordAt(const DictTableWork* work, const TouchEmulation* mouse) {
    // The result is a slot in the window, to be stored in row, not an index into words. Where hit
    // areas overlap, the lowest slot wins.
    for (uint32_t k = 0; k < kDictVisibleWords && work->top + k < work->wordCount; ++k) {
        const uint32_t i = work->top + k;
        const AdvTextItem& t = work->words[i].text;
        bool hit;
        if (work->english) {
            // The row the word is drawn on (from y 228, 64 apart), where its highlight
            // stands: rows placed higher than that and as tall as twice the text lay
            // over the row below, so the upper half of a word lit the word above it.
            const float b = 228.0f + 64.0f * static_cast<float>(k);
            hit = MouseIn(mouse, 392.0f - 2.0f * t.width, b, 1392.0f, b + 63.0f);
        } else {
            const float x = VerticalX(work, i);
            // Text sizes are half of screen units: the area spans one width to each side of the
            // column and twice the height downward.
            hit = MouseIn(mouse, x - t.width, 320.0f, x + t.width, 320.0f + 2.0f * t.height);
        }
        if (hit) return static_cast<int32_t>(k);
    }
    return -1;
}

// The direction keys: a move plays the cursor sound and takes the bar along.
void DirectionKeys(DictTableWork* work, const MkPadState* pad, bool skipping) {
    if (!pad || !pad->IsRepeated(kPadDirections)) return;
    struct Key {
        uint32_t bit;
        bool category;
        int32_t d;
    };
    // In the vertical layout left means the next word, since columns run right to left, and up and
    // down change the category; English swaps the axes. Both arrays need the same length, because
    // the loop picks between them with one conditional expression.
    const Key vertical[4] = {{kPadUp, true, -1}, {kPadDown, true, +1}, {kPadLeft, false, +1},
                             {kPadRight, false, -1}};
    const Key english[4] = {{kPadLeft, true, -1}, {kPadRight, true, +1}, {kPadUp, false, -1},
                            {kPadDown, false, +1}};
    for (const Key& key : work->english ? english : vertical) {
        if (!pad->IsRepeated(key.bit)) continue;
        // Wrapping is allowed only on the step the key goes down, so a held key repeats to the end
        // of the list and stops there.
        const bool wrap = pad->IsTriggered(key.bit) != 0;
        const bool moved = key.category ? advUiDictTableMoveCategory(work, key.d, wrap, skipping)
                                        : advUiDictTableMoveWord(work, key.d, wrap, skipping);
        if (moved) {
            wndPlaySe(3);
            PlaceBar(work);
        }
        // One key acts per step, even when it moved nothing. The category keys come first in both
        // tables, so a diagonal changes the category and not the word.
        return;
    }
}

void OpenDetail(Task* table, DictTableWork* work) {
    const uint32_t i = Cursor(work);
    // An unmet word, or an empty list, does not open and makes no sound.
    if (i >= work->wordCount || !Met(work->words[i])) return;
    const uint16_t id = work->words[i].id;
    Task* detail = AdvUiDictionaryDetail(table, 0, GetTaskPriority(work->draw), id);
    advUiDictDetailCachePictures(detail, dbDictionaryFindById(id));
    // This clears the mark in the database only; the item on the list keeps its flag until
    // FillWord runs again.
    dbDictWordClearNew(id);
    uiCurveMoveTo(&work->easeA, 1.0f, kPopUpTime);
    work->state = kStateDetail;
    wndPlaySe(0);
}

void Input(Task* table, DictTableWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    TouchEmulation* mouse = GetTouchEmulation();
    // Leaving is tested before everything else, so a cancel in the same step as another press
    // always wins.
    if ((pad && pad->IsTriggered(MkPadCancelMask)) ||
        (mouse->MouseTriggered(kMouseLeft) && OnBack(work, mouse))) {
        uiCurveMoveTo(&work->easeB, 1.0f, kFadeTime);
        work->state = kStateLeave;
        wndPlaySe(2);
        return;
    }
    const int32_t before = work->bar.position;
    if (work->bar.count > 0 && scrollBarUpdate(&work->bar) && work->bar.position != before) {
        const int32_t q = work->bar.position;
        work->top = static_cast<uint32_t>(q);
        // Scrolling by the bar keeps the cursor on its word while that word stays visible. If the
        // position goes from 3 to 5 with row 4, row becomes 2 and the index stays 7; with row 1
        // the result would be -1, so it is held at 0 and the cursor moves to index 5.
        work->row = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(work->row) - q + before, 0,
                                                     static_cast<int32_t>(kLastRow)));
        if (Cursor(work) >= work->wordCount && work->wordCount > 0)
            work->row = work->wordCount - 1 - work->top;
    }
    if (mouse->MouseTriggered(kMouseLeft) && OnDecide(work, mouse)) work->pendingDecide = 1;
    bool pointed = false;
    if (mouse->MouseMoved()) {
        for (uint32_t k = 0; k < work->categoryCount; ++k) {
            float cx, cy;
            CategoryCentre(work, k, &cx, &cy);
            if (!MouseIn(mouse, cx - 32.0f, cy - 32.0f, cx + 32.0f, cy + 32.0f)) continue;
            pointed = true;
            // Select destroys and rebuilds every text and puts the cursor back at the start, so it
            // runs only when the pointer reaches a different icon.
            if (k != work->category) {
                work->category = k;
                advUiDictTableSelect(work, work->categories[k].number);
                wndPlaySe(3);
            }
            break;
        }
    }
    bool reported = false;
    if (mouse->MouseMoved()) {
        // A pointer over a category icon is not also tested against the words, whose list may just
        // have been replaced.
        const int32_t slot = pointed ? -1 : WordAt(work, mouse);
        if (slot >= 0) {
            // armed compares with the old row, so it has to be set before row takes the new slot.
            work->armed = static_cast<uint32_t>(slot) == work->row ? 1 : 0;
            if (static_cast<uint32_t>(slot) != work->row) wndPlaySe(3);
            work->row = static_cast<uint32_t>(slot);
            work->hovered = 1;
        }
    } else {
        // With the pointer at rest, a click on a word selects it and, through reported, opens it
        // in the same step. A click in a step where the pointer moved only selects.
        const bool inList = MouseIn(mouse, 275, 190, 1340, work->english ? 960 : 860);
        if (mouse->MouseTriggered(kMouseLeft) && inList) {
            const int32_t slot = WordAt(work, mouse);
            if (slot >= 0 && static_cast<uint32_t>(slot) != work->row) {
                work->row = static_cast<uint32_t>(slot);
                wndPlaySe(3);
            }
            reported = slot >= 0;
        }
        work->hovered = work->armed = 0;
    }
    // While the pointer is choosing a word, the direction keys are ignored, so the two cannot pull
    // the cursor apart. hovered drops in the first step without pointer movement.
    if (!work->hovered) DirectionKeys(work, pad, false);
    const bool decide = (pad && pad->IsTriggered(MkPadDecideMask)) || work->pendingDecide || reported;
    // Cleared whether or not a page opens, so a click on an unmet word does not open the next met
    // one later.
    work->pendingDecide = 0;
    if (decide) OpenDetail(table, work);
}

// While a word page is open: stepping among met words retargets it.
void DetailStep(Task* table, DictTableWork* work) {
    Task* detail = table->firstChild;
    if (!detail) {
        uiCurveMoveTo(&work->easeA, 0.0f, kPopUpTime);
        // The page may have cleared new marks, so the visible items and the category marks are
        // refreshed before the list takes input again. Going through Layout makes the table wait
        // for the page's background to fade out.
        for (uint32_t i = 0; i < work->wordCount; ++i)
            FillWord(&work->words[i]);
        RecountCategories(work);
        work->state = kStateLayout;
        return;
    }
    // The cursor must not move while the page is busy, or the list and the page would show
    // different words.
    if (advUiDictDetailIsBusy(detail)) return;
    // Packs category and cursor into one number to notice a move in either: category 2 with cursor
    // 5 gives 8197. It is unambiguous while a category holds fewer than 4096 words.
    const uint32_t before = work->category * 4096 + Cursor(work);
    // Skipping is on, so the cursor lands only on met words, the only ones a page can be opened
    // for.
    DirectionKeys(work, MkPadGetState(0), true);
    if (work->category * 4096 + Cursor(work) == before || Cursor(work) >= work->wordCount) return;
    const uint16_t id = work->words[Cursor(work)].id;
    advUiDictDetailSetWord(detail, id);
    advUiDictDetailCachePictures(detail, dbDictionaryFindById(id));
    dbDictWordClearNew(id);
}

bool TexturesLoading(const DictTableWork* work) {
    for (GptTexture* texture : work->textures)
        if (uiExtraTextureLoading(texture)) return true;
    return false;
}

bool Update(Task* table, DictTableWork* work) {
    // The curves advance before the state is handled, so both values are current for drawing
    // whichever state follows.
    work->valueA = uiExtraStepCurve(&work->easeA);
    work->valueB = uiExtraStepCurve(&work->easeB);
    switch (work->state) {
        case kStateItems:
            work->categories = static_cast<DictCategoryItem*>(MemoryAreas::AllocInterfaceLow(
                sizeof(DictCategoryItem) * kDictCategories, "ADV_UI_DICTIONARY_TABLE_CATEGORY_LIST"));
            // The count is set only once the array exists, because the loops over categories test
            // nothing but the count.
            if (work->categories) {
                for (uint32_t k = 0; k < kDictCategories; ++k)
                    work->categories[k] = {static_cast<uint8_t>(k + 1), 0};
                work->categoryCount = kDictCategories;
            }
            work->category = 0;
            // Select takes the category number, which starts at 1, while work->category is the
            // array index, which starts at 0.
            advUiDictTableSelect(work, 1);
            work->state = kStateQueue;
            return true;
        case kStateQueue:
            // OpenTable already set this curve to 1, so the screen simply stays black while the
            // textures load.
            uiCurveMoveTo(&work->easeB, 1.0f, kFadeTime);
            for (uint32_t i = 0; i < 3; ++i)
                uiExtraLoadInto(&work->textures[i], kArchive, kTexturePaths[i]);
            work->state = kStateLayout;
            return true;
        case kStateLayout:
            // Reached twice: after the loads on opening, and after a word page closes, when it
            // waits for easeA to bring the page's background back to 0. The bar is set up again
            // from the current top, so the scroll position survives.
            if (TexturesLoading(work) || !uiExtraCurveDone(&work->easeA) ||
                !uiExtraCurveDone(&work->easeB))
                return true;
            SetupBar(work);
            work->flags |= 1;
            uiCurveMoveTo(&work->easeB, 0.0f, kFadeTime);
            work->state = kStateInput;
            // Input runs in the same step, so a press made as the list becomes ready is not lost.
            Input(table, work);
            return true;
        case kStateInput:
            Input(table, work);
            return true;
        case kStateDetail:
            DetailStep(table, work);
            return true;
        case kStateLeave:
            if (!uiExtraCurveDone(&work->easeA) || !uiExtraCurveDone(&work->easeB)) return true;
            // The list is switched off only when the black is full; the black then fades away
            // without the list under it.
            work->flags &= ~1u;
            uiCurveMoveTo(&work->easeB, 0.0f, kFadeTime);
            work->state = kStateLeaveWait;
            return true;
        case kStateLeaveWait:
            if (!uiExtraCurveDone(&work->easeA) || !uiExtraCurveDone(&work->easeB)) return true;
            uiCurveSet(&work->easeB, 0.0f);
            work->valueB = 0.0f;
            return false;
        default:
            return false;
    }
}

void ReleaseTable(DictTableWork* work) {
    // The stick mode belongs to the pad, not to this screen, so it is put back, but only if
    // OpenTable really read one.
    MkPadState* pad = MkPadGetState(0);
    if (pad && work->stickSaved) pad->SetStickDirectionMode(work->savedStickMode);
    FreeWords(work);
    touchItemListFree(&work->bar.items);
    if (work->categories) MemoryAreas::FreeInterface(work->categories);
    for (GptTexture*& texture : work->textures)
        uiExtraReleaseTexture(&texture);
}

// Carries the draw priority from the creating call to the task procs, whose signature has no room
// for it. Root and table share it, so each creating function sets it just before CreateTask.
int32_t gDrawPriority = 0;

bool OpenTable(Task*, DictTableWork* work) {
    scrollBarInit(&work->bar);
    work->easeA.type = work->easeB.type = kEaseLinear;
    // Read once, so the layout stays the same for the life of the table.
    work->english = SlGetLanguage() == 1 ? 1 : 0;
    if (MkPadState* pad = MkPadGetState(0)) {
        work->savedStickMode = pad->GetStickDirectionMode();
        work->stickSaved = 1;
        pad->SetStickDirectionMode(2);
    }
    // The curve and the drawn value are both set, so the very first draw is black even if it comes
    // before Update has stepped the curve.
    uiCurveSet(&work->easeB, 1.0f);  // the screen starts black
    work->valueB = 1.0f;
    return true;
}

constexpr UiScreenTask<DictTableWork> kTableScreen = {
    .name = "AdvUiDictionaryTable",
    .open = OpenTable,
    .update = Update,
    .release = ReleaseTable,
    .drawName = "AdvUiDictionaryTable-Draw",
    .drawProc = TableDrawProc,
};

uint32_t TableProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kTableScreen, gDrawPriority);
}

// The root shows nothing itself; its draw task serves to hold the priority that RootUpdate passes
// on to the table.
uint32_t RootDrawProc(TaskManager*, uint32_t, Task*) {
    return 0;
}

// The root opens the table on its first step and lasts while it has children.
bool RootUpdate(Task* task, RootWork* work) {
    if (work->state == 0) {
        awardAchievementIf(kAwardGlossary);
        AdvUiDictionaryTable(task, 0, GetTaskPriority(work->draw));
        work->state = 1;
        return true;
    }
    // Once the table has ended there is no child left, and the false result ends the root as well.
    return task->firstChild != nullptr;
}

constexpr UiScreenTask<RootWork> kRootScreen = {
    .name = "AdvUiDictionary",
    .open = nullptr,
    .update = RootUpdate,
    .release = nullptr,
    .drawName = "AdvUiDictionary-Draw",
    .drawProc = RootDrawProc,
};

uint32_t RootProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kRootScreen, gDrawPriority);
}

}  // namespace

// A null parent means the work root. The priority has to be stored before CreateTask, since
// RootProc reads it from the shared variable.
void AdvUiDictionary(Task* parent, uint32_t kind, int32_t drawPriority) {
    if (!parent) parent = gTaskSystem.workRoot;
    gDrawPriority = drawPriority;
    CreateTask(parent, 0, "AdvUiDictionary", kind, 0, RootProc, 0);
}

void AdvUiDictionaryTable(Task* parent, uint32_t kind, int32_t drawPriority) {
    if (!parent) parent = gTaskSystem.workRoot;
    gDrawPriority = drawPriority;
    CreateTask(parent, 0, "AdvUiDictionaryTable", kind, 0, TableProc, 0);
}

float advUiDictTableWordX(const DictTableWork* work, uint32_t i) {
    // Bad input gives 0 rather than an index past the list.
    if (!work || i >= work->wordCount) return 0.0f;
    const AdvTextItem& text = work->words[i].text;
    if (work->english) return 350.0f;
    // A column that lies left of its draw point stands in its own column when drawn 42
    // left of that column's middle plus the text's width; one that opens right of its
    // draw point would stand a column further right, and is centred on its column by
    // where its glyphs are instead.
    if (ColumnOpensRight(text.object)) return VerticalX(work, i) - InkMiddleX(text.object);
    // The second visible word has its column at 1168, so a text 30 wide is drawn at 1156.
    return VerticalX(work, i) - 42.0f + text.width;
}

DictTableWork* advUiDictTableGetWork(Task* table) {
    return TableWork(table);
}

// Rebuilds the list for category number c; a number outside the range gives an empty list. It does
// not touch work->category, so callers set that themselves before the call. Any pointer into the
// old words is dead afterwards.
void advUiDictTableSelect(DictTableWork* work, uint32_t c) {
    FreeWords(work);
    const uint32_t count = c >= 1 && c <= kDictCategories ? dbDictionaryCountInCategory(static_cast<uint8_t>(c)) : 0;
    if (count > 0) {
        work->words = static_cast<DictWordItem*>(
            MemoryAreas::AllocInterfaceLow(sizeof(DictWordItem) * count, "ADV_UI_DICTIONARY_TABLE_NAME"));
        if (work->words) {
            // Items start zeroed so that every field is defined before the text calls run.
            std::memset(work->words, 0, sizeof(DictWordItem) * count);
            AdvTextParam param;
            WordParam(&param);
            const uint32_t n = dbDictionaryCount();
            for (uint32_t i = 0, k = 0; i < n && k < count; ++i) {
                const void* record = dbDictionaryGet(i);
                if (dbDictionaryGetCategory(record) != c) continue;
                DictWordItem& item = work->words[k++];
                advTextItemInit(&item.text);
                item.id = dbGetId16(record);
                advTextItemCreate(&item.text, &param, "ADV_UI_DICTIONARY_TABLE-Name");
                FillWord(&item);
                // Raised one item at a time, after the item is complete, so the list never claims
                // an entry that was not built.
                work->wordCount = k;
            }
        }
    }
    RecountCategories(work);
    work->top = work->row = 0;
    PlaceBar(work);
}

// Only the sign of d counts: above 0 is forward, anything else back. The result tells whether the
// move was made, which decides the sound and the bar update in DirectionKeys. Plain moves stay
// within the category, while skipping moves may change it.
bool advUiDictTableMoveWord(DictTableWork* work, int32_t d, bool wrap, bool skipping) {
    const uint32_t count = work->wordCount;
    if (!skipping) {
        if (count == 0) return false;
        const uint32_t last = std::min(count - 1, kLastRow);
        if (d > 0) {
            // The cursor first walks down the window and then scrolls it. With three words in a
            // larger window last is 2; at row 2 the scroll limit is 3 - 1 - 2 = 0, so top stays 0
            // and a fresh press goes back to the first word.
            if (work->row < last) ++work->row;
            else if (work->top < count - 1 - work->row) ++work->top;
            else if (wrap) work->top = work->row = 0;
            else return false;
        } else {
            if (work->row > 0) --work->row;
            else if (work->top >= 1) --work->top;
            else if (wrap) work->row = last, work->top = count - 1 - last;
            else return false;
        }
        return true;
    }
    // Skipping: the next met word after the cursor in this category, else the first met
    // word of the next category that has one. The walk visits each category at most once.
    const uint32_t startCategory = work->category;
    // Both directions leave out the word under the cursor. From index 4, forward tests 5, 6 and
    // on, stepped in the body; backward tests 3 down to 0, because the condition lowers i before
    // the body sees it.
    for (uint32_t i = Cursor(work) + (d > 0 ? 1 : 0); d > 0 ? i < count : i-- > 0;) {
        if (Met(work->words[i])) {
            CursorTo(work, i);
            return true;
        }
        if (d > 0) ++i;
    }
    for (uint32_t step = 1; step <= kDictCategories; ++step) {
        // Adding the category count keeps the unsigned sum from going below zero. With ten
        // categories and start 2, the first step gives 3 forward and 1 backward; the last step
        // comes back to the start and ends the walk.
        const uint32_t k = (startCategory + kDictCategories + (d > 0 ? step : kDictCategories - step)) %
                           kDictCategories;
        if (k == startCategory) break;
        uint32_t first = 0;
        if (!work->categories || !FirstMetOf(work->categories[k].number, &first)) continue;
        work->category = k;
        advUiDictTableSelect(work, work->categories[k].number);
        // Going back lands on the last met word of the new category, so the walk reads
        // continuously in reverse. The first met index stays as the fallback.
        uint32_t land = first;
        if (d < 0)
            for (uint32_t i = work->wordCount; i-- > 0;)
                if (Met(work->words[i])) {
                    land = i;
                    break;
                }
        CursorTo(work, land);
        return true;
    }
    // No other category has a met word: a fresh press turns round within this one.
    if (wrap && count > 0) {
        const uint32_t at = Cursor(work);
        for (uint32_t step = 1; step < count; ++step) {
            // With five words and the cursor at 3, forward tests 4, 0, 1, 2 and backward 2, 1, 0,
            // 4. Stopping below count leaves out the cursor's own word, so a lone met word reports
            // no move.
            const uint32_t i = d > 0 ? (at + step) % count : (at + count - step) % count;
            if (Met(work->words[i])) {
                CursorTo(work, i);
                return true;
            }
        }
    }
    return false;
}

// Moves to a neighbouring category in the direction of d's sign. A plain move accepts the next one
// even if none of its words is met; a skipping move passes over such categories.
bool advUiDictTableMoveCategory(DictTableWork* work, int32_t d, bool wrap, bool skipping) {
    if (!work->categories || work->categoryCount == 0) return false;
    const uint32_t start = work->category, top = work->top, row = work->row;
    uint32_t k = start;
    for (uint32_t steps = 0; steps < work->categoryCount; ++steps) {
        if (d > 0) {
            // Without wrap the walk stops at either end; with it, index 9 of ten is followed by 0.
            if (k + 1 < work->categoryCount) ++k;
            else if (wrap) k = 0;
            else break;
        } else {
            if (k > 0) --k;
            else if (wrap) k = work->categoryCount - 1;
            else break;
        }
        // A full circle, or a single category, means there is nowhere else to go.
        if (k == start) break;
        uint32_t first = 0;
        if (skipping && !FirstMetOf(work->categories[k].number, &first)) continue;
        work->category = k;
        advUiDictTableSelect(work, work->categories[k].number);
        // Select left the cursor on word 0, which may be unmet; a skipping move lands on the first
        // met word in both directions, unlike the backward word move.
        if (skipping) CursorTo(work, first);
        return true;
    }
    // Back where it began: nothing moved.
    if (work->category == start) {
        work->top = top;
        work->row = row;
    }
    return false;
}

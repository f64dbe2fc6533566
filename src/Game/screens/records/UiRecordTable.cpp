// The record screen's scene list: for one character its name band and every scene of
// its group, the heading of each open scene and a placeholder for the others. The
// cursor steps over the scenes (bands are passed over, closed scenes are not), the
// window of 11 items (10 in English) scrolls with it, the page buttons and the arrow
// areas switch between the thirteen characters, and decide picks an open scene.
// Vertical layouts run the list in columns from right to left; English in rows.
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordBand.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/records/UiRecordTableList.h"
#include "Game/screens/ui/TouchItemList.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr int32_t kStrClosedScene = 16;
constexpr uint32_t kNameEntryButton = 0x8000;
constexpr uint32_t kKeyUp = 0x1, kKeyDown = 0x2, kKeyLeft = 0x4, kKeyRight = 0x8;
constexpr uint32_t kKeyNextChara = 0x100, kKeyPrevChara = 0x200;
// Character numbers double as the group numbers of the record table, and StepCharacter wraps
// between these two.
constexpr int32_t kFirstChara = 1, kLastChara = 13;

// The first step runs from kBuild through kShow into kInput. kNameEntry holds the list still while
// the name entry's child task lives.
enum : uint32_t { kBuild = 0, kShow = 2, kInput = 3, kNameEntry = 4 };

bool English() {
    return SlGetLanguage() == kLanguageEnglish;
}

UiRecordTableWork* WorkOf(Task* task) {
    return advTaskWork<UiRecordTableWork>(task);
}

void TextStyle(AdvTextParam* param) {
    uiRecordPageTextStyle(param, 40);
}

// Leaves a null list and a count of 0, so a second call returns at once and a failed allocation in
// Build leaves an empty list behind.
void FreeItems(UiRecordTableWork* work) {
    if (work->items == nullptr) return;
    for (uint32_t i = 0; i < work->count; ++i)
        if (work->items[i].text.object != nullptr) TextDestroy(work->items[i].text.object);
    MemoryAreas::FreeInterface(work->items);
    work->items = nullptr;
    work->count = 0;
}

// The scroll bar for the list as built: positions 0..count - window when longer.
void SetupBar(UiRecordTableWork* work) {
    scrollBarInit(&work->bar);
    const int32_t window = uiRecordTableWindow(English());
    // Our choice: the English bar stands on screen, where the dictionary screen has its
    // own, instead of off screen where only the wheel could reach it.
    if (English()) scrollBarSetupV(&work->bar, 1344.0f, 236.0f, 728.0f, uiCommonTexture(), false);
    else scrollBarSetupH(&work->bar, 216.0f, 932.0f, 1280.0f, uiCommonTexture(), false);
    // The bar counts positions of the top item, not items. In English, 15 scenes and the band make
    // 16 items; with a window of 10 the count is 6 and top runs from 0 to 6. A list that fits
    // gives 0, and the bar is then neither updated nor drawn.
    work->bar.count = static_cast<int32_t>(work->count) > window
                          ? static_cast<int32_t>(work->count) - window
                          : 0;
    work->bar.position = work->top < work->bar.count ? work->top : work->bar.count;
    if (English()) scrollBarPlaceV(&work->bar);
    else scrollBarPlaceH(&work->bar);
}

// Item 0 is the name band and items 1 to n are the scenes in table order, so a character without
// scenes still has a list of one item. The cursor is left on the band, where it must not stay: the
// caller steps it forward to the first scene afterwards.
void Build(UiRecordTableWork* work, uint32_t character) {
    FreeItems(work);
    work->character = character;
    work->top = work->row = 0;
    const uint32_t scenes = dbExRecordCountInGroup(character);
    const uint32_t count = scenes + 1;
    const size_t bytes = sizeof(UiRecordTableItem) * count;
    work->items =
        static_cast<UiRecordTableItem*>(MemoryAreas::AllocInterfaceLow(bytes, "UI_RECORD_TABLE_ITEM"));
    // FreeItems has already set the count to 0, so the failed list counts as empty.
    if (work->items == nullptr) return;
    // The zero fill gives the band a null text object, and FreeItems passes over it for that
    // reason.
    std::memset(work->items, 0, bytes);
    work->count = count;
    const bool english = English();
    UiRecordTableItem& band = work->items[0];
    band.type = kUiRecordItemBand;
    advSpriteInit(&band.band);
    uiRecordBandCut(&band.band, static_cast<int32_t>(character), false, work->parts);
    band.band.anchorX = 48.0f;
    band.band.anchorY = 0.0f;
    band.x = 0.0f;
    band.y = english ? 0.0f : 109.0f;
    AdvTextParam style;
    TextStyle(&style);
    // Carries the place of the walk from one dbExRecordNextInGroup call to the next, so it must
    // live outside the loop.
    uint32_t index = 0;
    for (uint32_t k = 1; k < count; ++k) {
        const void* scene = dbExRecordNextInGroup(character, &index);
        if (scene == nullptr) {
            work->count = k;  // the table changed under the count: the list ends here
            break;
        }
        UiRecordTableItem& item = work->items[k];
        item.type = kUiRecordItemScene;
        item.sceneId = static_cast<uint32_t>(dbGetField0(scene));
        item.chapterId = dbExRecordGetChapterId(scene);
        // Whether a scene is open is read here once; a scene that opens later keeps its
        // placeholder until the list is built again.
        item.open = dbExRecordIsOpen(scene) ? 1 : 0;
        advTextItemInit(&item.text);
        advTextItemCreate(&item.text, &style, "uiRecordTable-ItemText");
        advTextItemSetText(&item.text, item.open ? dbGetString8(scene) : strGameGet(kStrClosedScene), 1);
        // Item positions are in half pixels and are doubled when drawn. English rows lie 40 apart,
        // which is 80 on screen, and the columns lie 61 apart to the left, which is 122 on screen.
        item.x = english ? 80.0f : -61.0f * static_cast<float>(k);
        item.y = english ? 40.0f * static_cast<float>(k) : 182.0f;
    }
}

// The step forward takes the cursor off the band to the first scene. The bar comes last, because
// it is set from the final count and top.
void Rebuild(UiRecordTableWork* work, uint32_t character) {
    Build(work, character);
    uiRecordTableStepForward(work, true);
    SetupBar(work);
}

// The character after a step of delta, wrapping between 1 and 13 when allowed.
bool StepCharacter(uint32_t* character, int32_t delta, bool wrap) {
    // From 13 a step of 1 gives 14 and wraps to 1; from 1 a step of -1 gives 0 and wraps to 13.
    // Without wrapping, both cases answer false and leave the character as it was.
    int32_t next = static_cast<int32_t>(*character) + delta;
    if (next > kLastChara || next < kFirstChara) {
        if (!wrap) return false;
        next = next > kLastChara ? kFirstChara : kLastChara;
    }
    *character = static_cast<uint32_t>(next);
    return true;
}

// Carries a cursor move over to the bar. The other way round, from the bar to the list, is the
// work of uiRecordTableScrollTo.
void SyncBar(UiRecordTableWork* work) {
    work->bar.position = work->top < work->bar.count ? work->top : work->bar.count;
    if (English()) scrollBarPlaceV(&work->bar);
    else scrollBarPlaceH(&work->bar);
}

// Hover area of visible slot k in the current layout.
bool InSlot(int32_t k) {
    // In English, slot 3 covers y 420 to 470, the same 80-pixel rows that uiRecordTableDraw
    // highlights, so both must change together. In columns, slot 3 covers x 1077 to 1153.
    if (English()) return MouseInRect(200, 180 + 80 * k, 1335, 230 + 80 * k);
    return MouseInRect(1434 - 119 * k, 228, 1510 - 119 * k, 912);
}

// The item under the cursor is top + row. Null stands for an empty list or an index outside it.
// The pointer holds only until the list is built again.
const UiRecordTableItem* CursorItem(const UiRecordTableWork* work) {
    const int32_t index = work->top + work->row;
    if (work->items == nullptr || index < 0 || index >= static_cast<int32_t>(work->count))
        return nullptr;
    return &work->items[index];
}

// The list's own input; true when a click lit a scene (no decide then).
bool ListInput(UiRecordTableWork* work, const MkPadState* pad, const TouchEmulation* mouse) {
    const bool english = English();
    const int32_t window = uiRecordTableWindow(english);
    // 1. The scroll bar first.
    const int32_t before = work->bar.position;
    // The bar moves its own position. Comparing it with the one before tells how far the list
    // scrolled, and the cursor's row is shifted by the same amount.
    if (work->bar.count > 0) scrollBarUpdate(&work->bar);
    if (work->bar.position != before) uiRecordTableScrollTo(work, work->bar.position, before);
    // 2. Direction keys.
    const uint32_t nextKey = english ? kKeyDown : kKeyLeft;
    const uint32_t prevKey = english ? kKeyUp : kKeyRight;
    bool moved = false;
    // A held key repeats, but only a fresh press may wrap. Holding the key therefore stops at the
    // first or last scene, and a new press goes round.
    if (pad->IsRepeated(nextKey))
        moved = uiRecordTableStepForward(work, pad->IsTriggered(nextKey) != 0);
    else if (pad->IsRepeated(prevKey))
        moved = uiRecordTableStepBackward(work, pad->IsTriggered(prevKey) != 0);
    if (moved) {
        wndPlaySe(3);
        SyncBar(work);
    }
    // 3. Page buttons switch the character.
    if (pad->IsRepeated(kKeyNextChara) || pad->IsRepeated(kKeyPrevChara)) {
        // Next wins when both buttons are down. As with the scenes, only a fresh press wraps, so
        // holding the button stops at character 13 or 1.
        const bool next = pad->IsRepeated(kKeyNextChara) != 0;
        uint32_t character = work->character;
        if (StepCharacter(&character, next ? 1 : -1,
                          pad->IsTriggered(next ? kKeyNextChara : kKeyPrevChara) != 0)) {
            // Building the list again puts the cursor on the new character's first scene; the old
            // row is not kept.
            Rebuild(work, character);
            wndPlaySe(3);
        }
    }
    // 4. Hovering a scene moves the cursor there. A click with a still mouse on a scene
    // that is not lit lights it the same way and decides nothing: a mouse that came to
    // rest before the list took input would otherwise decide the scene the keys lit.
    const bool stillClick =
        mouse != nullptr && !mouse->MouseMoved() && mouse->MouseTriggered(kMouseLeft);
    bool lit = false;
    if (mouse != nullptr && (mouse->MouseMoved() || stillClick)) {
        for (int32_t k = 0; k < window; ++k) {
            const int32_t index = work->top + k;
            // top and count are read here, after the bar and the keys, since those may have
            // scrolled or replaced the list. Slots beyond the end of a short list are passed over.
            if (!InSlot(k) || index >= static_cast<int32_t>(work->count)) continue;
            if (work->items[index].type != kUiRecordItemScene) continue;
            // Sound and lighting happen only when the cursor really changes rows, so a click on
            // the scene already lit stays free to decide it.
            if (work->row != k) {
                wndPlaySe(3);
                lit = stillClick;
            }
            work->row = k;
        }
    }
    // 5. The arrow areas switch the character, always wrapping.
    if (mouse != nullptr && mouse->MouseTriggered(kMouseLeft)) {
        uint32_t character = work->character;
        // The right-hand area goes back one character and the left-hand one goes forward,
        // following the right-to-left order of the columns.
        if (MouseInRect(1550, 525, 1705, 615)) {
            StepCharacter(&character, -1, true);
            Rebuild(work, character);
            wndPlaySe(3);
        } else if (MouseInRect(10, 525, 165, 615)) {
            StepCharacter(&character, 1, true);
            Rebuild(work, character);
            wndPlaySe(3);
        }
    }
    return lit;
}

// The order gives each press one meaning: cancel, then name entry, then the list's own movement,
// and the decision last.
void Input(Task* task, UiRecordTableWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if (pad == nullptr) return;
    if (uiRecordPageCancelled(pad, &work->result)) return;
    if (pad->IsTriggered(kNameEntryButton) ||
        (mouse != nullptr && mouse->MouseTriggered(kMouseMiddle))) {
        // The entry runs as a child of this task. Step counts the children to learn when it has
        // closed, and until then the list takes no input.
        nameEntryOskTaskCreate(task, 0, 0);
        work->state = kNameEntry;
        wndPlaySe(0);
        return;
    }
    // A click that has just lit another scene is used up by that; deciding the scene takes a
    // second click.
    if (ListInput(work, pad, mouse)) return;
    bool decide = pad->IsTriggered(MkPadDecideMask) != 0;
    // Fetched only after ListInput, because a change of character frees the items and an earlier
    // pointer would then dangle.
    const UiRecordTableItem* item = CursorItem(work);
    // A click decides the scene under the cursor when the pointer is over a visible slot. The
    // arrow areas lie outside the slots, so a click that switched the character does not also
    // decide the new list's first scene.
    if (!decide && mouse != nullptr && mouse->MouseTriggered(kMouseLeft) && item != nullptr &&
        item->open) {
        // Our choice for English: a click decides on the rows it shows, not on the
        // vertical layout's columns.
        for (int32_t k = 0; k < uiRecordTableWindow(English()) && !decide; ++k)
            decide = InSlot(k);
    }
    // A closed scene can hold the cursor but not be decided: the press then gives no sound and no
    // result.
    if (decide && item != nullptr && item->type == kUiRecordItemScene && item->open) {
        work->chosenScene = item->sceneId;
        work->result = 1;
        wndPlaySe(0);
    }
}

void Step(Task* task, UiRecordTableWork* work) {
    switch (work->state) {
        case kBuild:
            // UiRecordTable has already built the items; this step only places the cursor and the
            // bar. A scene chosen with uiRecordTableSelectScene before this step does not last,
            // since top and row start over here.
            work->top = work->row = 0;
            uiRecordTableStepForward(work, true);
            SetupBar(work);
            work->state = kShow;
            [[fallthrough]];
        case kShow:
            // uiRecordTableDraw draws nothing until this flag is set, so the list does not appear
            // with its cursor still on the band.
            work->flags |= kUiRecordTableShown;
            work->state = kInput;
            [[fallthrough]];
        case kInput:
            Input(task, work);
            break;
        case kNameEntry:
            // The name entry ends its own task, and the list takes input again from the next step
            // on.
            if (CountChildTasks(task) == 0) work->state = kInput;
            break;
        default:
            break;
    }
}

constexpr UiScreenTask<UiRecordTableWork> kScreen = {
    .name = "UiRecordTable",
    .open =
        [](Task*, UiRecordTableWork* work) {
            work->arrowX = 428.0f;
            work->arrowY = 284.0f;
            work->arrowSpan = 740.0f;
            // Puts the bar into a defined state at once, because a release can come before the
            // first step has set it up.
            scrollBarInit(&work->bar);
            return true;
        },
    .update =
        [](Task* task, UiRecordTableWork* work) {
            Step(task, work);
            return true;
        },
    .release =
        [](UiRecordTableWork* work) {
            // The parts sheet is only borrowed from the resource task and is not released here.
            FreeItems(work);
            touchItemListFree(&work->bar.items);
        },
};

uint32_t TableProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

// ox and oy come from uiRecordTableOrigin and bring the top item to the first slot; the items
// after it follow by their own spacing.
void DrawItems(UiRecordTableWork* work, float alpha, float ox, float oy) {
    const bool english = English();
    const bool chinese = SlGetLanguage() == kLanguageChinese;
    const int32_t window = uiRecordTableWindow(english);
    for (int32_t k = 0; k < window; ++k) {
        const int32_t index = work->top + k;
        // A list shorter than the window ends here.
        if (index >= static_cast<int32_t>(work->count)) break;
        UiRecordTableItem& item = work->items[index];
        if (item.type == kUiRecordItemBand) {
            for (PrimVertex& v : item.band.vertices)
                v.a = alpha;
            uiDrawSpriteQuad(&item.band, 2.0f * (item.x + ox), 2.0f * (item.y + oy), work->parts);
            continue;
        }
        // An item whose text could not be created leaves its slot empty.
        if (item.text.object == nullptr) continue;
        const float w = item.text.width, h = item.text.height;
        float x, y;
        // English text is moved up by its height: for the top item y is 2 * (104 - h / 2 + 17),
        // which is 242 - h. In columns it is moved right by its width: for the top item x is 1432
        // + w, or 1438 + w in Chinese.
        if (english) {
            x = 2.0f * (item.x + ox + 15.0f);
            y = 2.0f * (item.y + oy - h / 2.0f + 17.0f);
        } else {
            x = 2.0f * (item.x + ox + w / 2.0f - (chinese ? 15.0f : 18.0f));
            y = 2.0f * (item.y + oy);
        }
        advTextDrawOutlined(item.text.object, x, y, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
    }
}

}  // namespace

// Cursor steps, scrolling, pointer slots and drawing all take the window size from here, so they
// agree on which items are visible.
int32_t uiRecordTableWindow(bool english) {
    return english ? 10 : 11;
}

// Gives the offset, in half pixels, that puts the top item at a fixed place. In English with item
// 3 on top, y is 120 and oy becomes -16, which adds up to 104. In columns item 3 has x -183 and ox
// becomes 917, which adds up to 734. Without a valid top item the offset is that of a list at its
// start.
void uiRecordTableOrigin(const UiRecordTableWork* work, float* ox, float* oy) {
    const UiRecordTableItem* top =
        work->items != nullptr && work->top >= 0 && work->top < static_cast<int32_t>(work->count)
            ? &work->items[work->top]
            : nullptr;
    if (English()) {
        *ox = 100.0f;
        *oy = 104.0f - (top != nullptr ? top->y : 0.0f);
    } else {
        *ox = 734.0f - (top != nullptr ? top->x : 0.0f);
        *oy = 0.0f;
    }
}

// Moves to the next scene: the row advances until the last row of the window, and from there the
// list scrolls under it. True means the cursor ended up elsewhere, so wrapping in a list with a
// single scene answers false.
bool uiRecordTableStepForward(UiRecordTableWork* work, bool wrap) {
    if (work->items == nullptr || work->count == 0) return false;
    const int32_t count = static_cast<int32_t>(work->count);
    const int32_t lastRow = std::min(count - 1, uiRecordTableWindow(English()) - 1);
    const int32_t top = work->top, row = work->row;
    // Bounded by the item count: a list without scenes ends the walk at its start.
    for (int32_t n = 0; n <= count; ++n) {
        // With 15 items in columns the last one is top 4, row 10. Wrapping goes to the band at 0,
        // 0, and the next turn of the loop moves on to the first scene at row 1.
        if (work->top + work->row + 1 >= count) {
            if (!wrap) break;
            work->top = work->row = 0;
        } else if (work->row < lastRow) {
            ++work->row;
        } else {
            ++work->top;
        }
        if (work->items[work->top + work->row].type == kUiRecordItemScene)
            return work->top != top || work->row != row;
    }
    // No scene was found that way, so the cursor goes back to where it started.
    work->top = top;
    work->row = row;
    return false;
}

// The mirror of uiRecordTableStepForward: the row goes back to the top of the window first, then
// the list scrolls.
bool uiRecordTableStepBackward(UiRecordTableWork* work, bool wrap) {
    if (work->items == nullptr || work->count == 0) return false;
    const int32_t count = static_cast<int32_t>(work->count);
    const int32_t window = uiRecordTableWindow(English());
    const int32_t top = work->top, row = work->row;
    for (int32_t n = 0; n <= count; ++n) {
        if (work->top + work->row == 0) {
            if (!wrap) break;
            // Wrapping shows the last full window with the cursor on the last item: 15 items and a
            // window of 11 give top 4 and row 10. A list that fits keeps top 0.
            work->top = count > window ? count - window : 0;
            work->row = count - 1 - work->top;
        } else if (work->row > 0) {
            --work->row;
        } else {
            --work->top;
        }
        // Scrolls one item further when only the band is left above the window, as the cursor
        // cannot reach the band itself. From top 1, row 1 the step gives top 1, row 0; this turns
        // it into top 0, row 1, which is the same scene with the band in view.
        if (work->row == 0 && work->top > 0 && work->items[work->top - 1].type == kUiRecordItemBand) {
            --work->top;
            work->row = 1;
        }
        if (work->items[work->top + work->row].type == kUiRecordItemScene)
            return work->top != top || work->row != row;
    }
    work->top = top;
    work->row = row;
    return false;
}

void uiRecordTableScrollTo(UiRecordTableWork* work, int32_t to, int32_t from) {
    const int32_t count = static_cast<int32_t>(work->count);
    const int32_t window = uiRecordTableWindow(English());
    const int32_t lastRow = std::min(count - 1, window - 1);
    // The row moves against the scroll so that the cursor stays on its scene: scrolling from 0 to
    // 2 with row 5 gives row 3, and the item is 5 both times.
    work->top = to;
    work->row = work->row - to + from;
    if (work->row >= 0 && work->row <= lastRow && work->top + work->row < count) return;
    // The cursor left the window: the nearest scene inside it.
    const bool above = work->row > lastRow;
    // A cursor that fell past the last row starts there and searches backwards; one that fell
    // before the first row starts at 0 and searches forwards. Scrolling from 0 to 3 with row 1
    // gives row -2, so the cursor lands on row 0, item 3.
    work->row = above ? lastRow : 0;
    // The window can reach beyond the end of the list, so the row is first brought back to an
    // existing item.
    while (work->top + work->row >= count && work->row > 0)
        --work->row;
    for (int32_t n = 0; n <= lastRow; ++n) {
        const int32_t index = work->top + work->row;
        if (index >= 0 && index < count && work->items[index].type == kUiRecordItemScene) return;
        work->row += above ? -1 : 1;
        if (work->row < 0 || work->row > lastRow) break;
    }
    // Without a scene in the window the cursor rests on the edge it left by, which keeps the row
    // inside the window.
    work->row = above ? lastRow : 0;
}

bool UiRecordTable(Task* parent, uint32_t kind, int32_t, uint32_t character) {
    Task* task = CreateTask(parent, 0, "UiRecordTable", kind, 0, UiRecordTableProc(), 0);
    UiRecordTableWork* work = WorkOf(task);
    if (work == nullptr) return false;
    // The band is cut from this sheet in Build, so it has to be fetched first.
    work->parts = uiRecordResTexture(kUiRecordTexParts);
    Build(work, character);
    return true;
}

TaskCallback UiRecordTableProc() {
    return TableProc;
}

UiRecordTableWork* uiRecordTableGetWork(Task* task) {
    return WorkOf(task);
}

// The scene id is written whatever the result is, but it is the player's choice only when the
// result is 1.
int32_t uiRecordTableGetResult(Task* task, UiRecordChoice* choice) {
    UiRecordTableWork* work = WorkOf(task);
    if (work == nullptr) return -1;
    if (choice != nullptr) choice->sceneId = work->chosenScene;
    return work->result;
}

void uiRecordTableSetActive(Task* task, bool active) {
    UiRecordTableWork* work = WorkOf(task);
    uiRecordPageSetActive(task, work != nullptr ? &work->result : nullptr, active);
}

void uiRecordTableSelectScene(Task* task, uint32_t sceneId) {
    UiRecordTableWork* work = WorkOf(task);
    if (work == nullptr) return;
    const UiRecordTableItem* item = CursorItem(work);
    // When the cursor is already on the scene, the scroll position is left as it is.
    if (item == nullptr || item->type != kUiRecordItemScene || item->sceneId != sceneId) {
        work->top = work->row = 0;
        // Count steps reach each scene once and then wrap. With 3 scenes the walk visits 1, 2, 3
        // and 1 again, so an unknown id leaves the cursor on the first scene.
        for (uint32_t n = 0; n < work->count; ++n) {
            if (!uiRecordTableStepForward(work, true)) break;
            item = CursorItem(work);
            if (item != nullptr && item->sceneId == sceneId) break;
        }
    }
    SetupBar(work);
}

void uiRecordTableDraw(Task* task, float alpha) {
    UiRecordTableWork* work = WorkOf(task);
    if (work == nullptr || !(work->flags & kUiRecordTableShown)) return;
    const bool english = English();
    float ox = 0.0f, oy = 0.0f;
    uiRecordTableOrigin(work, &ox, &oy);
    const UiRecordTableItem* item = CursorItem(work);
    // Highlight and cursor mark are drawn before the items, so the text lies on top of them.
    if (item != nullptr && item->type == kUiRecordItemScene) {
        if (english) {
            // Our choice for English: highlight and mark follow the cursor row.
            const float top = 180.0f + 80.0f * static_cast<float>(work->row);
            uiDrawStretch(200.0f, 1335.0f, top, top + 50.0f, 0.0f, 0.0f, 384.0f, 160.0f, 640.0f,
                          alpha, work->parts);
            uiDrawCursor(104.0f, top - 23.0f, alpha);
        } else {
            // The half-pixel position doubled: the cursor in row 2 gives 2 * (734 - 122) = 1224.
            // The highlight is 160 wide and centred on it; with oy 0 the bottom is 972, so it
            // covers y 332 to 972.
            const float cx = 2.0f * (ox + item->x);
            const float bottom = 2.0f * (oy + 130.0f) + 712.0f;
            uiDrawSprite(cx - 80.0f, bottom - 640.0f, 0.0f, 0.0f, 384.0f, 160.0f, 640.0f, alpha,
                         work->parts);
            uiDrawCursor(2.0f * (ox + item->x - 48.0f) + 48.0f, 2.0f * (oy + 82.0f) + 48.0f, alpha);
        }
    }
    if (work->bar.count > 0) scrollBarDraw(&work->bar, alpha, uiCommonTexture());
    DrawItems(work, alpha, ox, oy);
    // The arrows sway outwards with the cursor's pulse: at a = 0.5 they stand at 8 and 1544.
    const float a = wndCursorAlpha();
    uiDrawArrowLeft(16.0f - 16.0f * a, 506.0f, 0.0f, alpha);
    uiDrawArrowRight(1536.0f + 16.0f * a, 506.0f, 0.0f, alpha);
    if (english) {
        uiDrawButtonIcon(2, 1544.0f, 980.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1544.0f, 884.0f, 0.0f, alpha);
        uiDrawSprite(1544.0f, 804.0f, 0.0f, 1000.0f, 568.0f, 380.0f, 80.0f, alpha, work->parts);
    } else {
        uiDrawButtonIcon(2, 1800.0f, 860.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1800.0f, 668.0f, 0.0f, alpha);
        uiDrawSprite(1704.0f, 668.0f, 0.0f, 160.0f, 384.0f, 96.0f, 288.0f, alpha, work->parts);
    }
}

void uiRecordPageTextStyle(AdvTextParam* param, int32_t verticalSize) {
    const int32_t language = SlGetLanguage();
    // Sets the defaults first, so fields not named below stay defined even when the caller passes
    // an uninitialised parameter block. A page that wants other sizes or spacings must change them
    // after this call.
    advTextParamInit(param);
    param->color = 7;
    param->spacing = 0;
    param->lineSpacing = -7;
    param->fontType = language == kLanguageChinese ? 7 : 10;
    if (language == kLanguageEnglish) {
        param->align = kTextAlignLeft;
        param->fontSize = 48;
    } else {
        param->align = kTextAlignTop;
        param->fontSize = verticalSize;
    }
}

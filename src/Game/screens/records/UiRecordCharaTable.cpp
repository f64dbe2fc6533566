// The record screen's character plates: thirteen tall plates, seven on the first page
// and six on the second; the cursor's plate shows its lit picture. Keys step the slot
// and the page, the page arrows and the plates take the pointer, and pad button
// 0x8000 opens the name entry so the heroine's name can change before a chapter.
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr uint32_t kSlotsPerPage = 7;
constexpr int32_t kPageCount = 2;
constexpr int32_t kPlateWidth = 256, kPlateHeight = 864;
constexpr uint32_t kNameEntryButton = 0x8000;
constexpr uint32_t kKeyNextPage = 0x100, kKeyPrevPage = 0x200;
constexpr uint32_t kKeyLeft = 0x4, kKeyRight = 0x8;

// The order matters: drawing tests for kInput or above, so the plates stay on screen while the
// name entry is open.
enum : uint32_t { kInit = 0, kWaitData = 1, kWaitTextures = 2, kInput = 3, kNameEntry = 5 };

struct PlateQuad {
    uint16_t width, height;
    int16_t x, y;
    AdvSpriteQuad sprite;
};

// One texture holds both pictures side by side, each kPlateWidth wide, so moving the cursor
// changes which quad is drawn and loads nothing.
struct PlateItem {
    GptTexture* texture;
    PlateQuad lit;    // the cursor's plate: the left picture
    PlateQuad plain;  // every other: the right picture
};

struct ArrowRecord {
    float centreX, centreY, halfSpan;
};

struct CharaWork {
    Task* draw;  // never filled: the root draws the table
    PlateItem* items;
    uint32_t itemCount;
    ArrowRecord arrows;
    uint8_t touch[4];
    int32_t page, pageCount, slot;
    int32_t result;
    uint32_t state;
};

CharaWork* WorkOf(Task* task) {
    return advTaskWork<CharaWork>(task);
}

// The last page may be short: with thirteen plates page 0 has 7 slots, and page 1 has 13 - 7 = 6.
int32_t SlotsOn(int32_t page) {
    const int32_t rest = static_cast<int32_t>(kUiRecordPlates) - page * static_cast<int32_t>(kSlotsPerPage);
    return rest < static_cast<int32_t>(kSlotsPerPage) ? rest : static_cast<int32_t>(kSlotsPerPage);
}

bool TexturesLoading(const CharaWork* work) {
    for (uint32_t i = 0; i < work->itemCount; ++i) {
        if (gptIsTextureLoading(work->items[i].texture)) return true;
    }
    return false;
}

void PlaceQuad(PlateQuad* quad, int32_t u, int32_t x, int32_t y, const GptTexture* texture) {
    quad->width = kPlateWidth;
    quad->height = kPlateHeight;
    quad->x = static_cast<int16_t>(x);
    quad->y = static_cast<int16_t>(y);
    advSpriteInit(&quad->sprite);
    advSpriteSetUv(&quad->sprite, u, 0, kPlateWidth, kPlateHeight, texture);
    quad->sprite.anchorX = static_cast<float>(kPlateWidth);  // the position is the top-right corner
    quad->sprite.anchorY = 0.0f;
    advSpriteSetRect(&quad->sprite, static_cast<float>(x), static_cast<float>(y), 0.0f);
}

// The x is a plate's right edge, and slots run leftwards: slot 0 at 1656, slot 6 at 1656 - 1344 =
// 312. Plates 0 and 7 share a place, as only one page is drawn at a time.
void PlaceItems(CharaWork* work) {
    for (uint32_t i = 0; i < work->itemCount; ++i) {
        PlateItem& item = work->items[i];
        const int32_t x = 1656 - 224 * static_cast<int32_t>(i % kSlotsPerPage);
        PlaceQuad(&item.lit, 0, x, 142, item.texture);
        PlaceQuad(&item.plain, kPlateWidth, x, 142, item.texture);
    }
}

// The count is added before the remainder so that a step back from page 0 stays in range: (0 - 1 +
// 2) % 2 = 1. pageCount must not be zero here.
void TurnPage(CharaWork* work, int32_t delta) {
    work->page = (work->page + delta + work->pageCount) % work->pageCount;
    work->slot = 0;
    wndPlaySe(4);
}

// Keys: page buttons, then the slot keys; a wrap only on a fresh press.
void Keys(CharaWork* work, const MkPadState* pad) {
    // Steps the value inside 0..count - 1. At an end a held key stops and a fresh press wraps: on
    // a seven-slot page, Left at slot 6 makes next 7, which goes to 0 when triggered and otherwise
    // leaves 6.
    const auto step = [&](uint32_t mask, int32_t* value, int32_t delta, int32_t count) {
        const int32_t next = *value + delta;
        if (next >= 0 && next < count) *value = next;
        else if (pad->IsTriggered(mask)) *value = next < 0 ? count - 1 : 0;
        else return false;
        return true;
    };
    // A page button takes the whole call: the slot keys are not read with it, and the next-page
    // button wins if both report.
    if (pad->IsRepeated(kKeyNextPage) || pad->IsRepeated(kKeyPrevPage)) {
        const bool next = pad->IsRepeated(kKeyNextPage) != 0;
        const int32_t before = work->page;
        step(next ? kKeyNextPage : kKeyPrevPage, &work->page, next ? 1 : -1, work->pageCount);
        if (work->page != before) {
            // Slot 6 exists on the first page but not on the second, so the slot goes back to 0
            // with the page.
            work->slot = 0;
            wndPlaySe(4);
        }
        return;
    }
    if (pad->IsRepeated(kKeyLeft) || pad->IsRepeated(kKeyRight)) {
        // Left adds to the slot because slot 0 is the rightmost plate.
        const bool left = pad->IsRepeated(kKeyLeft) != 0;
        const int32_t before = work->slot;
        step(left ? kKeyLeft : kKeyRight, &work->slot, left ? 1 : -1, SlotsOn(work->page));
        if (work->slot != before) wndPlaySe(3);
    }
}

void Input(CharaWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if (pad == nullptr) return;
    if (uiRecordPageCancelled(pad, &work->result)) return;
    Keys(work, pad);
    const bool press = mouse != nullptr && mouse->MouseTriggered(kMouseLeft);
    const bool moved = mouse != nullptr && mouse->MouseMoved();
    bool turned = false;
    if (press && MouseInRect(20, 530, 170, 620)) {
        TurnPage(work, 1);
        turned = true;
    } else if (press && MouseInRect(1560, 530, 1710, 620)) {
        TurnPage(work, -1);
        turned = true;
    }
    // The arrows' rectangles overlap the end plates', so a click that turned the page must not go
    // on to choose a plate on the new page.
    if (!turned && (press || moved)) {
        for (int32_t k = 0; k < SlotsOn(work->page); ++k) {
            // Neighbouring rectangles overlap by 6 pixels and the loop runs on, so the later slot
            // wins there: x 1425 lies in slot 0 (1423 to 1656) and slot 1 (1196 to 1429), and ends
            // on slot 1.
            if (!MouseInRect(1423 - 227 * k, 155, 1656 - 227 * k, 990)) continue;
            if (work->slot != k) wndPlaySe(3);
            work->slot = k;
            if (press) {
                work->result = 1;
                wndPlaySe(0);
            }
        }
    }
    if (pad->IsTriggered(MkPadDecideMask)) {
        wndPlaySe(0);
        work->result = 1;
    }
}

void Step(Task* task, CharaWork* work) {
    switch (work->state) {
        case kInit:
            // Page and slot are left alone, so a cursor set before the first step survives.
            work->pageCount = kPageCount;
            work->result = 0;
            work->state = kWaitData;
            break;
        case kWaitData:
            if (uiRecordResPlatesPending()) break;
            for (uint32_t i = 0; i < work->itemCount; ++i)
                work->items[i].texture = uiRecordResMakeTexture(uiRecordResCharaPlate(i));
            work->state = kWaitTextures;
            break;
        case kWaitTextures:
            // The quads are cut against their textures, so placing waits until none is loading.
            if (TexturesLoading(work)) break;
            PlaceItems(work);
            work->state = kInput;
            break;
        case kInput: {
            Input(work);
            const MkPadState* pad = MkPadGetState(0);
            if (pad != nullptr && pad->IsTriggered(kNameEntryButton)) {
                // The entry runs as a child of this task. Until the child count falls to zero
                // Input is not called, so its keys cannot move the cursor or choose a plate.
                nameEntryOskTaskCreate(task, 0, 0);
                work->state = kNameEntry;
                wndPlaySe(0);
            }
            break;
        }
        case kNameEntry:
            if (CountChildTasks(task) == 0) work->state = kInput;
            break;
        default:
            break;
    }
}

void Release(CharaWork* work) {
    if (work->items != nullptr) {
        // A release before the textures were made finds null entries, since Open zeroed the list.
        for (uint32_t i = 0; i < work->itemCount; ++i)
            if (work->items[i].texture != nullptr) gptReleaseTexture(work->items[i].texture);
        MemoryAreas::FreeInterface(work->items);
    }
}

bool Open(Task*, CharaWork* work) {
    const size_t bytes = sizeof(PlateItem) * kUiRecordPlates;
    work->items = static_cast<PlateItem*>(
        MemoryAreas::AllocInterfaceLow(bytes, "UI_RECORD_CHARA_IMAGE_LIST"));
    if (work->items == nullptr) return false;
    std::memset(work->items, 0, bytes);
    work->itemCount = kUiRecordPlates;
    work->arrows = ArrowRecord{860.0f, 576.0f, 725.0f};
    return true;
}

constexpr UiScreenTask<CharaWork> kScreen = {
    .name = "UiRecordCharaTable",
    .open = Open,
    .update =
        [](Task* task, CharaWork* work) {
            Step(task, work);
            return true;
        },
    .release = Release,
};

uint32_t CharaProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

Task* UiRecordCharaTable(Task* parent, uint32_t kind, int32_t) {
    return CreateTask(parent, 0, "UiRecordCharaTable", kind, 0, CharaProc, 0);
}

// Writes the character under the cursor even while the result is still 0, so the caller can follow
// the cursor before a decision. The index counts across pages: page 1, slot 2 is 1 * 7 + 2 = 9. An
// index with no feeling record leaves the choice unchanged.
int32_t uiRecordCharaTableGetResult(Task* task, UiRecordChoice* choice) {
    CharaWork* work = WorkOf(task);
    if (work == nullptr) return -1;
    const void* feeling =
        dbExFeelingGet(static_cast<uint32_t>(work->page * static_cast<int32_t>(kSlotsPerPage) + work->slot));
    if (feeling != nullptr && choice != nullptr) choice->character = dbGetId16(feeling);
    return work->result;
}

bool uiRecordCharaTableIsBusy(Task* task) {
    const CharaWork* work = WorkOf(task);
    return work != nullptr && (work->state == kWaitData || work->state == kWaitTextures);
}

// When the page helper answers true, the table is stepped at once instead of at its next update:
// from kInit it is already in kWaitData, and so busy, on return.
void uiRecordCharaTableSetActive(Task* task, bool active) {
    CharaWork* work = WorkOf(task);
    if (uiRecordPageSetActive(task, work != nullptr ? &work->result : nullptr, active))
        Step(task, work);
}

// pageCount is set here as well because this can run before kInit has been stepped. An id of 0, or
// one whose index has no record or no plate, leaves the cursor where it was. Index 9 gives page 1,
// slot 2.
void uiRecordCharaTableSetCursor(Task* task, uint32_t character) {
    CharaWork* work = WorkOf(task);
    if (work == nullptr) return;
    work->pageCount = kPageCount;
    if (character == 0) return;
    const uint32_t index = dbExFeelingIndexById(character);
    if (dbExFeelingGet(index) == nullptr || index >= kUiRecordPlates) return;
    work->page = static_cast<int32_t>(index / kSlotsPerPage);
    work->slot = static_cast<int32_t>(index % kSlotsPerPage);
}

void uiRecordCharaTableDraw(Task* task, float alpha) {
    CharaWork* work = WorkOf(task);
    if (work == nullptr) return;
    uiDrawSprite(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1920.0f, 1088.0f, alpha,
                 uiRecordResTexture(kUiRecordTexBgSelect));
    // The background shows during loading, but the plates wait for kInput, before which their
    // quads are not placed.
    if (work->state >= kInput) {
        for (int32_t k = 0; k < SlotsOn(work->page); ++k) {
            PlateItem& item = work->items[work->page * static_cast<int32_t>(kSlotsPerPage) + k];
            if (item.texture == nullptr) continue;
            AdvSpriteQuad& quad = k == work->slot ? item.lit.sprite : item.plain.sprite;
            for (PrimVertex& v : quad.vertices)
                v.a = alpha;
            advSpriteDraw(&quad, item.texture);
        }
    }
    // The arrows swing apart with the cursor's pulse: at 0 they stand at 15 and 1545, at 1 they
    // stand at 7 and 1553.
    const float a = wndCursorAlpha();
    uiDrawArrowLeft(15.0f - 8.0f * a, 514.0f, 0.0f, alpha);
    uiDrawArrowRight(1545.0f + 8.0f * a, 514.0f, 0.0f, alpha);
    GptTexture* parts = uiRecordResTexture(kUiRecordTexParts);
    // English sets the button legend in a row along the bottom; the other languages stack it in a
    // column at the right.
    if (SlGetLanguage() == kLanguageEnglish) {
        uiDrawButtonIcon(2, 1648.0f, 984.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1392.0f, 984.0f, 0.0f, alpha);
        uiDrawSprite(992.0f, 984.0f, 0.0f, 1000.0f, 557.0f, 400.0f, 85.0f, alpha, parts);
    } else {
        uiDrawButtonIcon(2, 1800.0f, 860.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1800.0f, 668.0f, 0.0f, alpha);
        uiDrawSprite(1704.0f, 668.0f, 0.0f, 160.0f, 384.0f, 96.0f, 288.0f, alpha, parts);
    }
}

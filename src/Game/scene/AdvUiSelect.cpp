/*
 * Runs the choice menu as one task with a draw task beside it, both working on a single
 * AdvUiSelectState. AdvUiSelect creates the task, whose create message allocates the state, and
 * Layout then builds the text rows of the pages once. Each step takes the time limit first, then
 * touch, pad and mouse, and the first that decides leads to Decide, which either turns the page or
 * writes the backlog line, sets the taken flag and reports the choice. The draw task reads the
 * state through a bare pointer, so it must be killed before the state is freed.
 */
#include "Game/scene/AdvUiSelect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvInput.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTaskName = "AdvUiSelect";
constexpr float kCentreX = 960.0f;
constexpr float kCentreY = 459.0f;
// Equals the box height and twice kHitHalfHeight, so neighbouring boxes and hit areas meet without
// a gap.
constexpr float kRowStep = 160.0f;
constexpr float kMinBoxWidth = 608.0f;
constexpr float kHitHalfWidth = 496.0f;
constexpr float kHitHalfHeight = 80.0f;
constexpr int32_t kDrawPriority = -3050;
constexpr size_t kBacklogLineChars = 383;
constexpr size_t kListTextChars = 511;
constexpr uint32_t kPadUp = 0x1;
constexpr uint32_t kPadDown = 0x2;

// Strings of the system string list.
enum : int32_t {
    kStrTimeoutFirst = 52,
    kStrTimeoutSecond = 53,
    kStrChosenMark = 54,
    kStrOtherMark = 55,
    kStrNextPage = 56,
    kStrFirstPage = 58,
};

// Sounds of the window system.
enum : uint32_t {
    kSeDecide = 0,
    kSeCursor = 3,
};

char gListText[kListTextChars + 1];
GptTexture* gTestTexture = nullptr;

const char* SystemString(int32_t n) {
    const char* text = strSystemGet(n);
    return text ? text : "";
}

AdvUiSelectState* StateOf(Task* task) {
    return advTaskWork<AdvUiSelectState>(task);
}

// Appends within a line of `limit` characters, never splitting a character.
void Append(char* out, size_t* length, size_t limit, const char* text) {
    // The cut steps back while the first byte left out is a UTF-8 continuation byte. With limit
    // 383, length 382 and a three-byte character, n starts at 1, text[1] is a continuation byte, n
    // falls to 0 and nothing is added. out needs limit + 1 bytes, and length must not start above
    // limit or the subtraction would wrap.
    if (!text) return;
    size_t n = std::strlen(text);
    if (*length + n > limit) {
        n = limit - *length;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out + *length, text, n);
    *length += n;
    out[*length] = '\0';
}

void SetRowText(AdvUiSelectRow* row, const char* text, int32_t colour) {
    AdvTextParam param;
    advTextParamInit(&param);
    param.fontType = advTextFontSlotForLanguage(SlGetLanguage());
    param.color = colour;
    param.spacing = -7;
    param.lineSpacing = -2;
    param.align = kTextAlignCentre;
    param.fontSize = 40;
    advTextItemCreate(&row->item, &param, "advUiSelectText");
    advTextItemSetText(&row->item, text, 1);
    row->textHeight = row->item.height;
}

// Taken means both that the target script has its read flag and that the choice's own bit is set.
// The bit is the one Decide stores, so choice 4 uses 0x10 in both places.
bool TakenBefore(const AdvSelectItem& item, int32_t index) {
    char name[kAdvSelectNameSize + 1] = {};
    std::memcpy(name, item.targetScriptName, kAdvSelectNameSize);
    const AdvProcParams* params = advProcGetParams();
    const uint8_t block = params ? static_cast<uint8_t>(params->textBlock) : 0;
    return advSaveCheckReadFlag(item.targetScriptId, name, block, 0, 0) &&
           advSaveCheckSelectFlag(1u << index);
}

// Up to four choices share one page without a paging row. Beyond that a page takes three: nine
// choices become 0-2 and next, 3-5 and next, 6-8 and first, while five become 0-2 and next, 3-4
// and first.
void Layout(AdvUiSelectState* state, const AdvSelectList* list) {
    const uint32_t n = std::min<uint32_t>(list->count, kAdvSelectItemCount);
    const uint32_t rows = std::min<uint32_t>(n, kAdvUiSelectRows);
    // The first page's row count, paging row included, sets the start for every page, so the
    // column does not jump when the page turns. Four rows have their centres at 139, 299, 459 and
    // 619; a single row sits at 379.
    const float top = kCentreY - static_cast<float>(rows) * kRowStep / 2.0f;
    uint32_t page = 0;
    uint32_t choicesOnPage = 0;
    auto place = [&](uint8_t kind) -> AdvUiSelectRow* {
        AdvUiSelectPage& p = state->page[page];
        AdvUiSelectRow* row = &p.row[p.rowCount];
        row->kind = kind;
        row->x = kCentreX;
        row->y = top + kRowStep * static_cast<float>(p.rowCount);
        ++p.rowCount;
        return row;
    };
    for (uint32_t i = 0; i < n; ++i) {
        if (n > kAdvUiSelectRows && choicesOnPage == 3) {
            SetRowText(place(kAdvSelectRowNextPage), SystemString(kStrNextPage), 0);
            ++page;
            choicesOnPage = 0;
        }
        const AdvSelectItem& item = list->items[i];
        AdvUiSelectRow* row = place(kAdvSelectRowChoice);
        row->choiceIndex = static_cast<int32_t>(i);
        row->targetScriptId = item.targetScriptId;
        std::memcpy(row->targetScriptName, item.targetScriptName, sizeof row->targetScriptName);
        row->targetScriptName[sizeof row->targetScriptName - 1] = '\0';
        char text[kAdvSelectTextSize + 1] = {};
        std::memcpy(text, item.text, kAdvSelectTextSize);
        SetRowText(row, text, TakenBefore(item, static_cast<int32_t>(i)) ? 9 : 0);
        ++choicesOnPage;
    }
    if (n > kAdvUiSelectRows) SetRowText(place(kAdvSelectRowFirstPage), SystemString(kStrFirstPage), 0);
    // The widest text on any page sets one width for all rows, so the boxes keep their size from
    // page to page.
    float width = kMinBoxWidth;
    for (AdvUiSelectPage& p : state->page)
        for (uint32_t r = 0; r < p.rowCount; ++r) width = std::max(width, p.row[r].item.width);
    state->boxWidth = width;
    for (AdvUiSelectPage& p : state->page)
        for (AdvUiSelectRow& row : p.row) row.boxWidth = width;
    // Without a limit both fields stay zero, which is why timed is needed: timeLeft 0 alone would
    // look like a limit that has run out. 1500 ms gives 1.5.
    if (list->timeLimitMs > 0) {
        state->timeLeft = static_cast<float>(list->timeLimitMs) / 1000.0f;
        state->timed = 1;
    }
}

// ---- Drawing ----

void DrawBox(const AdvUiSelectRow& row, bool selected, float alpha, GptTexture* texture) {
    // The box is two fixed 192-wide ends around a middle stretched to m. At boxWidth 608 and x
    // 960, m is 609 and m / 2 is 304, so the pieces run from 464 to 656, 656 to 1265 and 1265 to
    // 1457.
    const int32_t m = static_cast<int16_t>(std::max(row.boxWidth + 1.0f, kMinBoxWidth));
    const float v = selected ? 128.0f : 288.0f;
    const float top = row.y - 82.0f;
    const float bottom = top + 160.0f;
    const float left = row.x - static_cast<float>(m / 2 + 192);
    const float middle = row.x - static_cast<float>(m / 2);
    const float right = middle + static_cast<float>(m);
    uiDrawStretch(left, middle, top, bottom, 0.0f, 0.0f, v, 192.0f, 160.0f, alpha, texture);
    uiDrawStretch(middle, right, top, bottom, 0.0f, 192.0f, v, 608.0f, 160.0f, alpha, texture);
    uiDrawStretch(right, right + 192.0f, top, bottom, 0.0f, 800.0f, v, 192.0f, 160.0f, alpha,
                  texture);
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    const auto* state = reinterpret_cast<const AdvUiSelectState*>(GetTaskUserData(task));
    GptTexture* texture = gTestTexture ? gTestTexture : advResourceGetTexture(kAdvTextureTalk);
    if (!state || !texture || state->active <= 0.0f) return 0;
    gptBeginScreenDraw();
    const AdvUiSelectPage& page = state->page[state->currentPage];
    for (uint32_t r = 0; r < page.rowCount; ++r) {
        const AdvUiSelectRow& row = page.row[r];
        if (!row.item.object) break;
        const bool selected = state->cursorShown && state->selection == static_cast<int32_t>(r);
        DrawBox(row, selected, state->active, texture);
        advTextItemDrawOutlinedWhite(&row.item, row.x, row.y - row.textHeight / 2.0f,
                                     row.alpha * state->active);
    }
    return 0;
}

// ---- Input ----

int32_t RowAt(const AdvUiSelectState* state, float x, float y) {
    // Tests only the page on show. The bounds are inclusive and neighbours share an edge, so the
    // upper row wins there: with centres 139 and 299, y 219 gives row 0.
    const AdvUiSelectPage& page = state->page[state->currentPage];
    for (uint32_t r = 0; r < page.rowCount; ++r) {
        const AdvUiSelectRow& row = page.row[r];
        if (x >= row.x - kHitHalfWidth && x <= row.x + kHitHalfWidth &&
            y >= row.y - kHitHalfHeight && y <= row.y + kHitHalfHeight)
            return static_cast<int32_t>(r);
    }
    return -1;
}

// The sound plays only when the lit row changes, so repeated calls for a mouse moving within one
// row stay quiet.
void Select(AdvUiSelectState* state, int32_t row) {
    if (state->selection != row || !state->cursorShown) wndPlaySe(kSeCursor);
    state->selection = row;
    state->cursorShown = 1;
}

void ClearTouch(AdvUiSelectState* state) {
    state->touchMovedOff = 0;
    state->touchRow = -1;
    state->touchArmed = 0;
}

// True when a touch decides the shown selection.
bool TouchStep(AdvUiSelectState* state) {
    // A press on an unlit row only lights it. Deciding takes a press on the lit row, which arms
    // it, and a release on that same row. Dragging an armed touch onto another row lights that one
    // and sets touchMovedOff, so coming back does not restore the decision; drifting off all rows
    // and back again does not cancel it.
    const int32_t touch = advTouchGetState();
    if (touch == kAdvTouchIdle) {
        ClearTouch(state);
        return false;
    }
    float x = 0.0f, y = 0.0f;
    if (touch != kAdvTouchPress && touch != kAdvTouchMove && touch != kAdvTouchRelease) return false;
    if (!advTouchGetPos(&x, &y, touch)) return false;
    const int32_t row = RowAt(state, x, y);
    const bool onShown = row >= 0 && state->cursorShown && row == state->selection;
    if (row >= 0 && !onShown && (touch == kAdvTouchPress || touch == kAdvTouchMove)) {
        Select(state, row);
        if (state->touchArmed) state->touchMovedOff = 1;
        return false;
    }
    if (onShown && touch == kAdvTouchPress) {
        state->touchRow = row;
        state->touchArmed = 1;
        state->touchMovedOff = 0;
        return false;
    }
    if (onShown && touch == kAdvTouchRelease && state->touchArmed && state->touchRow == row &&
        !state->touchMovedOff) {
        wndPlaySe(kSeDecide);
        return true;
    }
    if (touch == kAdvTouchRelease) ClearTouch(state);
    return false;
}

// The press that took a choice is used up: the novel process, which reads the pad
// after the interface in the same frame, would otherwise take it as a click on the
// page the choice leads to.
void UsePress() {
    if (MkPadState* pad = MkPadGetState(0)) pad->pressed &= ~MkPadDecideMask;
    if (TouchEmulation* mouse = GetTouchEmulation()) mouse->pressed[kMouseLeft] = 0;
}

// With no row lit, a direction only lights the present selection without moving it. After that a
// held key moves by repeat and stops at the ends, while a fresh press wraps: on row 3 of 4,
// holding down stays at 3 and a new press goes to 0. Up wins when both are held.
bool PadStep(AdvUiSelectState* state) {
    const MkPadState* pad = MkPadGetState(0);
    if (!pad) return false;
    const int32_t rows = static_cast<int32_t>(state->page[state->currentPage].rowCount);
    const bool up = pad->IsRepeated(kPadUp) != 0;
    const bool down = pad->IsRepeated(kPadDown) != 0;
    if (!state->cursorShown) {
        if (up || down) {
            state->cursorShown = 1;
            wndPlaySe(kSeCursor);
        }
        return false;
    }
    if (rows > 1 && (up || down)) {
        int32_t next = state->selection + (up ? -1 : 1);
        const bool fresh = pad->IsTriggered(up ? kPadUp : kPadDown) != 0;
        if (next < 0) next = fresh ? rows - 1 : 0;
        if (next >= rows) next = fresh ? 0 : rows - 1;
        if (next != state->selection) {
            state->selection = next;
            wndPlaySe(kSeCursor);
        }
    }
    // Read after the move, so a direction and the decide button in the same frame decide the newly
    // lit row.
    return pad->IsTriggered(MkPadDecideMask) != 0;
}

// The mouse over a row of the page: moving onto it lights it, and a click decides the
// lit row. A click with a still mouse on a row that is not lit lights that row and is
// no decide: a mouse that came to rest before the rows were up would otherwise decide
// the row the keys lit, or nothing while no row is lit.
bool MouseStep(AdvUiSelectState* state) {
    const TouchEmulation* mouse = GetTouchEmulation();
    if (!mouse || mouse->x < 0.0f) return false;
    const int32_t row = RowAt(state, mouse->x, mouse->y);
    if (row < 0) return false;
    const bool pressed = mouse->MouseTriggered(kMouseLeft) != 0;
    // A moving mouse takes the highlight even from the keys, and a click in the same frame decides
    // the row just lit. A resting mouse takes it only with a click.
    if (mouse->dx != 0.0f || mouse->dy != 0.0f) {
        Select(state, row);
    } else if (pressed && (row != state->selection || !state->cursorShown)) {
        Select(state, row);
        return false;
    }
    return pressed && state->cursorShown;
}

// ---- Deciding ----

void WriteChoiceLine(const AdvUiSelectState* state, int32_t chosen) {
    // Pages and rows are walked in the order Layout filled them, so the line follows the list's
    // order and leaves the paging rows out.
    const AdvUiSelectRow* rows[kAdvSelectItemCount] = {};
    uint32_t count = 0;
    for (const AdvUiSelectPage& page : state->page)
        for (uint32_t r = 0; r < page.rowCount; ++r)
            if (page.row[r].kind == kAdvSelectRowChoice && count < kAdvSelectItemCount)
                rows[count++] = &page.row[r];
    float widest = 0.0f;
    for (uint32_t i = 0; i < count && i < 5; ++i) widest = std::max(widest, rows[i]->item.width);
    char line[kBacklogLineChars + 1] = {};
    size_t length = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The sixth choice opens a second column: #Pos, with the widest of the first five plus 40,
        // stands where #n would. A widest text of 420 gives #Pos[460,0]; the choices after it are
        // joined by #n again.
        if (i == 5) {
            char pos[48];
            std::snprintf(pos, sizeof pos, "#Pos[%d,%d]", static_cast<int32_t>(widest) + 40, 0);
            Append(line, &length, kBacklogLineChars, pos);
        } else if (i > 0) {
            Append(line, &length, kBacklogLineChars, "#n");
        }
        Append(line, &length, kBacklogLineChars,
               SystemString(rows[i]->choiceIndex == chosen ? kStrChosenMark : kStrOtherMark));
        Append(line, &length, kBacklogLineChars, rows[i]->item.text);
    }
    advDataBackLogAddSelectLine(line);
}

// Carries out the decision; true when the menu ends.
bool Decide(AdvUiSelectState* state) {
    // SelectProc sets -1 when the time limit runs out. No taken flag is set then, and the backlog
    // gets two system strings instead of the choices.
    if (state->selection < 0) {
        char line[kBacklogLineChars + 1] = {};
        size_t length = 0;
        Append(line, &length, kBacklogLineChars, SystemString(kStrTimeoutFirst));
        Append(line, &length, kBacklogLineChars, SystemString(kStrTimeoutSecond));
        advDataBackLogAddSelectLine(line);
        advDataSelectTimeout();
        return true;
    }
    AdvUiSelectPage& page = state->page[state->currentPage];
    if (state->selection >= static_cast<int32_t>(page.rowCount)) return false;
    const AdvUiSelectRow& row = page.row[state->selection];
    wndPlaySe(kSeDecide);
    if (row.kind != kAdvSelectRowChoice) {
        state->currentPage = row.kind == kAdvSelectRowNextPage
                                 ? std::min(state->currentPage + 1, kAdvUiSelectPages - 1)
                                 : 0;
        // The new page starts with nothing lit, so a press cannot decide anything on it before a
        // row has been lit.
        state->selection = 0;
        state->cursorShown = 0;
        UsePress();
        return false;
    }
    // choiceIndex counts through the whole list, not the page: the second row of the second page
    // is choice 4.
    const int32_t chosen = row.choiceIndex;
    UsePress();
    WriteChoiceLine(state, chosen);
    advSaveSetSelectFlag(static_cast<uint16_t>(1u << chosen));
    advDataSelectDecide(chosen);
    return true;
}

// Covers unused rows too, whose object is still null from the zeroed state. Clearing the pointer
// keeps a second call from destroying the object again.
void DestroyRows(AdvUiSelectState* state) {
    for (AdvUiSelectPage& page : state->page)
        for (AdvUiSelectRow& row : page.row) {
            if (row.item.object) TextDestroy(row.item.object);
            row.item.object = nullptr;
        }
}

uint32_t SelectProc(TaskManager*, uint32_t message, Task* task) {
    AdvUiSelectState* state = StateOf(task);
    switch (message) {
        case kTaskMsgCreate: {
            state = static_cast<AdvUiSelectState*>(
                MemoryAreas::AllocInterfaceLow(sizeof(AdvUiSelectState), kTaskName));
            if (!state) return 1;
            // Zero means no rows, the first page, selection 0, nothing lit and no time limit; the
            // lines below set what must start otherwise.
            std::memset(state, 0, sizeof *state);
            for (AdvUiSelectPage& page : state->page)
                for (AdvUiSelectRow& row : page.row) {
                    row.choiceIndex = -1;
                    row.item.x = 608.0f;
                    row.item.y = 540.0f;
                    row.alpha = 1.0f;
                }
            state->active = 1.0f;
            state->touchRow = -1;
            state->draw = RegisterDrawScreenTask("AdvUiSelect-Draw", kDrawPriority, DrawProc,
                                                 reinterpret_cast<uintptr_t>(state));
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(state));
            return 0;
        }
        case kTaskMsgKill:
            if (!state) return 0;
            ClearTouch(state);
            DestroyRows(state);
            if (state->draw) KillTask(state->draw);
            SetTaskUserData(task, 0);
            MemoryAreas::FreeInterface(state);
            return 0;
        case kTaskMsgStep: {
            if (!state) return kTaskStepKill;
            // An open dialog holds back both the input and the countdown.
            if (!advProcIsDialogClosed()) return kTaskStepWalkChildren;
            bool decided = false;
            // The limit counts down in game time: a frame at rate 0 takes none.
            const float rate = GetFrameRate();
            if (state->timeLeft > 0.0f && rate > 0.0f) state->timeLeft -= 1.0f / rate;
            // Checked before the input, so on the frame the limit runs out a press no longer
            // counts.
            if (state->timed && state->timeLeft <= 0.0f) {
                state->selection = -1;
                decided = true;
            }
            if (!decided && TouchStep(state)) decided = true;
            // An armed touch locks out the pad, so the keys cannot move the highlight away from
            // the row the touch is about to decide.
            if (!decided && !state->touchArmed && PadStep(state)) decided = state->cursorShown;
            if (!decided && MouseStep(state)) decided = true;
            if (decided && Decide(state)) return kTaskStepKill;
            return kTaskStepWalkChildren;
        }
        default:
            return 0;
    }
}

}  // namespace

// Auto mode has one setting for stopping at a menu, and skip has one for each of the skip modes 0
// and 1; with another skip mode value the skipping goes on.
bool advUiSelectOpen() {
    AdvSelectList* list = advDataSelectGetList();
    Task* menu = advInterfaceOpenSelect(list);
    if (advProcIsAutoMode()) {
        if (advConfigGetAutoStopAtSelect()) advProcStopAutoSkip();
    } else if (advProcIsSkipMode()) {
        const uint32_t mode = advConfigGetSkipMode();
        if ((mode == 0 && advConfigGetSkipReadStopAtSelect()) ||
            (mode == 1 && advConfigGetSkipAllStopAtSelect()))
            advProcStopAutoSkip();
    }
    advDataSelectMakeText(gListText, sizeof gListText);
    return menu != nullptr;
}

Task* AdvUiSelect(Task* parent, const AdvSelectList* list) {
    if (!list || list->count == 0) return nullptr;
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, kTaskName, 0, 0, SelectProc, 0);
    // Relies on CreateTask having delivered the create message already; a failed allocation shows
    // up here as a null state.
    AdvUiSelectState* state = StateOf(task);
    if (!state) return nullptr;
    state->list = list;
    Layout(state, list);
    return task;
}

AdvUiSelectState* advUiSelectGetState(Task* menu) {
    return StateOf(menu);
}

void advUiSelectSetActive(Task* menu, bool active) {
    // DrawProc multiplies the alphas by this and draws nothing at 0; SelectProc does not look at
    // it.
    if (AdvUiSelectState* state = StateOf(menu)) state->active = active ? 1.0f : 0.0f;
}

void advUiSelectSetTextureForTest(GptTexture* texture) {
    gTestTexture = texture;
}

const char* advUiSelectGetListText() {
    return gListText;
}

void advTextItemDrawOutlinedWhite(const AdvTextItem* item, float x, float y, float alpha) {
    if (!item) return;
    advTextDrawOutlined(item->object, x, y, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
}

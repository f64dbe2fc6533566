// The game category of the options: skip mode, message-window opacity, text speed and
// the effect switch, and the auto/skip window with the speeds and stop-at-choice rules
// of skipping and of the auto mode. Every change goes into the settings block at once.
#include <cstdint>
#include <cstring>

#include "Game/AdvConfig.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// Also the upper limit of the window opacity, so StepSetting and GameSlider can serve both
// settings with one range, 0 to 10.
constexpr int32_t kSpeedMax = 10;
// Factor for markers that do not have the input, such as the choice of a switch row that is not
// being edited.
constexpr float kMarkDim = 0.65f;

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

// ---- The game window ----

enum GameRow : uint32_t {
    // The values index kGameRowY, kGameRowHelp and kGameRowRect, so a new row needs an entry in
    // all three.
    kRowSkipMode = 0,
    kRowAutoSkip = 1,
    kRowOpacity = 2,
    kRowTextSpeed = 3,
    kRowEffect = 4,
    kRowBack = 5,
};
// This is the count handed to optionStepRow; GameRowValid refuses row 6, so the cursor cannot rest
// there.
constexpr int32_t kGameRows = 7;  // row 6 holds no cell

enum GameState : uint32_t {
    kGameEntry = 0,
    kGameBrowse = 2,
    kGameEditSwitch = 3,
    kGameLeave = 5,
};

// Column 0 is the row's label and columns 1 and 2 are the two choices of a switch row. GameDraw
// adds 1 to the skip mode to get its column, so mode 1 is marked at x = 940.
constexpr int32_t kGameColumnX[4] = {0, 640, 940, 1330};
constexpr int32_t kGameRowY[6] = {0, 68, 136, 204, 272, 408};
constexpr int32_t kGameRowHelp[6] = {26, 32, 59, 63, 67, 79};
// Neighbouring rectangles overlap by a few units, and GameInput stops at the first hit, so the
// upper row wins there.
constexpr OptionRect kGameRowRect[6] = {
    {190, 165, 676, 240}, {190, 233, 676, 308}, {190, 301, 676, 376},
    {190, 369, 676, 444}, {190, 437, 676, 512}, {190, 573, 320, 648},
};
// The two buttons of an edited switch row: row 0 and row 4.
constexpr OptionRect kSkipButtons[2] = {{858, 164, 995, 225}, {1161, 164, 1298, 225}};
constexpr OptionRect kEffectButtons[2] = {{858, 438, 995, 499}, {1161, 438, 1298, 499}};

// The column is 0 while browsing and becomes 1 or 2 while a switch row is edited, where it selects
// the help text of the choice.
struct GameWork {
    char text[512];
    uint32_t column, row;
    WindowRecord* autoSkip;
    uint32_t helpId;
    uint32_t state;
};

// One pending click shared by both states: it opens a switch row while browsing and ends the edit
// once the row is open. GameInit clears it for each new window.
uint8_t gGamePointerDecide = 0;
// The sliders live outside the work and are placed again in every draw, so they outlast a closed
// window.
OptionSlider gOpacitySlider = {};
OptionSlider gTextSpeedSlider = {};

void GameInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<GameWork*>(raw);
    char* t = work->text;
    const size_t n = sizeof work->text;
    // The label positions repeat kGameColumnX and kGameRowY as plain numbers. Moving a row means
    // changing both places, or the cursor will no longer line up with its text.
    optionAppendLabel(t, n, 0, 0, 25);
    optionAppendLabel(t, n, 640, 0, 27);
    optionAppendLabel(t, n, 940, 0, 29);
    optionAppendLabel(t, n, 0, 68, 31);
    optionAppendLabel(t, n, 0, 136, 56);
    optionAppendLabel(t, n, 640, 136, 60);
    optionAppendLabel(t, n, 1330, 136, 61);
    optionAppendLabel(t, n, 0, 204, 62);
    optionAppendLabel(t, n, 640, 204, 64);
    optionAppendLabel(t, n, 1330, 204, 65);
    optionAppendLabel(t, n, 0, 272, 66);
    optionAppendLabel(t, n, 640, 272, 68);
    optionAppendLabel(t, n, 940, 272, 70);
    optionAppendLabel(t, n, 0, 408, 78);
    work->helpId = 26;
    gGamePointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

// Column 0 takes the row's general help, while the choices of the two switch rows have their own:
// row 4 with column 2 gives 71. Row 6 would give 0 instead of reading past the table.
uint32_t GameCellHelp(const GameWork* work) {
    if (work->row == kRowSkipMode && work->column == 1) return 28;
    if (work->row == kRowSkipMode && work->column == 2) return 30;
    if (work->row == kRowEffect && work->column == 1) return 69;
    if (work->row == kRowEffect && work->column == 2) return 71;
    return work->row < 6 ? static_cast<uint32_t>(kGameRowHelp[work->row]) : 0;
}

bool GameRowValid(const void*, int32_t row) {
    return row >= 0 && row <= static_cast<int32_t>(kRowBack);
}

void GameInput(GameWork* work) {
    if (optionPointerActive()) {
        for (uint32_t row = 0; row <= kRowBack; ++row) {
            if (!optionPointerIn(kGameRowRect[row])) continue;
            if (optionLeftPressed()) gGamePointerDecide = 1;
            // Pointing at a row also resets the column, so the cursor and help return to the row's
            // label.
            if (row != work->row || work->column != 0) {
                work->row = row;
                work->column = 0;
                wndPlaySe(3);
            }
            break;
        }
    }
    // Key steps come after the pointer, and the help id is worked out last so that it matches the
    // row finally chosen.
    optionStepRow(&work->row, kGameRows, GameRowValid, nullptr);
    work->helpId = GameCellHelp(work);
}

// Taking a decision clears the pending click even when a key caused it, so one press cannot act
// twice.
bool GameTakeDecide() {
    const bool decide = optionDecide() || gGamePointerDecide;
    if (decide) gGamePointerDecide = 0;
    return decide;
}

// Moves a setting by one and stays silent at the ends: at 10 a step right clamps back to 10, so
// nothing is written and no sound plays.
void StepSetting(uint32_t (*get)(), void (*set)(int32_t)) {
    const int32_t dir = optionHorizontal();
    if (dir == 0) return;
    const int32_t before = static_cast<int32_t>(get());
    const int32_t after = Clamp(before + dir, 0, kSpeedMax);
    if (after == before) return;
    set(after);
    wndPlaySe(3);
}

// While the auto/skip window runs it takes all input, and its help id is passed up for the help
// bar. When it ends it is closed, and this window handles input in the same frame.
void GameBrowse(GameWork* work) {
    if (work->autoSkip != nullptr) {
        if (optionWindowRun(work->autoSkip)) {
            work->helpId = static_cast<uint32_t>(wndGetResult(work->autoSkip));
            return;
        }
        work->autoSkip = wndClose(work->autoSkip);
    }
    GameInput(work);
    // Cancel is tested before the row actions, so a frame with both cancel and decide leaves
    // without opening anything.
    if (optionCancel()) {
        work->state = kGameLeave;
        wndPlaySe(2);
        return;
    }
    switch (work->row) {
        case kRowSkipMode:
        case kRowEffect:
            if (GameTakeDecide()) {
                work->state = kGameEditSwitch;
                wndPlaySe(0);
            }
            break;
        case kRowAutoSkip:
            if (GameTakeDecide()) {
                if (work->autoSkip == nullptr) work->autoSkip = uiOptionAutoSkipCreate();
                wndPlaySe(0);
            }
            break;
        case kRowOpacity:
            // The arrow keys change the value here, while dragging with the pointer is handled by
            // GameSlider during drawing. Both write the same setting.
            StepSetting(advConfigGetWindowAlpha, advConfigSetWindowAlpha);
            break;
        case kRowTextSpeed:
            StepSetting(advConfigGetTextSpeed, advConfigSetTextSpeed);
            break;
        case kRowBack:
            if (GameTakeDecide()) {
                work->state = kGameLeave;
                wndPlaySe(0);
            }
            break;
        default:
            break;
    }
}

void GameEditSwitch(GameWork* work) {
    // Every way out keeps the current choice, cancel included, because the value has been written
    // to the block as it changed. Undoing is left to the back item of the main menu.
    if (optionDecide() || optionCancel() || optionRightPressed() || gGamePointerDecide) {
        gGamePointerDecide = 0;
        work->column = 0;
        work->state = kGameBrowse;
        work->helpId = GameCellHelp(work);
        wndPlaySe(0);
        return;
    }
    const bool skipRow = work->row == kRowSkipMode;
    const OptionRect* buttons = skipRow ? kSkipButtons : kEffectButtons;
    const int32_t before = static_cast<int32_t>(skipRow ? advConfigGetSkipMode()
                                                        : advConfigGetEffectSwitch());
    int32_t value = before;
    for (int32_t k = 0; k < 2; ++k) {
        // Pointing at a button is enough to choose it. A press only marks the click as pending, so
        // the choice is stored in this frame and the edit ends in the next.
        if (!optionPointerIn(buttons[k])) continue;
        // Skip mode: button 0 reads only, 1 skips all. Effects: button 0 on, 1 off.
        value = skipRow ? k : 1 - k;
        if (optionLeftPressed()) gGamePointerDecide = 1;
    }
    const int32_t dir = optionHorizontal();
    // The value follows the screen order, where the effect row has on at the left. Right turns
    // effects from 1 to 1 - 1 = 0, but takes skip mode from 0 to 1. The clamp below absorbs steps
    // past either end.
    value += skipRow ? dir : -dir;
    value = Clamp(value, 0, 1);
    if (skipRow) {
        advConfigSetSkipMode(value);
        // Read back from the setting, so the column shows what was really stored: skip mode 0
        // gives column 1 and help 28.
        work->column = static_cast<uint32_t>(advConfigGetSkipMode()) + 1;
    } else {
        advConfigSetEffectSwitch(value);
        work->column = advConfigGetEffectSwitch() != 0 ? 1 : 2;
    }
    if (value != before) wndPlaySe(3);
    work->helpId = GameCellHelp(work);
}

// Entry falls through, so the first frame already takes input. The leave state reaches the default
// branch, whose false tells the menu to close this window.
bool GameUpdate(void* raw, WindowRecord*) {
    auto* work = static_cast<GameWork*>(raw);
    switch (work->state) {
        case kGameEntry:
        case 1:
            work->state = kGameBrowse;
            [[fallthrough]];
        case kGameBrowse:
            GameBrowse(work);
            return true;
        case kGameEditSwitch:
            GameEditSwitch(work);
            return true;
        default:
            return false;
    }
}

// Places the slider, lets the pointer change the value and draws the result, so the setting is
// edited from the draw path. It is written on every draw, even unchanged, and read again so the
// knob shows the stored value.
void GameSlider(OptionSlider* slider, float x, float y, uint32_t (*get)(), void (*set)(int32_t),
                float alpha) {
    optionSliderPlace(slider, x, y, kSpeedMax);
    int32_t value = static_cast<int32_t>(get());
    optionSliderPointer(slider, value, &value);
    set(value);
    optionSliderDraw(slider, static_cast<int32_t>(get()), alpha);
}

void GameDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const GameWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    const bool editing = work->state == kGameEditSwitch;
    // The marker of the chosen skip mode is always drawn but reaches full strength only while its
    // row is edited.
    const float skipAlpha = (editing && work->row == kRowSkipMode ? 1.0f : kMarkDim) * alpha;
    const uint32_t mode = advConfigGetSkipMode() != 0 ? 1 : 0;
    uiDrawCursor(x - 96.0f + static_cast<float>(kGameColumnX[mode + 1]), y - 16.0f, skipAlpha);
    GameSlider(&gOpacitySlider, x + 800.0f, y + 136.0f + 8.0f, advConfigGetWindowAlpha,
               advConfigSetWindowAlpha, alpha);
    GameSlider(&gTextSpeedSlider, x + 800.0f, y + 204.0f + 8.0f, advConfigGetTextSpeed,
               advConfigSetTextSpeed, alpha);
    const float effectAlpha = (editing && work->row == kRowEffect ? 1.0f : kMarkDim) * alpha;
    const uint32_t effectColumn = advConfigGetEffectSwitch() != 0 ? 1 : 2;
    uiDrawCursor(x - 96.0f + static_cast<float>(kGameColumnX[effectColumn]),
                 y - 16.0f + static_cast<float>(kGameRowY[kRowEffect]), effectAlpha);
    const float rowY = work->row < 6 ? static_cast<float>(kGameRowY[work->row]) : 0.0f;
    // The row cursor dims during an edit, which leaves the edited choice as the one bright marker.
    uiDrawCursor(x - 96.0f, y - 32.0f + rowY, (editing ? kMarkDim : 1.0f) * alpha);
}

// The auto/skip window can still be open when this one is destroyed, for example when the task is
// killed, so it is closed here too.
void GameDestroy(void* raw) {
    auto* work = static_cast<GameWork*>(raw);
    if (work->autoSkip != nullptr) work->autoSkip = wndClose(work->autoSkip);
}

const OptionWindowKind kGameKind = {
    "uiOptionGame", "UI_OPTION_GAME", sizeof(GameWork), 192.0f, 162.0f, 1432.0f, 476.0f, 0.0f,
    optionWorkText<GameWork>, GameInit, GameUpdate, optionWorkHelpId<GameWork>, GameDraw,
    GameDestroy,
};

uint32_t GameProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kGameKind, window, message);
}

// ---- The auto/skip window ----

enum AutoSkipState : uint32_t {
    kAutoEntry = 0,
    kAutoHeaders = 2,
    kAutoGroup = 3,
    kAutoLeave = 4,
};
// Three groups of three rows, 0 to 8, and the back row 9. A header is always at a multiple of 3,
// with its speed row and stop row right after it.
constexpr int32_t kAutoRows = 10;
constexpr int32_t kAutoBackRow = 9;
// Gives the label positions and, through the work's column, the cursor position. AutoDraw places
// the sliders at 400 with a number of its own, so moving them means changing it there.
constexpr int32_t kAutoColumnX[5] = {0, 88, 260, 400, 920};

// One group: its header row, its speed byte and stop-at-choice byte.
struct AutoGroup {
    // Must equal three times the group's place in kAutoGroups, because GroupOfRow finds the group
    // by dividing the row by 3.
    uint32_t header;
    uint32_t (*getSpeed)();
    void (*setSpeed)(int32_t);
    uint32_t (*getStop)();
    void (*setStop)(int32_t);
    int32_t label;           // the header's label
    int32_t helpHeader, helpSpeed, helpStopOn, helpStopOff;
    OptionRect headerRect, speedRect, stopRect;
};

// A switch row's rectangle reaches over its value, which a click there flips.
const AutoGroup kAutoGroups[3] = {
    {0, advConfigGetSkipAllSpeed, advConfigSetSkipAllSpeed, advConfigGetSkipAllStopAtSelect,
     advConfigSetSkipAllStopAtSelect, 39, 40, 41, 42, 43,
     {190, 165, 440, 240}, {190, 233, 440, 308}, {190, 301, 900, 376}},
    {3, advConfigGetSkipReadSpeed, advConfigSetSkipReadSpeed, advConfigGetSkipReadStopAtSelect,
     advConfigSetSkipReadStopAtSelect, 44, 45, 46, 47, 48,
     {190, 369, 440, 444}, {190, 437, 440, 512}, {190, 505, 900, 580}},
    {6, advConfigGetAutoSpeed, advConfigSetAutoSpeed, advConfigGetAutoStopAtSelect,
     advConfigSetAutoStopAtSelect, 49, 50, 51, 52, 53,
     {190, 573, 440, 648}, {190, 641, 440, 716}, {190, 709, 900, 784}},
};
constexpr OptionRect kAutoBackRect = {190, 777, 320, 852};

struct AutoSkipWork {
    char text[512];
    uint32_t column, row;
    uint32_t helpId;
    uint32_t state;
};

uint8_t gAutoPointerDecide = 0;
// Holds a row number and not an index: 3 means the second group. AutoInGroup reads its group from
// here, since the work's row moves while the group is open.
uint8_t gAutoOpenGroup = 0;  // the header row of the group last entered
OptionSlider gAutoSliders[3] = {};

// Row 7 gives 7 / 3 = 2, the third group. The back row belongs to no group and gives null, which
// callers must test.
const AutoGroup* GroupOfRow(uint32_t row) {
    return row < kAutoBackRow ? &kAutoGroups[row / 3] : nullptr;
}

// Builds the whole text again because it contains the current wording of the three stop switches.
// The text is emptied first, since the labels are appended to what is there. The group with header
// 3 starts at y = 204, with its speed at 272 and its stop switch at 340.
void AutoBuildText(AutoSkipWork* work) {
    char* t = work->text;
    const size_t n = sizeof work->text;
    t[0] = '\0';
    for (const AutoGroup& group : kAutoGroups) {
        const int32_t y = 68 * static_cast<int32_t>(group.header);
        optionAppendLabel(t, n, kAutoColumnX[0], y, group.label);
        optionAppendLabel(t, n, kAutoColumnX[1], y + 68, 33);
        optionAppendLabel(t, n, kAutoColumnX[2], y + 68, 34);
        optionAppendLabel(t, n, kAutoColumnX[4], y + 68, 35);
        optionAppendLabel(t, n, kAutoColumnX[1], y + 136, 36);
        optionAppendLabel(t, n, kAutoColumnX[2], y + 136, group.getStop() != 0 ? 37 : 38);
    }
    optionAppendLabel(t, n, kAutoColumnX[0], 68 * kAutoBackRow, 54);
}

// Row 5 is two below header 3, so it gives help 47 or 48 depending on the stored switch. The
// result can change without the row changing, so callers ask again after a flip.
uint32_t AutoRowHelp(uint32_t row) {
    const AutoGroup* group = GroupOfRow(row);
    if (group == nullptr) return 55;
    switch (row - group->header) {
        case 0:
            return static_cast<uint32_t>(group->helpHeader);
        case 1:
            return static_cast<uint32_t>(group->helpSpeed);
        default:
            return static_cast<uint32_t>(group->getStop() != 0 ? group->helpStopOn
                                                                 : group->helpStopOff);
    }
}

void AutoInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<AutoSkipWork*>(raw);
    AutoBuildText(work);
    work->helpId = AutoRowHelp(0);
    gAutoPointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

// Accepts rows 0, 3, 6 and 9, so the stepping skips the rows inside the groups and still reaches
// the back row.
bool AutoHeaderValid(const void*, int32_t row) {
    return row % 3 == 0;
}

bool AutoTakeDecide() {
    const bool decide = optionDecide() || gAutoPointerDecide;
    if (decide) gAutoPointerDecide = 0;
    return decide;
}

void AutoHeaders(AutoSkipWork* work) {
    if (optionPointerActive()) {
        // The order matters: the rectangle at index k stands for row 3 * k, so the back rectangle
        // at index 3 maps to row 9.
        const OptionRect rects[4] = {kAutoGroups[0].headerRect, kAutoGroups[1].headerRect,
                                     kAutoGroups[2].headerRect, kAutoBackRect};
        for (uint32_t k = 0; k < 4; ++k) {
            if (!optionPointerIn(rects[k])) continue;
            if (optionLeftPressed()) gAutoPointerDecide = 1;
            if (work->row != 3 * k) {
                work->row = 3 * k;
                wndPlaySe(3);
            }
            break;
        }
    }
    optionStepRow(&work->row, kAutoRows, AutoHeaderValid, nullptr);
    work->helpId = AutoRowHelp(work->row);
    if (optionCancel()) {
        work->state = kAutoLeave;
        wndPlaySe(2);
        return;
    }
    if (!AutoTakeDecide()) return;
    // Stored before the row moves on to the speed row, while it still names the header.
    gAutoOpenGroup = static_cast<uint8_t>(work->row);
    if (work->row == kAutoBackRow) {
        work->state = kAutoLeave;
    } else {
        work->row += 1;
        work->column = 1;
        work->state = kAutoGroup;
        work->helpId = AutoRowHelp(work->row);
    }
    wndPlaySe(0);
}

// Handles the two rows of the open group, using the same code for all three through the functions
// in AutoGroup. A change is written at once, and cancel returns to the header without undoing it.
void AutoInGroup(AutoSkipWork* work, WindowRecord* window) {
    const AutoGroup* group = GroupOfRow(gAutoOpenGroup);
    if (group == nullptr) {
        work->state = kAutoHeaders;
        return;
    }
    const uint32_t first = group->header + 1, second = group->header + 2;
    if (optionPointerActive()) {
        // Pointing at the speed row just selects it, as its value is dragged on the slider in
        // AutoDraw. A press on the stop row is kept as a decision and flips the switch further
        // down.
        if (optionPointerIn(group->speedRect)) {
            work->row = first;
        } else if (optionPointerIn(group->stopRect)) {
            work->row = second;
            if (optionLeftPressed()) gAutoPointerDecide = 1;
        }
    }
    const int32_t dir = optionVertical();
    if (dir != 0) {
        const bool fresh = optionTriggered(dir > 0 ? kOptionDown : kOptionUp) != 0;
        // Taken after the pointer has moved the row, so the sound here is for key moves alone. A
        // held key stops at the end of the pair: in the group with header 3, down rests on row 5
        // and a fresh press wraps to row 4.
        const uint32_t before = work->row;
        if (dir > 0 && work->row == first) work->row = second;
        else if (dir > 0 && work->row == second && fresh) work->row = first;
        else if (dir < 0 && work->row == second) work->row = first;
        else if (dir < 0 && work->row == first && fresh) work->row = second;
        if (work->row != before) wndPlaySe(3);
    }
    work->helpId = AutoRowHelp(work->row);
    wndSetResult(window, static_cast<int32_t>(work->helpId));
    if (optionCancel()) {
        work->row = group->header;
        work->column = 0;
        work->state = kAutoHeaders;
        work->helpId = AutoRowHelp(work->row);
        wndPlaySe(2);
        return;
    }
    if (work->row == first) {
        const int32_t step = optionHorizontal();
        if (step == 0) return;
        const int32_t before = static_cast<int32_t>(group->getSpeed());
        const int32_t after = Clamp(before + step, 0, kSpeedMax);
        if (after == before) return;
        group->setSpeed(after);
        wndPlaySe(3);
        return;
    }
    if (work->row != second) return;
    // The stop-at-choice switch: decide flips it; left stops at a choice and right goes
    // on past it, as the game window's switches take left and right.
    const int32_t before = group->getStop() != 0 ? 1 : 0;
    // A decision takes precedence over left and right in the same frame. It flips the value,
    // whereas a direction sets a fixed one, so pressing left when the switch is already 1 changes
    // nothing.
    const bool decided = AutoTakeDecide();
    const int32_t step = decided ? 0 : optionHorizontal();
    const int32_t after = decided ? 1 - before : step < 0 ? 1 : step > 0 ? 0 : before;
    if (after == before) return;
    group->setStop(after);
    // The switch's wording and its help both depend on the stored value, so they are rebuilt after
    // the setter, and then the window is handed the new text.
    AutoBuildText(work);
    work->helpId = AutoRowHelp(work->row);
    optionWindowSetText(window);
    wndPlaySe(decided ? 0 : 3);
}

bool AutoUpdate(void* raw, WindowRecord* window) {
    auto* work = static_cast<AutoSkipWork*>(raw);
    wndSetResult(window, static_cast<int32_t>(work->helpId));
    switch (work->state) {
        case kAutoEntry:
        case 1:
            work->state = kAutoHeaders;
            [[fallthrough]];
        case kAutoHeaders:
            AutoHeaders(work);
            return true;
        case kAutoGroup:
            AutoInGroup(work, window);
            return true;
        default:
            return false;
    }
}

void AutoDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const AutoSkipWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    for (int32_t g = 0; g < 3; ++g) {
        const AutoGroup& group = kAutoGroups[g];
        OptionSlider* slider = &gAutoSliders[g];
        // The speed row is one below the header: for header 3 the slider stands at y + 68 * 4 + 8
        // = y + 280.
        optionSliderPlace(slider, x + 400.0f, y + 68.0f * static_cast<float>(group.header + 1) + 8.0f,
                          kSpeedMax);
        int32_t value = static_cast<int32_t>(group.getSpeed());
        optionSliderPointer(slider, value, &value);
        // As in the game window, drawing also stores the pointer's value. All three sliders are
        // handled in each draw, so one can be dragged without opening its group.
        group.setSpeed(value);
        optionSliderDraw(slider, static_cast<int32_t>(group.getSpeed()), alpha);
    }
    // Inside a group the cursor stands at x - 96 + 88 + 64 = x + 56, just left of the indented
    // labels at x + 88.
    const float shift = work->state == kAutoGroup ? 64.0f : 0.0f;
    const uint32_t column = work->column < 5 ? work->column : 0;
    uiDrawCursor(x - 96.0f + static_cast<float>(kAutoColumnX[column]) + shift,
                 y - 32.0f + 68.0f * static_cast<float>(work->row), alpha);
}

// The last entry, the destroy function, is null because this window opens no child windows that
// would need closing.
const OptionWindowKind kAutoSkipKind = {
    "uiOptionGameAutoSkip", "UI_OPTION_GAME_AUTOSKIP", sizeof(AutoSkipWork), 192.0f, 162.0f,
    1032.0f, 680.0f, 0.0f, optionWorkText<AutoSkipWork>, AutoInit, AutoUpdate,
    optionWorkHelpId<AutoSkipWork>, AutoDraw, nullptr,
};

uint32_t AutoSkipProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kAutoSkipKind, window, message);
}

}  // namespace

WindowRecord* uiOptionGameCreate() {
    return optionWindowCreate(&kGameKind, GameProc);
}

WindowRecord* uiOptionAutoSkipCreate() {
    return optionWindowCreate(&kAutoSkipKind, AutoSkipProc);
}

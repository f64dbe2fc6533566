/*
 * Runs the options from opening to closing: a task steps a small state machine that opens the
 * category menu and the help bar, waits for the menu's answer, then applies or undoes the settings
 * and waits for a save if one was started. The menu reports through two separate channels: its
 * window result carries the help id under the cursor, while its work holds the answer that ends
 * the options. The category windows write straight into the shared settings block, so undoing
 * depends on the snapshot taken when the task is created, before the menu opens. The menu takes a
 * second snapshot of its own to decide whether leaving needs a question.
 */
#include "Game/screens/options/UiOption.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvHost.h"
#include "Game/AdvSave.h"
#include "Game/AppServices.h"
#include "Game/scene/AdvSound.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

// The widths of the first ten entries are all different, which FillVideoState relies on when it
// finds the current size by width alone. The last entry repeats index 4 and lies outside
// kOptionResolutionCount, so that search never returns it.
const OptionResolution OptionResolutionTable[kOptionResolutionCount + 1] = {
    {1920, 1080}, {1600, 900}, {1366, 768}, {1360, 765}, {1280, 720}, {1152, 648},
    {1024, 576},  {800, 450},  {720, 405},  {640, 360},  {1280, 720},
};

// The record has static storage, so the pointer stays valid after the options close.
// FillVideoState overwrites its contents each time the options open.
OptionVideoState* optionVideoState() {
    static OptionVideoState state{};
    return &state;
}

// The cap keeps loops over the voice entries inside the block even if the table lists more
// characters; with 70 in the table and room for 64, the count is 64. HelpText uses the same count
// to check a character index.
uint32_t optionVoiceCharaCount() {
    return std::min(dbOptionVoiceCount(), kAdvConfigVoiceCount);
}

void optionStopVoices() {
    advSoundStopVoice(0.0f);
}

// ---- The settings block ----

namespace {

// The bytes of the block after the voices that "changed" compares (261 and 270 are
// not saved settings of the options).
constexpr uint32_t kComparedBytes[] = {260, 262, 263, 264, 265, 266, 267,
                                       268, 269, 271, 272, 273, 274};
// One past the last key assignment byte, at four bytes a slot. The subtraction in
// uiOptionConfigChanged turns it back into a length for the comparison.
constexpr uint32_t kKeyBytesEnd = kAdvConfigKeyAssign + kAdvConfigKeySlots * 4;

}  // namespace

// Returns at the first difference found. A null block or snapshot counts as unchanged, so the
// controller then starts no save. A setting added to the block must be covered by one of these
// comparisons, or changing it alone will not be saved.
bool uiOptionConfigChanged(const uint8_t* snapshot) {
    const uint8_t* block = advSaveGetConfig();
    if (block == nullptr || snapshot == nullptr) return false;
    // The end is inclusive, so the volume bytes must stay contiguous, from the BGM volume up to
    // the movie volume.
    for (uint32_t i = kAdvConfigBgmVolume; i <= kAdvConfigMovieVolume; ++i)
        if (block[i] != snapshot[i]) return true;
    const uint32_t voices = optionVoiceCharaCount();
    // Just the on and volume bytes of each entry are compared. Entries past the voiced characters
    // are skipped, so a difference there does not cause a save.
    for (uint32_t v = 0; v < voices; ++v) {
        const uint32_t at = kAdvConfigVoices + v * kAdvConfigVoiceSize;
        if (block[at + kAdvVoiceOn] != snapshot[at + kAdvVoiceOn] ||
            block[at + kAdvVoiceVolume] != snapshot[at + kAdvVoiceVolume])
            return true;
    }
    for (uint32_t at : kComparedBytes)
        if (block[at] != snapshot[at]) return true;
    return std::memcmp(block + kAdvConfigKeyAssign, snapshot + kAdvConfigKeyAssign,
                       kKeyBytesEnd - kAdvConfigKeyAssign) != 0;
}

// Copies the whole block, including the bytes that uiOptionConfigChanged leaves out, so back
// undoes those too. The apply call must follow the copy, because until then the program may still
// be running with the edited values.
void uiOptionConfigRestore(const uint8_t* snapshot) {
    uint8_t* block = advSaveGetConfig();
    if (block == nullptr || snapshot == nullptr) return;
    std::memcpy(block, snapshot, kAdvConfigSize);
    advHostApplyConfig();
}

// ---- The help bar ----

namespace {

// The window style centres it on y, so a height of 128 reaches from 952 to 1080.
constexpr float kHelpCentreY = 1016.0f;
constexpr float kHelpWidth = 1920.0f, kHelpHeight = 128.0f;
// These two help entries are shared by all voiced characters. Their id carries the character's
// index in the high 16 bits, and HelpText puts the name before the text.
constexpr int32_t kHelpVoiceVolume = 109;
constexpr int32_t kHelpVoiceSwitch = 118;

uint32_t HelpProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    switch (message) {
        case kWndMsgCreated:
            optionWindowFont(window);
            wndSetTextPos(window, 32.0f, 32.0f);
            return 0;
        case kWndMsgDraw: {
            const float alpha = wndGetAlpha(window);
            // Written as a negated test so that a NaN alpha also skips the drawing.
            if (!(alpha > 0.0f)) return 0;
            float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
            wndGetPos(window, &x, &y);
            wndGetSize(window, &width, &height);
            // The y position is the window's centre, so half the height is taken off to reach its
            // top. With the values above the bar is drawn at 1016 - 64 + 18 = 970.
            uiDrawBar(x, y - height / 2.0f + 18.0f, 0.0f, width, alpha);
            return 0;
        }
        case kWndMsgFreed:
            wndSetWork(window, nullptr);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

WindowRecord* uiOptionHelpCreate(const char* text) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "uiOptionHelp";
    descriptor.type = 0;
    descriptor.style = kWndStyleCentreY;
    descriptor.x = 0.0f;
    descriptor.y = kHelpCentreY;
    descriptor.width = kHelpWidth;
    descriptor.height = kHelpHeight;
    descriptor.proc = HelpProc;
    WindowRecord* window = wndCreate(&descriptor);
    if (window != nullptr) wndSetText(window, text);
    return window;
}

namespace {

// The help text of a help id word: the entry of the low 16 bits, with the character's
// name in front for the per-character entries.
void HelpText(UiOptionWork* work, int32_t id) {
    // Cleared first, so a per-character id without a matching record shows an empty bar instead of
    // the previous text.
    work->helpText[0] = '\0';
    // An id of 0x0002006D gives entry 0x6D = 109, the voice volume text, and character index 2.
    const int32_t entry = id & 0xFFFF;
    const char* body = strOptionGet(entry);
    if (entry == kHelpVoiceVolume || entry == kHelpVoiceSwitch) {
        // The cast to unsigned comes before the shift, so an id with its top bit set gives a large
        // index that fails the range check, not a negative one.
        const uint32_t index = static_cast<uint32_t>(id) >> 16;
        const void* record = index < optionVoiceCharaCount() ? dbOptionVoiceGet(index) : nullptr;
        if (record == nullptr) return;
        // Name and text are passed as arguments and not as the format, so percent signs in them
        // print as they are. A result longer than the buffer is cut and still ends in a zero.
        std::snprintf(work->helpText, sizeof work->helpText, "%s%s",
                      dbOptionVoiceGetName(record), body);
        return;
    }
    std::snprintf(work->helpText, sizeof work->helpText, "%s", body);
}

// The help window's own result serves as the memory of the id last shown. The text is rebuilt when
// the menu's id differs from it, so a resting cursor costs one comparison a frame. A string that
// changes while its id stays the same is not picked up.
void HelpUpdate(UiOptionWork* work) {
    if (work->top == nullptr || work->help == nullptr) return;
    const int32_t id = wndGetResult(work->top);
    if (id == wndGetResult(work->help)) return;
    HelpText(work, id);
    wndSetText(work->help, work->helpText);
    wndInvalidate(work->help);
    wndSetResult(work->help, id);
}

}  // namespace

// ---- The category menu ----

namespace {

// The five category items must stay consecutive and in this order, because TopDecide subtracts
// kTopGame to index its table of create functions.
enum TopItem : uint32_t {
    kTopNone = 0,
    kTopGame = 1,
    kTopSound = 2,
    kTopVoice = 3,
    kTopKeyConfig = 4,
    kTopVideo = 5,
    kTopDefaults = 6,
    kTopOk = 7,
    kTopBack = 8,
};
constexpr int32_t kTopColumns = 2, kTopRows = 7;

enum TopState : uint32_t {
    kTopEntry = 0,
    kTopRunning = 2,
    kTopAnswered = 3,
    kTopFinished = 4,
};
// Remembers which question is open, since both share one confirmation window and the same answer
// codes.
enum TopConfKind : uint32_t {
    kTopConfDefaults = 0,
    kTopConfBack = 2,
};

// Text positions are relative to the window, while the rectangle is in the coordinates the pointer
// test uses. Moving a cell means changing both: one row down adds 68 to textY and to the
// rectangle's top and bottom.
struct TopCell {
    uint32_t item;
    int32_t label;
    int32_t textX, textY;
    int32_t help;
    OptionRect rect;
};

// The grid by column and row; item 0 marks an empty cell.
const TopCell kTopGrid[kTopColumns][kTopRows] = {
    {
        {kTopGame, 9, 0, 0, 10, {190, 165, 440, 240}},
        {kTopSound, 11, 0, 68, 12, {190, 233, 440, 308}},
        {kTopVoice, 13, 0, 136, 14, {190, 301, 440, 376}},
        {kTopKeyConfig, 15, 0, 204, 16, {190, 369, 440, 444}},
        {kTopVideo, 176, 0, 272, 177, {190, 437, 440, 512}},
        {kTopDefaults, 19, 0, 408, 20, {190, 573, 440, 648}},
        {kTopOk, 21, 0, 476, 22, {190, 641, 320, 716}},
    },
    {
        {}, {}, {}, {}, {}, {},
        {kTopBack, 23, 300, 476, 24, {485, 641, 620, 716}},
    },
};

// The snapshot here is the menu's own and is used just to tell whether back has anything to undo.
// The actual undo uses the controller's copy in UiOptionWork.
struct TopWork {
    char text[512];
    uint32_t column, row;
    uint8_t cursorVisible;
    WindowRecord* child;
    uint32_t confKind;
    WindowRecord* conf;
    char confMessage[512];
    uint8_t snapshot[kAdvConfigSize];
    uint32_t helpId;
    uint32_t result;  // 0 none, 1 OK, 2 back
    uint32_t state;
};

// Set by a left press on a cell and taken by TopUpdate as a decision. It lives outside the work,
// so TopInit has to clear it or a press from an earlier opening could decide at once.
uint8_t gTopPointerDecide = 0;

const TopCell& Cell(uint32_t column, uint32_t row) {
    return kTopGrid[column][row];
}

// Takes signed values so that the steps in TopMove can run off either edge and get false instead
// of reading outside the grid.
bool HasItem(int32_t column, int32_t row) {
    return column >= 0 && column < kTopColumns && row >= 0 && row < kTopRows &&
           kTopGrid[column][row].item != kTopNone;
}

void TopInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<TopWork*>(raw);
    for (const auto& column : kTopGrid)
        for (const TopCell& cell : column)
            if (cell.item != kTopNone)
                optionAppendLabel(work->text, sizeof work->text, cell.textX, cell.textY, cell.label);
    // Without a block the snapshot is not filled; TopBack tests for the missing block before
    // comparing, so it never reads it.
    if (const uint8_t* block = advSaveGetConfig()) std::memcpy(work->snapshot, block, kAdvConfigSize);
    work->helpId = 10;
    gTopPointerDecide = 0;
    // Help 10 belongs to the game item at column 0, row 0. Publishing it here gives the help bar
    // an id to show before the cursor first moves.
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

void TopFollowCursor(TopWork* work) {
    work->helpId = static_cast<uint32_t>(Cell(work->column, work->row).help);
}

// Right / left step the column (wrapping on a fresh press); down / up step the row,
// each row taking its item at the column or, when that cell is empty, to its left.
void TopMove(TopWork* work) {
    // The start cell is kept so that a search without a hit can return to it and so that the move
    // sound plays just for a real change.
    const int32_t startColumn = static_cast<int32_t>(work->column);
    const int32_t startRow = static_cast<int32_t>(work->row);
    int32_t column = startColumn, row = startRow;
    const int32_t horizontal = optionHorizontal();
    const int32_t vertical = optionVertical();
    // Horizontal input wins when both directions are held, since the vertical branch runs only
    // without it.
    if (horizontal != 0) {
        const bool fresh = optionTriggered(horizontal > 0 ? kOptionRight : kOptionLeft) != 0;
        for (;;) {
            column += horizontal;
            if (column >= kTopColumns || column < 0) {
                if (!fresh) {
                    column = startColumn;
                    break;
                }
                column = column < 0 ? kTopColumns - 1 : 0;
            }
            // Stops at the next item or back at the start. From the sound row a fresh right finds
            // column 1 empty, wraps to column 0 and ends where it began; from OK it reaches back
            // in one step.
            if (column == startColumn || HasItem(column, row)) break;
        }
    } else if (vertical != 0) {
        const bool fresh = optionTriggered(vertical > 0 ? kOptionDown : kOptionUp) != 0;
        int32_t searchColumn = startColumn;
        // The guard bounds the search at 15 passes, one more than the grid has cells, so the loop
        // ends whatever the layout.
        for (int32_t guard = 0; guard < kTopRows * kTopColumns + 1; ++guard) {
            row += vertical;
            if (row >= kTopRows || row < 0) row = fresh ? (row < 0 ? kTopRows - 1 : 0) : startRow;
            // Coming round to the starting row means no other row had an item, so the search moves
            // one column left and gives up once none remain. At OK a held down is kept on row 6,
            // the search column drops to -1 and the cursor stays.
            if (row == startRow) {
                if (--searchColumn < 0) {
                    column = startColumn;
                    break;
                }
            }
            // Looks from the search column leftwards. Up from back tries column 1 of row 5, which
            // is empty, and takes the defaults item in column 0.
            int32_t found = -1;
            for (int32_t c = searchColumn; c >= 0 && found < 0; --c)
                if (HasItem(c, row)) found = c;
            if (found >= 0) {
                column = found;
                break;
            }
        }
        if (!HasItem(column, row)) {
            column = startColumn;
            row = startRow;
        }
    }
    if (column != startColumn || row != startRow) {
        work->column = static_cast<uint32_t>(column);
        work->row = static_cast<uint32_t>(row);
        wndPlaySe(3);
    }
}

void TopPointer(TopWork* work) {
    if (!optionPointerActive()) return;
    static const uint32_t kOrder[] = {kTopGame, kTopSound, kTopVoice, kTopKeyConfig,
                                      kTopVideo, kTopDefaults, kTopOk, kTopBack};
    // The first rectangle hit wins, which matters because neighbouring rows overlap: a pointer at
    // y = 236 lies in both the game row (165 to 240) and the sound row (233 to 308) and selects
    // game.
    for (uint32_t item : kOrder) {
        for (uint32_t column = 0; column < kTopColumns; ++column)
            for (uint32_t row = 0; row < kTopRows; ++row) {
                const TopCell& cell = Cell(column, row);
                if (cell.item != item || !optionPointerIn(cell.rect)) continue;
                // Noted before the position check, so a press counts on the cell that already has
                // the cursor as well as on a new one.
                if (optionLeftPressed()) gTopPointerDecide = 1;
                if (column != work->column || row != work->row) {
                    work->column = column;
                    work->row = row;
                    wndPlaySe(3);
                }
                return;
            }
    }
}

// Leaves at once when the block equals the menu's snapshot or there is no block; otherwise it
// opens the question, and TopConfPoll finishes the job in a later frame. This compares every byte,
// so it can ask about a change that uiOptionConfigChanged would not save.
void TopBack(TopWork* work) {
    work->cursorVisible = 0;
    const uint8_t* block = advSaveGetConfig();
    if (block == nullptr || std::memcmp(block, work->snapshot, kAdvConfigSize) == 0) {
        work->result = 2;
        work->state = kTopAnswered;
        return;
    }
    work->confKind = kTopConfBack;
    optionConfOpen(&work->conf, work->confMessage, sizeof work->confMessage, strOptionGet(174));
}

// True while the confirmation holds the menu, and in the frame its yes to back ends it.
// Any other answer gives the menu back at once: its input runs in the same frame, so a
// key pressed as the answer comes is not lost.
bool TopConfPoll(TopWork* work) {
    if (work->conf == nullptr) return false;
    const int32_t answer = confGetResult(work->conf);
    if (answer == 0) return true;
    work->conf = wndClose(work->conf);
    // When a click and cancel fall in the same frame, TopUpdate handles cancel and leaves the
    // click pending. Without this line that old click would trigger the cell under the cursor as
    // soon as the question closes.
    gTopPointerDecide = 0;
    if (work->confKind == kTopConfBack && answer == 1) {
        work->cursorVisible = 0;
        work->result = 2;
        work->state = kTopAnswered;
        return true;
    }
    // The reset changes the live block but neither snapshot, so the player can still undo it with
    // back. Without host callbacks a yes does nothing.
    if (work->confKind == kTopConfDefaults && answer == 1 && advHostGetCallbacks() != nullptr) {
        advHostResetConfig();
        advHostApplyConfig();
    }
    return false;
}

// True while a category window holds the menu.
bool TopChildPoll(TopWork* work) {
    if (work->child == nullptr) return false;
    if (optionWindowRun(work->child)) {
        // The controller reads help ids from the menu window alone, so the child's id is passed up
        // through the menu's helpId. TopFollowCursor puts the menu's own id back once the child
        // ends.
        work->helpId = static_cast<uint32_t>(wndGetResult(work->child));
        return true;
    }
    work->child = wndClose(work->child);
    TopFollowCursor(work);
    return false;
}

void TopDecide(TopWork* work) {
    switch (Cell(work->column, work->row).item) {
        case kTopGame:
        case kTopSound:
        case kTopVoice:
        case kTopKeyConfig:
        case kTopVideo: {
            static WindowRecord* (*const kOpen[])() = {uiOptionGameCreate, uiOptionSoundCreate,
                                                       uiOptionVoiceCreate, uiOptionKeyConfigCreate,
                                                       uiOptionVideoCreate};
            work->cursorVisible = 0;
            // Voice is item 3, so it takes index 2, uiOptionVoiceCreate. If the create function
            // returns null, child stays null and the menu takes input again on the next frame.
            work->child = kOpen[Cell(work->column, work->row).item - kTopGame]();
            break;
        }
        case kTopDefaults:
            work->cursorVisible = 0;
            work->confKind = kTopConfDefaults;
            optionConfOpen(&work->conf, work->confMessage, sizeof work->confMessage,
                           strOptionGet(173));
            break;
        case kTopOk:
            work->cursorVisible = 0;
            work->result = 1;
            work->state = kTopAnswered;
            break;
        case kTopBack:
            TopBack(work);
            break;
        default:
            break;
    }
    wndPlaySe(0);
}

// An open question or category window is polled first and, while it lasts, keeps input from the
// menu. The frame that sets an answer still returns true, and false follows from the next one,
// which leaves the controller a running frame in which to read the answer.
bool TopUpdate(void* raw, WindowRecord*) {
    auto* work = static_cast<TopWork*>(raw);
    switch (work->state) {
        case kTopEntry:
        case 1:
            work->state = kTopRunning;
            work->cursorVisible = 1;
            break;
        case kTopAnswered:
            work->state = kTopFinished;
            return false;
        case kTopFinished:
            return false;
        default:
            break;
    }
    if (TopConfPoll(work)) return true;
    if (TopChildPoll(work)) return true;
    work->cursorVisible = 1;
    TopPointer(work);
    TopMove(work);
    TopFollowCursor(work);
    if (optionCancel()) {
        // The first cancel only moves the cursor to back; a second one there acts as back. One
        // stray press therefore cannot leave the menu.
        if (Cell(work->column, work->row).item != kTopBack) {
            work->column = 1;
            work->row = kTopRows - 1;
            TopFollowCursor(work);
        } else {
            TopBack(work);
        }
        wndPlaySe(2);
        return true;
    }
    if (optionDecide() || gTopPointerDecide) {
        gTopPointerDecide = 0;
        TopDecide(work);
    }
    return true;
}

void TopDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const TopWork*>(raw);
    // The frame starts 50 further left and is 50 wider, so its right edge stays at the window's
    // edge.
    uiDrawWindowFrame(x - 50.0f, y, 0.0f, width + 50.0f, height, alpha);
    if (!work->cursorVisible) return;
    const TopCell& cell = Cell(work->column, work->row);
    uiDrawCursor(x - 96.0f + static_cast<float>(cell.textX), y - 32.0f + static_cast<float>(cell.textY),
                 alpha);
}

// The task can be killed while a category window or question is open, so both are closed here as
// well as in the polling functions.
void TopDestroy(void* raw) {
    auto* work = static_cast<TopWork*>(raw);
    if (work->child != nullptr) work->child = wndClose(work->child);
    if (work->conf != nullptr) work->conf = wndClose(work->conf);
}

const OptionWindowKind kTopKind = {
    "uiOptionTop", "UI_OPTION_TOP", sizeof(TopWork), 192.0f, 162.0f, 640.0f, 580.0f, 0.0f,
    optionWorkText<TopWork>, TopInit, TopUpdate, optionWorkHelpId<TopWork>, TopDraw, TopDestroy,
};

uint32_t TopProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kTopKind, window, message);
}

}  // namespace

WindowRecord* uiOptionTopCreate() {
    return optionWindowCreate(&kTopKind, TopProc);
}

// A window without work gives 0, which the controller takes as no answer yet.
uint32_t uiOptionTopGetResult(WindowRecord* top) {
    const auto* work = static_cast<const TopWork*>(wndGetWork(top));
    return work != nullptr ? work->result : 0;
}

// ---- The controller ----

namespace {

void FillVideoState() {
    // The comma expression in a static initialiser reads the desktop width once per program run;
    // later openings keep that first value.
    static const bool desktopRead = (optionReadDesktopWidth(), true);
    (void)desktopRead;
    OptionVideoState* video = optionVideoState();
    *video = OptionVideoState{};
    float width = 0.0f, height = 0.0f;
    libWinGetWindowSize(&width, &height);
    // A window 1366 wide gives index 2. A width not in the table leaves the index at 0 from the
    // reset above, which is the 1920 x 1080 entry.
    for (int32_t i = 0; i < kOptionResolutionCount; ++i)
        if (static_cast<float>(OptionResolutionTable[i].width) == width)
            video->sizeEntry = video->sizeSelected = static_cast<uint32_t>(i);
    video->modeEntry = video->modeSelected = libWinGetScreenMode();
    video->movieEntry = video->movieSelected = UtilMovieGetResolution();
}

void OptionInit(UiOptionWork* work) {
    if (const uint8_t* block = advSaveGetConfig()) std::memcpy(work->snapshot, block, kAdvConfigSize);
    // The menus need directions from the first stick, so the player's mode is put aside until
    // OptionFree. The flag records that a mode was really saved; without a pad there is nothing to
    // put back.
    if (MkPadState* pad = MkPadGetState(0)) {
        work->savedStickMode = pad->GetStickDirectionMode();
        pad->SetStickDirectionMode(kMkPadDirectionsStick1);
        work->stickModeSaved = 1;
    }
    FillVideoState();
}

// Accepts null because the kill message can arrive after a step has already freed the work.
// Windows still open at this point, as when the task is killed early, are destroyed here.
void OptionFree(UiOptionWork* work) {
    if (work == nullptr) return;
    if (work->stickModeSaved)
        if (MkPadState* pad = MkPadGetState(0)) pad->SetStickDirectionMode(work->savedStickMode);
    if (work->top != nullptr) work->top = wndDestroy(work->top);
    if (work->help != nullptr) work->help = wndDestroy(work->help);
    MemoryAreas::FreeInterface(work);
}

// Called when the answer arrives and again when the save is done. The pointers are replaced by
// what wndClose returns, and the null tests let the second call pass over closed windows.
void CloseWindows(UiOptionWork* work) {
    if (work->top != nullptr) work->top = wndClose(work->top);
    if (work->help != nullptr) work->help = wndClose(work->help);
}

// The first child of the save's kind, or null.
Task* SaveChild(Task* task) {
    for (Task* child = task->firstChild; child != nullptr; child = child->next)
        if (GetTaskKind(child) == kUiOptionSaveKind) return child;
    return nullptr;
}

// One frame; true once the options have ended.
bool OptionUpdate(UiOptionWork* work) {
    // The start state falls through, so the menu already runs in the frame that creates it. Each
    // window is created just when its pointer is null.
    switch (work->state) {
        case kUiOptionStart:
        case 1:
            if (work->top == nullptr) work->top = uiOptionTopCreate();
            if (work->help == nullptr) work->help = uiOptionHelpCreate("");
            work->state = kUiOptionRunning;
            [[fallthrough]];
        case kUiOptionRunning: {
            if (!optionWindowRun(work->top)) return false;
            // Repeated every running frame so that category windows opened later do not cover the
            // help bar.
            wndBringToFront(work->help);
            HelpUpdate(work);
            const uint32_t result = uiOptionTopGetResult(work->top);
            if (result == 0) return false;
            // OK applies the settings even when nothing differs, while the save depends on the
            // comparison with the snapshot. The save becomes a child of this task, which is how
            // the next state finds it.
            if (result == 1) {
                advHostApplyConfig();
                if (uiOptionConfigChanged(work->snapshot))
                    SlSystemDataSave(work->task, static_cast<int32_t>(kUiOptionSaveKind));
            } else {
                uiOptionConfigRestore(work->snapshot);
            }
            // Back goes through the saving state too: no save child is found there, so the options
            // end on the next step.
            work->state = kUiOptionSaving;
            CloseWindows(work);
            return false;
        }
        case kUiOptionSaving: {
            // A busy save holds the options open; a finished one is killed here, and a missing one
            // counts as done.
            Task* save = SaveChild(work->task);
            if (save != nullptr && SlSystemDataIsBusy(save)) return false;
            if (save != nullptr) KillTask(save);
            CloseWindows(work);
            work->state = kUiOptionEnded;
            return true;
        }
        default:
            return true;
    }
}

}  // namespace

UiOptionWork* uiOptionGetWork(Task* task) {
    return advTaskWork<UiOptionWork>(task);
}

uint32_t UiOptionTask(TaskManager*, uint32_t message, Task* task) {
    UiOptionWork* work = uiOptionGetWork(task);
    switch (message) {
        case kTaskMsgCreate: {
            work = static_cast<UiOptionWork*>(
                MemoryAreas::AllocInterfaceLow(sizeof(UiOptionWork), "UiOption"));
            if (work == nullptr) return kTaskStepKill;
            // The zero fill matters for cleanup: OptionFree tests the window pointers and
            // stickModeSaved, which must read as unset until something fills them.
            std::memset(work, 0, sizeof *work);
            work->state = kUiOptionStart;
            work->task = task;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            OptionInit(work);
            return 0;
        }
        case kTaskMsgKill:
            OptionFree(work);
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep:
            // The user data is cleared right after the work is freed, so a kill message that
            // follows sees null and frees nothing twice. A step without work ends the task.
            if (work == nullptr || OptionUpdate(work)) {
                OptionFree(work);
                SetTaskUserData(task, 0);
                return kTaskStepKill;
            }
            // Lets the children take their steps, which the save started by OK needs in order to
            // finish.
            return kTaskStepWalkChildren;
        default:
            return 0;
    }
}

Task* UiOptionCreate(Task* parent, uint32_t kind) {
    return CreateTask(parent != nullptr ? parent : gTaskSystem.workRoot, 0, "UiOption", kind, 0,
                      UiOptionTask, 0);
}

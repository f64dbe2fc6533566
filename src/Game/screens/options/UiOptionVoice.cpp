// The voice category of the options: every character's voice on or off at once, and
// the character window that switches each voiced character alone, over pages of
// eight. The switches are the on bytes of the settings block's voice entries, which
// the scene's voice playback tests before it plays a voice.
#include <cstdint>

#include "Game/AdvConfig.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/options/OptionCharaPages.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// Factor on the alpha of whichever cursor does not have the input; the active one is drawn at full
// strength.
constexpr float kMarkDim = 0.65f;

// Used here to hold a switch at 0 or 1, so a step further in the same direction changes nothing.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

// Shared by both windows of the file. Each moves between kBrowse, where rows are chosen, and
// kEdit, where the chosen row's switch is turned; kLeave makes the next update return false.
enum VoiceState : uint32_t {
    kEntry = 0,
    kBrowse = 2,
    kEdit = 3,
    kLeave = 4,
};

// ---- The all-voices window ----

constexpr int32_t kVoiceRows = 3;
// Row 2, the way back, leaves one 68 step empty. The tops of the rectangles below are these values
// plus 165: 165, 233 and 369.
constexpr int32_t kVoiceRowY[kVoiceRows] = {0, 68, 204};
constexpr int32_t kVoiceRowHelp[kVoiceRows] = {99, 105, 107};
constexpr OptionRect kVoiceRowRect[kVoiceRows] = {
    {190, 165, 440, 240}, {190, 233, 440, 308}, {190, 369, 320, 444}};
// The two buttons have the same vertical span as row 0, the row whose switch they set. VoiceEdit
// tests them, so they have no effect while browsing.
constexpr OptionRect kAllOnButton = {790, 165, 950, 240};
constexpr OptionRect kAllOffButton = {1110, 165, 1270, 240};

// While chara is non-null the character window has the input, and the help id shown is the one it
// reports.
struct VoiceWork {
    char text[512];
    uint32_t column, row;
    WindowRecord* chara;
    uint32_t helpId;
    uint32_t state;
};

// Set by VoiceInput, and cleared when browsing handles the decision or editing ends.
uint8_t gVoicePointerDecide = 0;

// Appends to work->text, which must start out empty. The on and off labels stand at x 600 and 900,
// the same numbers VoiceDraw uses for the mark, so they must be changed together.
void VoiceInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<VoiceWork*>(raw);
    optionAppendLabel(work->text, sizeof work->text, 0, 0, 98);
    optionAppendLabel(work->text, sizeof work->text, 600, 0, 96);
    optionAppendLabel(work->text, sizeof work->text, 900, 0, 97);
    optionAppendLabel(work->text, sizeof work->text, 0, 68, 104);
    optionAppendLabel(work->text, sizeof work->text, 0, 204, 78);
    work->helpId = 99;
    gVoicePointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

void VoiceInput(VoiceWork* work) {
    if (optionPointRow(&work->row, kVoiceRowRect, kVoiceRows)) gVoicePointerDecide = 1;
    optionStepRow(&work->row, kVoiceRows, nullptr, nullptr);
    work->helpId = static_cast<uint32_t>(kVoiceRowHelp[work->row]);
}

// Runs the character window if it is open, and otherwise handles the three rows: row 0 enters
// editing, row 1 opens the character window and row 2 leaves.
void VoiceBrowse(VoiceWork* work) {
    if (work->chara != nullptr) {
        // When the child ends it is closed and this window reads its own input in the same update.
        if (optionWindowRun(work->chara)) {
            work->helpId = static_cast<uint32_t>(wndGetResult(work->chara));
            return;
        }
        work->chara = wndClose(work->chara);
    }
    VoiceInput(work);
    if (optionCancel()) {
        work->state = kLeave;
        wndPlaySe(2);
        return;
    }
    if (!optionDecide() && !gVoicePointerDecide) return;
    gVoicePointerDecide = 0;
    if (work->row == 0) work->state = kEdit;
    else if (work->row == 1) {
        if (work->chara == nullptr) work->chara = uiOptionVoiceCharaCreate();
    } else work->state = kLeave;
    wndPlaySe(0);
}

// Changes take effect at once, so there is nothing to confirm or take back: decide and cancel both
// just end the editing.
void VoiceEdit(VoiceWork* work) {
    if (optionDecide() || optionCancel() || optionLeftPressed() || optionRightPressed()) {
        gVoicePointerDecide = 0;
        work->state = kBrowse;
        wndPlaySe(0);
        return;
    }
    // Negative when there is no settings block, in which case nothing is changed; 1 when voices
    // count as on and 0 when off.
    const int32_t current = advConfigIsAnyVoiceOn();
    // The sign is turned round because the on label is the left one: a horizontal value of 1 gives
    // step -1, and 1 - 1 = 0 switches everything off.
    int32_t step = -optionHorizontal();  // right turns voices off, left on
    // The pointer counts only without a pad step and only on the button that would change the
    // state, so resting on a button does not set it again in every update.
    if (step == 0 && current == 1 && optionPointerIn(kAllOffButton)) step = -1;
    if (step == 0 && current == 0 && optionPointerIn(kAllOnButton)) step = 1;
    if (step == 0 || current < 0) return;
    const int32_t value = Clamp(current + step, 0, 1);
    // Called even if the value is the same as before; just the sound effect depends on a change.
    advConfigSetAllVoice(value != 0);
    if (value != current) wndPlaySe(3);
}

// The entry states fall through, so the first update already reads input.
bool VoiceUpdate(void* raw, WindowRecord*) {
    auto* work = static_cast<VoiceWork*>(raw);
    switch (work->state) {
        case kEntry:
        case 1:
            work->state = kBrowse;
            [[fallthrough]];
        case kBrowse:
            VoiceBrowse(work);
            return true;
        case kEdit:
            VoiceEdit(work);
            return true;
        default:
            return false;
    }
}

void VoiceDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const VoiceWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    // Two cursors are drawn: one marks on or off, the other the chosen row. Editing swaps which of
    // them is bright, so the player can see where the input goes.
    const bool editing = work->state == kEdit;
    const bool on = advConfigIsAnyVoiceOn() != 0;  // -1 (no block) shows as on
    uiDrawCursor(x - 96.0f + (on ? 600.0f : 900.0f), y - 16.0f,
                 (editing ? 1.0f : kMarkDim) * alpha);
    uiDrawCursor(x - 96.0f, y - 32.0f + static_cast<float>(kVoiceRowY[work->row]),
                 (editing ? kMarkDim : 1.0f) * alpha);
}

// Closes a character window that is still open when this one is destroyed.
void VoiceDestroy(void* raw) {
    auto* work = static_cast<VoiceWork*>(raw);
    if (work->chara != nullptr) work->chara = wndClose(work->chara);
}

const OptionWindowKind kVoiceKind = {
    "uiOptionVoice", "UI_OPTION_VOICE", sizeof(VoiceWork), 192.0f, 162.0f, 1128.0f, 272.0f, 0.0f,
    optionWorkText<VoiceWork>, VoiceInit, VoiceUpdate, optionWorkHelpId<VoiceWork>, VoiceDraw,
    VoiceDestroy,
};

uint32_t VoiceProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kVoiceKind, window, message);
}

// ---- The character window ----

constexpr uint32_t kPageRows = kOptionCharaPageRows;
constexpr uint32_t kRowPage = kOptionCharaRowPage;
constexpr int32_t kHelpCharaSwitch = 118;

// Has the same name as a type in the sound options but different fields; the unnamed namespace
// keeps the two apart. It owns no window or texture.
struct CharaWork {
    char text[1024];
    uint8_t page;
    uint8_t pageCount;
    uint32_t column, row;
    uint32_t helpId;
    uint32_t state;
};

// Set when optionCharaPointer reports a decision, and cleared once browsing handles it or editing
// ends.
uint8_t gCharaPointerDecide = 0;

// Column 2 is the on side and column 3 the off side, for the labels as well as the marks. A column
// above 3 falls back to 0.
int32_t ColumnX(uint32_t column) {
    static constexpr int32_t kJapanese[4] = {0, 256, 640, 932};
    static constexpr int32_t kEnglish[4] = {0, 384, 640, 932};
    return (optionIsEnglish() ? kEnglish : kJapanese)[column < 4 ? column : 0];
}

uint32_t CharaHelp(const CharaWork* work) {
    static constexpr OptionCharaHelps kHelps = {kHelpCharaSwitch, 120, 122, 124};
    return optionCharaHelp(work, kHelps);
}

// Also the callback for optionCharaSetPage, so a page turn rebuilds the same layout with other
// characters.
void CharaBuildText(CharaWork* work) {
    optionCharaBuildText(work, {ColumnX(2), 96, ColumnX(3), 97, false});
}

void CharaInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<CharaWork*>(raw);
    work->pageCount = optionCharaPageCount();
    CharaBuildText(work);
    // Without any voiced character there is no switch to explain, so the help id starts as 0.
    work->helpId = optionVoiceCharaCount() > 0 ? static_cast<uint32_t>(kHelpCharaSwitch) : 0;
    gCharaPointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

void CharaSetPage(CharaWork* work, uint32_t page, WindowRecord* window) {
    optionCharaSetPage(work, page, window, CharaBuildText);
}

// Handles cancel first, then a decision, and looks at the page buttons only when there is neither.
void CharaBrowse(CharaWork* work, WindowRecord* window) {
    if (optionCharaPointer(work)) gCharaPointerDecide = 1;
    optionCharaMove(work);
    work->helpId = CharaHelp(work);
    if (optionCancel()) {
        work->state = kLeave;
        wndPlaySe(2);
        return;
    }
    if (!optionDecide() && !gCharaPointerDecide) {
        const bool prev = optionTriggered(kOptionPadPrevPage) != 0;
        if (work->pageCount == 0 || (!prev && !optionTriggered(kOptionPadNextPage))) return;
        const uint32_t count = work->pageCount;
        // The count is added before the subtraction so that page 0 wraps to the last one: with 2
        // pages, (0 + 2 - 1) % 2 = 1. With a single page the result is the current page and
        // nothing happens.
        const uint32_t page = prev ? (work->page + count - 1) % count : (work->page + 1) % count;
        if (page == work->page) return;
        // Back to the first row, as the new page may have fewer characters than the old one.
        work->column = 0;
        work->row = 0;
        CharaSetPage(work, page, window);
        work->helpId = CharaHelp(work);
        wndPlaySe(3);
        return;
    }
    gCharaPointerDecide = 0;
    if (work->row < kPageRows) {
        work->state = kEdit;
    } else if (work->row == kRowPage) {
        if (work->pageCount > 1) {
            CharaSetPage(work, optionCharaButtonPage(work), window);
            // The cursor stays on the page button after this kind of turn, and the help id is
            // renewed for the new page.
            work->helpId = CharaHelp(work);
        }
    } else {
        work->state = kLeave;
    }
    wndPlaySe(0);
}

// Turns the switch of the row chosen in CharaBrowse. The row does not move while editing, so the
// entry stays the same until the state returns to kBrowse.
void CharaEdit(CharaWork* work) {
    if (optionDecide() || optionCancel() || optionLeftPressed() || optionRightPressed()) {
        gCharaPointerDecide = 0;
        work->state = kBrowse;
        wndPlaySe(0);
        return;
    }
    uint8_t* entry = optionCharaVoiceEntry(work, work->row);
    int32_t step = -optionHorizontal();  // right switches off, left on
    // The top of the row's two buttons, which are 74 high: row 2 gives 166 + 2 * 68 = 302, so they
    // reach down to 376.
    const int32_t top = 166 + 68 * static_cast<int32_t>(work->row);
    // A missing entry counts as on here, but the check below returns before anything is written to
    // it.
    const bool on = entry == nullptr || entry[kAdvVoiceOn] != 0;
    if (step == 0 && on && optionPointerIn({1158, top, 1281, top + 74})) step = -1;
    if (step == 0 && !on && optionPointerIn({838, top, 961, top + 74})) step = 1;
    if (step == 0 || entry == nullptr) return;
    // Any nonzero byte counts as on and is brought to 1 first, so the clamped result stored is
    // exactly 0 or 1.
    const int32_t before = entry[kAdvVoiceOn] != 0 ? 1 : 0;
    const int32_t after = Clamp(before + step, 0, 1);
    entry[kAdvVoiceOn] = static_cast<uint8_t>(after);
    if (after != before) wndPlaySe(3);
}

bool CharaUpdate(void* raw, WindowRecord* window) {
    auto* work = static_cast<CharaWork*>(raw);
    // Hands out the help id as the previous update left it, before this one reads input.
    wndSetResult(window, static_cast<int32_t>(work->helpId));
    switch (work->state) {
        case kEntry:
        case 1:
            work->state = kBrowse;
            [[fallthrough]];
        case kBrowse:
            CharaBrowse(work, window);
            return true;
        case kEdit:
            CharaEdit(work);
            return true;
        default:
            return false;
    }
}

void CharaDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const CharaWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    const bool editing = work->state == kEdit;
    for (uint32_t row = 0; row < kPageRows; ++row) {
        const uint8_t* entry = optionCharaVoiceEntry(work, row);
        // Rows are filled from the top, so the first one without an entry ends the marks.
        if (entry == nullptr) break;
        const float markX = static_cast<float>(entry[kAdvVoiceOn] != 0 ? ColumnX(2) : ColumnX(3));
        // Just the mark of the row being edited is bright; all others stay dim, and the row cursor
        // below dims as well during editing.
        const bool edited = editing && work->row == row;
        uiDrawCursor(x - 96.0f + markX, y - 16.0f + 68.0f * static_cast<float>(row),
                     (edited ? 1.0f : kMarkDim) * alpha);
    }
    uiDrawCursor(x - 96.0f + static_cast<float>(ColumnX(work->column)),
                 y - 32.0f + 68.0f * static_cast<float>(work->row),
                 (editing ? kMarkDim : 1.0f) * alpha);
}

// The last entry is null because CharaWork holds nothing that has to be closed or released.
const OptionWindowKind kCharaKind = {
    "uiOptionVoiceChara", "UI_OPTION_VOICE_CHARA", sizeof(CharaWork), 192.0f, 162.0f, 1124.0f,
    680.0f, 0.0f, optionWorkText<CharaWork>, CharaInit, CharaUpdate, optionWorkHelpId<CharaWork>,
    CharaDraw, nullptr,
};

uint32_t CharaProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kCharaKind, window, message);
}

}  // namespace

WindowRecord* uiOptionVoiceCreate() {
    return optionWindowCreate(&kVoiceKind, VoiceProc);
}

// VoiceBrowse opens this from row 1 and keeps the window in its own work record, which closes it.
WindowRecord* uiOptionVoiceCharaCreate() {
    return optionWindowCreate(&kCharaKind, CharaProc);
}

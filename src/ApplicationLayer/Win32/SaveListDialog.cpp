/*
 * Shows the numbered save files as a list and lets the player pick one to save to or load from.
 * SaveListOpen verifies the slots into one shared state and creates the windows; the caller then
 * polls SaveListUpdate until it returns something other than kSaveListChoosing. A choice comes
 * back as a slot number counted from 1, while rows inside count from 0. SaveListUpdate leaves the
 * windows up when it reports a result, so SaveListClose has to follow. The last chosen slot lives
 * apart from the window state and places the cursor at the next opening.
 */
#include "ApplicationLayer/Win32/SaveListDialog.h"

#include <cstring>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "DeviceLayer/Format.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/ScreenServices.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowCompose.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// The dialog's virtual screen and window look: skin 5, palette 1, half screen.
constexpr int32_t kScreenWidth = 960;
constexpr int32_t kScreenHeight = 544;
constexpr uint32_t kSkinType = 4 + 5;
constexpr uint32_t kPalette = 1;
constexpr uint32_t kTitleStyle = 0x800000;
constexpr uint32_t kListStyle = 0x90000A;
constexpr float kDetailFade = 0.1f;
// The overwrite question of the system string list.
constexpr int32_t kOverwriteMessage = 71;
// System sounds: decide and cancel.
constexpr int32_t kSoundDecide = 1;
constexpr int32_t kSoundCancel = 2;
constexpr int kRightButton = 1;
constexpr size_t kDetailSize = 1024;

// The record is read only while status is nonzero, since a slot that failed verification may hold
// nothing usable.
struct SlotEntry {
    uint32_t status;  // 1 valid, 0 missing or damaged
    SlotRecord record;
};

struct SaveList {
    SlotEntry slots[kSaveListRows];
    bool save = false;
    WindowRecord* title = nullptr;
    WindowRecord* spare = nullptr;
    WindowRecord* list = nullptr;
    WindowRecord* detail = nullptr;
    WindowRecord* confirm = nullptr;
    char detailText[kDetailSize];
};

SaveList gList;
// Slot number from 1, or -1 when nothing has been chosen; closing the dialog does not clear it.
int32_t gLastChosen = -1;

// The row of the newest valid slot (the earliest row on a tie), row 0 without one.
int32_t NewestRow() {
    int32_t best = 0;
    uint64_t bestKey = 0;
    bool found = false;
    for (int32_t row = 0; row < kSaveListRows; ++row) {
        if (gList.slots[row].status == 0) continue;
        const uint64_t key = SlotSaveTimeKey(gList.slots[row].record.time);
        // The found flag lets a first valid slot win even if its key is 0, which a plain
        // comparison with the starting bestKey would reject.
        if (!found || key > bestKey) {
            best = row;
            bestKey = key;
            found = true;
        }
    }
    return best;
}

// wndInitDesc has to run first, because only some of the descriptor's fields are set here.
WindowRecord* OpenWindow(const char* name, uint32_t style, float x, float y, float w, float h,
                         WindowProc proc) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = name;
    descriptor.style = style;
    descriptor.type = kSkinType;
    descriptor.palette = kPalette;
    descriptor.x = x;
    descriptor.y = y;
    descriptor.width = w;
    descriptor.height = h;
    descriptor.proc = proc;
    descriptor.halfScreen = 1;
    return wndCreate(&descriptor);
}

uint32_t ListProc(WindowRecord* window, uint32_t message, uint32_t /*a*/, uintptr_t b) {
    gptSetScreenSize(kScreenWidth, kScreenHeight);
    if (message == kWndMsgCreated) {
        wndKerningOn(window);
        wndSetClip(window, false);
        wndSetEdging(window, true);
        wndSetWork(window, nullptr);
        wndSetItemCount(window, kSaveListRows);
        // A remembered slot 3 puts the cursor on row 2. Without one NewestRow reads the slot
        // table, so the table must be filled before this window is created.
        wndSetCursorItem(window, gLastChosen > 0 ? gLastChosen - 1 : NewestRow());
    } else if (message == kWndMsgCompose && b != 0) {
        auto* compose = reinterpret_cast<WindowComposeRecord*>(b);
        // Item numbers start at 1: item 1 is row 0 and is drawn as "FILE 01", followed by its date
        // or NONE.
        const int32_t row = compose->row.itemNumber - 1;
        char date[16] = "NONE";
        if (row >= 0 && row < kSaveListRows && gList.slots[row].status != 0) {
            const SlotSaveTime& t = gList.slots[row].record.time;
            FormatText(date, sizeof date, "%04d/%02d/%02d", t.year, t.month, t.day);
        }
        char line[64];
        FormatText(line, sizeof line, "#FontPos[0,@]FILE %02d   %s", row + 1, date);
        AppendText(compose->text, sizeof compose->text, line);
    }
    return 0;
}

bool DecidePressed() {
    const MkPadState* pad = MkPadGetState(0);
    return pad != nullptr && pad->IsTriggered(MkPadDecideMask) != 0;
}

// The pad counts only on the press, while the emulated right button counts for as long as it is
// held.
bool CancelPressed() {
    const MkPadState* pad = MkPadGetState(0);
    return (pad != nullptr && pad->IsTriggered(MkPadCancelMask) != 0) ||
           GetTouchEmulation()->held[kRightButton] != 0;
}

// Turns the row into the slot number and remembers it for the next opening's cursor.
int32_t Choose(int32_t row) {
    gLastChosen = row + 1;
    return row + 1;
}

// Opens the detail window anew with the text of the row under the cursor.
void ShowDetail(int32_t row) {
    const char* text = "NONE";
    if (row >= 0 && row < kSaveListRows && gList.slots[row].status != 0) {
        const SlotRecord& record = gList.slots[row].record;
        const SlotSaveTime& t = record.time;
        char date[32];
        FormatText(date, sizeof date, "%04d/%02d/%02d  %02d:%02d", t.year, t.month, t.day, t.hour,
                   t.minute);
        FormatText(gList.detailText, sizeof gList.detailText, "[File%02d]\n%s\n%s\n%s", row + 1,
                   date, record.title, record.detail);
        text = gList.detailText;
    }
    // The previous window has to go before its handle is overwritten, or nothing could close it
    // any more.
    if (gList.detail != nullptr) wndDestroy(gList.detail);
    SimpleParam param = {};
    param.frame = 0;
    param.fadeIn = kDetailFade;
    param.fadeOut = kDetailFade;
    param.closeMask = MkPadDecideMask;
    param.touchClose = 1;
    gList.detail = ScrSimpleSaveVerOpenWindow(text, &param);
}

}  // namespace

void SaveListOpen(bool save, const char* prefix) {
    // Opening over a dialog that is still up would otherwise lose the handles of its windows.
    SaveListClose();
    gList.save = save;
    for (int32_t row = 0; row < kSaveListRows; ++row) {
        SlotEntry& entry = gList.slots[row];
        // Clears what an earlier opening left, so a slot that fails verification keeps no old
        // title or date.
        entry = SlotEntry{};
        entry.status = SlotVerify(prefix, row + 1, &entry.record) == kSlotValid ? 1 : 0;
    }
    gList.title = OpenWindow("SaveListTitle", kTitleStyle, 405, 15, 150, 45, nullptr);
    wndSetText(gList.title, save ? "SAVE" : "LOAD");
    gList.spare = OpenWindow("SaveListText", 0, 215, 360, 10, 160, nullptr);
    wndSetText(gList.spare, "");
    gList.list = OpenWindow("SaveList", kListStyle, 215, 55, 530, 270, ListProc);
}

int32_t SaveListUpdate() {
    // With no dialog open the answer is a cancel, so a polling caller does not wait forever.
    if (gList.list == nullptr) return kSaveListCancelled;
    const int32_t row = wndGetItemIndex(gList.list);
    // While the overwrite question is up the list is not updated here, and the row under its
    // cursor is taken as the one asked about. Answer 0 means still waiting, 1 confirms, and
    // anything else returns to the list.
    if (gList.confirm != nullptr) {
        const int32_t answer = ScrConfGetResult(gList.confirm);
        if (answer == 0) return kSaveListChoosing;
        gList.confirm = wndClose(gList.confirm);
        return answer == 1 ? Choose(row) : kSaveListChoosing;
    }

    // The list takes its input before the cursor is read, so a decide press acts on the row the
    // cursor has just reached.
    wndUpdate(gList.list, nullptr);
    const int32_t cursor = wndGetItemIndex(gList.list);
    const bool used = cursor >= 0 && cursor < kSaveListRows && gList.slots[cursor].status != 0;
    if (DecidePressed()) {
        if (gList.save) {
            wndPlaySe(kSoundDecide);
            // A missing or damaged slot is chosen at once; only a valid one asks before being
            // overwritten.
            if (!used) return Choose(cursor);
            ConfParam param;
            confInitParam(&param);
            param.word[16] = static_cast<uint32_t>(-1);  // cancel answers "no"
            ScrConfOpenWindowAltOnce(&gList.confirm, ScrStrSystemGet(kOverwriteMessage), &param);
            return kSaveListChoosing;
        }
        // Deciding on an unused row while loading does nothing, and the dialog carries on below.
        if (used) {
            wndPlaySe(kSoundDecide);
            return Choose(cursor);
        }
    } else if (CancelPressed()) {
        wndPlaySe(kSoundCancel);
        return kSaveListCancelled;
    }

    const int32_t wheel = GetTouchEmulation()->wheel;
    if (wheel != 0) wndScrollItems(gList.list, wheel);
    // The index is read again because the wheel may have moved the list since the cursor was
    // taken.
    ShowDetail(wndGetItemIndex(gList.list));
    return kSaveListChoosing;
}

// Also runs when nothing is open, as at the first SaveListOpen. The slot table and the last chosen
// slot are left alone.
void SaveListClose() {
    if (gList.detail != nullptr) wndDestroy(gList.detail);
    gList.detail = nullptr;
    gList.title = wndClose(gList.title);
    gList.spare = wndClose(gList.spare);
    gList.list = wndClose(gList.list);
    gList.confirm = wndClose(gList.confirm);
}

int32_t SaveListLastChosen() {
    return gLastChosen;
}

// Makes the next opening start on the newest valid save again.
void SaveListResetLastChosen() {
    gLastChosen = -1;
}

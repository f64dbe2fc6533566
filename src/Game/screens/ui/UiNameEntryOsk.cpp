/*
 * Runs the player name screen as a window: its procedure builds a work record when created,
 * advances a step machine on input messages and paints on draw messages. The name being edited
 * lives in the work record, and the text item that shows it has to be refreshed after each change.
 * Buttons, questions and the typed keyboard text all act on that name, and a yes to a name
 * question sends it to the save records. The keyboard object and the input lock are globals, so
 * they outlast a single step and the lock even outlasts the window. Callers open the window
 * directly and read a result of 0 (still open), 1 (left) or 2 (name committed), or use the task
 * form, which updates and closes the window for them.
 */
#include "Game/screens/ui/UiNameEntryOsk.h"

#include <cstring>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/HumanInterface/ImeTextInput.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvHost.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/KeyboardSystem.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "platform/win32/Win32Ime.h"

namespace {

constexpr const char* kWindowName = "UiNameEntryOsk";
constexpr const char* kBackgroundPath = "/NAME_ENTRY/NAME_ENTRY_BG.tid";
constexpr const char* kPartsPath = "/NAME_ENTRY/NAME_ENTRY_PARTS.tid";
constexpr const char* kEnglishDefaultName = "Airin";
constexpr size_t kStoredNameBytes = 64;  // a player name record, its terminator included
constexpr size_t kKeyboardOutBytes = 64;

// Strings of the name entry's list and the system list.
constexpr int32_t kStrKeepName = 2;
constexpr int32_t kStrConfirmName = 3;
constexpr int32_t kStrBack = 4;
constexpr int32_t kStrNameIs = 5;  // "%s" takes the name
constexpr int32_t kStrKeyboardTitle = 68;

constexpr uint32_t kSeDecide = 0, kSeCancel = 2, kSeCursor = 3, kSeBuzzer = 6;
constexpr uint32_t kPadKeyboardBit = 0x8000;
// While the lock is above 0, decide and left click do not act. It counts down at the end of
// RunInput, so time spent in other steps does not use it up. Started at 3 just before StepTyped
// calls RunInput, it blocks that frame and the next two input frames.
constexpr int32_t kInputLockFrames = 3;
constexpr int32_t kKeyboardWaitFrames = 25;
constexpr float kFadeTime = 0.25f, kKeyboardFadeTime = 0.2f, kKeyboardDim = 0.5f;

// A button's number minus 1 indexes these tables, so button 2 deletes in the J layout but opens
// the keyboard in the E layout. RunInput keeps the numbers of those two buttons for its shortcuts,
// and both places have to change together.
enum Action { kActConfirm, kActDelete, kActKeyboard, kActDefault, kActBack };
constexpr Action kActionsJ[kNameEntryButtons] = {kActConfirm, kActDelete, kActKeyboard, kActDefault,
                                                 kActBack};
constexpr Action kActionsE[kNameEntryButtons] = {kActConfirm, kActKeyboard, kActDelete, kActDefault,
                                                 kActBack};

// The keyboard input screen of the program (one at a time) and the input lock.
KeyboardSystem* gKeyboard = nullptr;
bool gKeyboardStarted = false;  // false when its box did not open: it ends at once
int32_t gInputLock = 0;
// Any value but 0 stands in for the player: the window finishes on its next input message with
// this as its result.
int32_t gTestAnswer = 0;
bool gTestRefuse = false;

// ---- The name ----

// The length of the valid UTF-8 character at text, 0 when none starts there (overlong
// forms, surrogates and codes above U+10FFFF included).
size_t CharLength(const unsigned char* text) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Only the second byte has lead-specific limits; later bytes take the plain 80 to BF range. E0
    // 80 80 fails because 80 is below A0 (an overlong form), and ED A0 80 fails because A0 is
    // above 9F (a surrogate).
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are left out because they could only start overlong forms of one-byte codes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The terminator is 0 and so below low: a character cut off by the end of the string fails
    // here, before any byte past the terminator is read. The loop below stops at a terminator in
    // the same way.
    if (text[1] < low || text[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80) return 0;
    return length;
}

// The screen draws the text item, not the name, so every change of work->name needs this call
// afterwards or the old name stays visible.
void SetNameItem(NameEntryOskWork* work) {
    advTextItemSetText(&work->nameItem, work->name, 1);
}

// Changes the buffer only; the caller follows with SetNameItem once the text item exists.
void SetName(NameEntryOskWork* work, const char* text) {
    nameEntryOskCopyName(work->name, sizeof work->name, text);
}

// The default name: default name 1 of the database, "Airin" for English; nothing
// without the database. A database that holds no default name (its start-up scripts
// could not run) falls back on "Airin" too, so that the screen still offers a name.
void DefaultName(NameEntryOskWork* work) {
    // Leaves the current name as it is, which during Load is the empty one.
    if (advDbGet() == nullptr) return;
    const char* name = advDbGetDefName(1);
    if (SlGetLanguage() == kLanguageEnglish || name[0] == '\0') name = kEnglishDefaultName;
    SetName(work, name);
}

const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

// strNameEntry 5 with the name, a line break, then the tail.
void Question(NameEntryOskWork* work, const char* tail) {
    char first[kNameEntryConfirmSize];
    const char* name[] = {work->name};
    FormatStringsOnly(first, sizeof first, Text(strNameEntryGet(kStrNameIs)), name, 1);
    const char* parts[] = {first, tail};
    FormatStringsOnly(work->confirmText, sizeof work->confirmText, "%s#n%s", parts, 2);
}

// The kind is kept beside the window because the answer alone does not tell which question was
// asked; StepConfirm needs it to choose what yes does.
void OpenConfirm(NameEntryOskWork* work, int32_t kind, const char* text) {
    ConfParam param;
    confInitParam(&param);
    // -1 is the value PollConfirm reports for no, so the question starts on no and a hasty decide
    // neither commits nor leaves.
    param.word[kConfWordInitialAnswer] = static_cast<uint32_t>(-1);
    work->confirmKind = kind;
    confOpenWindowOnce(&work->confirm, text, &param);
}

// The draw list is asked first because the window may already have gone by itself; the pointer is
// dropped in either case, so a second call does nothing.
void CloseConfirm(NameEntryOskWork* work) {
    if (work->confirm != nullptr && wndInDrawList(work->confirm)) wndClose(work->confirm);
    work->confirm = nullptr;
}

// The question's answer: 0 none yet, 1 yes, -1 no (also without a window); the window is
// closed once it answers.
int32_t PollConfirm(NameEntryOskWork* work) {
    // A question that failed to open or has vanished counts as no; otherwise the steps would wait
    // for an answer that cannot come.
    if (work->confirm == nullptr || !wndInDrawList(work->confirm)) {
        work->confirm = nullptr;
        return -1;
    }
    // The answer has to be read before CloseConfirm, which drops the window.
    const int32_t answer = confGetResult(work->confirm);
    if (answer == 0) return 0;
    CloseConfirm(work);
    work->confirmKind = kNameConfirmNone;
    return answer;
}

// Player name 1 of both save records (at most 63 bytes, whole characters) and
// "def_name".
void Commit(NameEntryOskWork* work) {
    char stored[kStoredNameBytes];
    // Cuts the name again to the size of a save record, on a character boundary. The comparison
    // below uses this cut copy, so the flag describes what is sent to the records and not the
    // longer text on screen.
    nameEntryOskCopyName(stored, sizeof stored, work->name);
    AdvRequestBlock request{};
    request.words[0] = 1;
    request.pointers[0] = stored;
    advHostSendEvent(kAdvEventSetPlayerName, &request, nullptr);
    advDataFlagSetByName("def_name", advDbCompareDefName(1, stored) ? 1 : 0);
    // 2 tells the caller that a name was committed; leaving without one gives 1.
    work->result = 2;
}

// Yes to a question: back leaves; the name's questions commit it.
void ActOnYes(NameEntryOskWork* work, int32_t kind) {
    if (kind == kNameConfirmBack) work->result = 1;
    else if (kind == kNameConfirmName || (kind == kNameConfirmKeep && work->name[0] != '\0'))
        Commit(work);
}

// ---- Fades ----

void FadeTo(NameEntryOskWork* work, float value, float seconds) {
    uiCurveMoveTo(&work->fade, value, seconds);
}

bool FadeDone(const NameEntryOskWork* work) {
    return uiExtraCurveDone(&work->fade);
}

// ---- The keyboard ----

void GiveContextBack() {
    if (SlGetLanguage() == kLanguageEnglish && ImeTextInputDetachedWindow() != nullptr)
        ImmAssociateContext(ImeTextInputDetachedWindow(), ImeTextInputDetachedContext());
}

// The blank line that sizes the input box under the keyboard's text.
const char* InputBoxLine() {
    switch (SlGetLanguage()) {
        case 0:
            return "\u3000\u3000 \u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
                   "                            ";
        case kLanguageEnglish:
            return "\u3000\u3000 \u3000\u3000\u3000\u3000    \u3000\u3000          \u3000\u3000"
                   "            ";
        default:
            return "\u3000\u3000 \u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
                   "                              ";
    }
}

// The null tests keep windows that are already open, so a repeated call adds no second pair.
void OpenKeyboardWindows(NameEntryOskWork* work) {
    SimpleParam param;
    simpleParamClearInit(&param);
    if (work->keyboardWindows[0] == nullptr)
        work->keyboardWindows[0] =
            simpleOpenWindowAt(960, 324, Text(strSystemGet(kStrKeyboardTitle)), &param);
    if (work->keyboardWindows[1] == nullptr)
        work->keyboardWindows[1] = simpleOpenWindowAt(960, 626, InputBoxLine(), &param);
}

void CloseKeyboardWindows(NameEntryOskWork* work) {
    // The loop variable is a reference to the pointer, so setting it to null clears the slot in
    // the work record and lets OpenKeyboardWindows fill it again.
    for (WindowRecord*& window : work->keyboardWindows) {
        if (window != nullptr && wndInDrawList(window)) wndClose(window);
        window = nullptr;
    }
}

void OpenKeyboard(NameEntryOskWork* work) {
    // The size is that of storedName, so work->name has to be at least as large.
    std::memcpy(work->storedName, work->name, sizeof work->storedName);
    if (gKeyboard == nullptr) {
        gKeyboard = static_cast<KeyboardSystem*>(
            MemoryAreas::AllocInterfaceLow(sizeof(KeyboardSystem), "KeyboardSystem"));
        // Without memory no windows open, yet the caller still moves on to typing. StepTyping
        // finds no keyboard and ends at once, ReleaseKeyboard then reports no text, and the name
        // stays as it was.
        if (gKeyboard == nullptr) return;
        KeyboardSystemInit(gKeyboard);
        // The length limit and the current name are set before the start, so the box opens with
        // the name ready to edit, up to 10 for English and 5 otherwise.
        KeyboardSystemSetMaxLength(gKeyboard, SlGetLanguage() == kLanguageEnglish ? 10 : 5);
        KeyboardSystemSetText(gKeyboard, work->name);
        gKeyboardStarted = KeyboardSystemStart(gKeyboard, 0);
    }
    keyboardWait = kKeyboardWaitFrames;
    OpenKeyboardWindows(work);
}

// Ends the keyboard screen into out (64 bytes) and releases it; the input lock starts.
// 0 with the typed text, 1 without.
uint32_t ReleaseKeyboard(char (&out)[kKeyboardOutBytes]) {
    out[0] = '\0';
    uint32_t empty = 1;
    if (gKeyboard != nullptr) {
        // The text is fetched before the object is freed, and the pointer is cleared so that the
        // next OpenKeyboard allocates a new one.
        empty = KeyboardSystemEnd(gKeyboard, out, sizeof out);
        MemoryAreas::FreeInterface(gKeyboard);
        gKeyboard = nullptr;
        gKeyboardStarted = false;
    }
    gInputLock = kInputLockFrames;
    return empty;
}

// ---- Loading ----

void BuildButtons(NameEntryOskWork* work) {
    // The source column of each J button in the parts texture, in texels; the highlighted picture
    // is at the top and the normal one 224 below it.
    static constexpr uint16_t kU[kNameEntryButtons] = {384, 0, 512, 128, 256};
    for (int32_t i = 0; i < kNameEntryButtons; ++i) {
        NameEntryButton& b = work->buttons[i];
        b = NameEntryButton{};
        if (work->layoutE) {
            // Each E button has its own row, with the normal picture 220 to the right of the
            // highlighted one. For i = 2 the row starts at 224 and the button stands at x = 130 +
            // 330 = 460, y = 620.
            const auto v = static_cast<uint16_t>(112 * i);
            b.highlighted = {0, v, 220, 112};
            b.normal = {220, v, 220, 112};
            b.x = 130.0f + 165.0f * static_cast<float>(i);
            b.y = i % 2 == 0 ? 620.0f : 732.0f;  // odd buttons high, even ones low
        } else {
            b.highlighted = {kU[i], 0, 128, 224};
            b.normal = {kU[i], 224, 128, 224};
            // The J buttons run from right to left: button 1 at 912, button 3 at 912 - 336 = 576,
            // button 5 at 240. RunInput swaps left and right to match.
            b.x = 912.0f - 168.0f * static_cast<float>(i);
            b.y = 564.0f;
        }
    }
    // The two entries after the buttons are plain pictures that the cursor cannot reach. Both of
    // their rectangles are the same, and Draw uses the highlighted one.
    NameEntryButton& first = work->buttons[5];
    NameEntryButton& second = work->buttons[6];
    if (work->layoutE) {
        first = {{664, 280, 210, 72}, {664, 280, 210, 72}, 1704.0f, 904.0f, 0.0f};
        second = {{664, 372, 200, 72}, {664, 372, 200, 72}, 1704.0f, 992.0f, 0.0f};
    } else {
        first = {{672, 224, 96, 192}, {672, 224, 96, 192}, 1792.0f, 872.0f, 0.0f};
        second = {{768, 224, 96, 192}, {768, 224, 96, 192}, 1696.0f, 872.0f, 0.0f};
    }
}

void Load(NameEntryOskWork* work) {
    uiExtraLoadInto(&work->textures[0], kUiExtraGameArchive, kBackgroundPath);
    uiExtraLoadInto(&work->textures[1], kUiExtraGameArchive, kPartsPath);
    BuildButtons(work);
    // storedName stays empty when no name was saved, and StepAsk relies on that to skip the keep
    // question even though the default name is already on screen.
    nameEntryOskCopyName(work->storedName, sizeof work->storedName, getAdvExSystemMyName(1));
    if (work->storedName[0] == '\0') DefaultName(work);
    else SetName(work, work->storedName);
    AdvTextParam param;
    advTextParamInit(&param);
    param.fontType = advTextFontSlotForLanguage(SlGetLanguage());
    param.color = 11;
    param.spacing = 0;
    param.fontSize = work->layoutE ? 42 : 51;
    // The item is created before SetNameItem below gives it the name chosen above.
    advTextItemCreate(&work->nameItem, &param, "UI_NAME_ENTRY_OSK_RESULT");
    work->nameItem.x = work->layoutE ? 308.0f : 688.0f;
    work->nameItem.y = work->layoutE ? 348.0f : 340.0f;
    SetNameItem(work);
    uiCurveSet(&work->fade, 1.0f);
    // RunSteps sampled the curve before this step ran, so fadeValue still holds the old value.
    // Setting it here keeps the unfinished screen covered until the next sample.
    work->fadeValue = 1.0f;
}

bool Loading(const NameEntryOskWork* work) {
    return uiExtraTextureLoading(work->textures[0]) || uiExtraTextureLoading(work->textures[1]);
}

// ---- Input ----

bool InMouseRect(const NameEntryOskWork* work, int32_t b) {
    const int32_t i = b - 1;
    if (work->layoutE) {
        const int32_t x0 = 140 + 175 * i;
        return b % 2 == 1 ? MouseInRect(x0, 650, x0 + 180, 725) : MouseInRect(x0, 765, x0 + 180, 835);
    }
    const int32_t x0 = 922 - 163 * i;
    return MouseInRect(x0, 586, x0 + 104, 766);
}

void Act(NameEntryOskWork* work, int32_t button) {
    // The cursor is 0 until a button is chosen, so a decide can arrive here with 0 and has to do
    // nothing.
    if (button < 1 || button > kNameEntryButtons) return;
    switch ((work->layoutE ? kActionsE : kActionsJ)[button - 1]) {
        case kActConfirm:
            if (work->name[0] == '\0') {
                wndPlaySe(kSeBuzzer);
                return;
            }
            Question(work, Text(strNameEntryGet(kStrConfirmName)));
            OpenConfirm(work, kNameConfirmName, work->confirmText);
            work->step = kNameStepConfirm;
            return;
        case kActDelete:
            nameEntryOskDeleteLast(work->name);
            SetNameItem(work);
            return;
        case kActKeyboard:
            // Only the step changes here; the keyboard opens on a later input message, once
            // StepOpenKeyboard finds the fade done.
            work->step = kNameStepOpenKeyboard;
            return;
        case kActDefault:
            DefaultName(work);
            SetNameItem(work);
            return;
        case kActBack:
            // An opening with a nonzero argument leaves without a question. No fade-out is
            // started, so the leave step ends as soon as any running fade is done.
            if (work->argument != 0) {
                work->result = 1;
                work->step = kNameStepLeave;
                return;
            }
            nameEntryOskCopyName(work->confirmText, sizeof work->confirmText,
                                 Text(strNameEntryGet(kStrBack)));
            OpenConfirm(work, kNameConfirmBack, work->confirmText);
            work->step = kNameStepConfirm;
            return;
    }
}

// The next or previous button, wrapping only on a new press.
int32_t Step(const MkPadState* pad, uint32_t direction, int32_t cursor, int32_t delta) {
    const int32_t moved = cursor + delta;
    if (moved >= 1 && moved <= kNameEntryButtons) return moved;
    if (!pad->IsTriggered(direction)) return cursor;
    return delta > 0 ? 1 : kNameEntryButtons;
}

// One kind of input is handled per frame, in this order: keyboard shortcut, cancel, decide, then
// cursor and left click. Cancel deletes a character and does not leave the screen; leaving goes
// through the back button.
void RunInput(NameEntryOskWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    // Taken once at the top, so the whole frame sees one state. It holds back decide and left
    // click only: the keyboard shortcut, delete and cursor moves work during the lock.
    const bool locked = gInputLock > 0;
    const int32_t keyboardButton = work->layoutE ? 2 : 3;
    const int32_t deleteButton = work->layoutE ? 3 : 2;
    if ((pad != nullptr && pad->IsTriggered(kPadKeyboardBit)) || mouse->MouseTriggered(kMouseMiddle)) {
        wndPlaySe(kSeDecide);
        Act(work, keyboardButton);
    } else if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) {
        wndPlaySe(kSeCancel);
        Act(work, deleteButton);
    } else if (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) {
        if (!locked) {
            wndPlaySe(kSeDecide);
            Act(work, work->cursor);
        }
    } else {
        // Next means a higher button number, which is to the right in the E layout and to the left
        // in the J layout.
        const uint32_t next = work->layoutE ? kMkPadRight : kMkPadLeft;
        const uint32_t previous = work->layoutE ? kMkPadLeft : kMkPadRight;
        int32_t cursor = work->cursor;
        if (pad != nullptr) {
            // With no button chosen yet, the first press enters the row from one end: previous
            // lands on button 5, next on button 1.
            if (cursor == 0) {
                if (pad->IsTriggered(previous)) cursor = kNameEntryButtons;
                else if (pad->IsTriggered(next)) cursor = 1;
            } else if (pad->IsRepeated(previous)) {
                cursor = Step(pad, previous, cursor, -1);
            } else if (pad->IsRepeated(next)) {
                cursor = Step(pad, next, cursor, 1);
            }
        }
        int32_t acting = 0;
        // A resting mouse is ignored; otherwise it would pull the cursor back each frame while the
        // pad moves it.
        if (mouse->MouseMoved() || mouse->MouseTriggered(kMouseLeft)) {
            for (int32_t b = 1; b <= kNameEntryButtons; ++b) {
                if (!InMouseRect(work, b)) continue;
                cursor = b;
                // During the lock a click still moves the cursor to the button but does not press
                // it.
                if (mouse->MouseTriggered(kMouseLeft) && !locked) acting = b;
            }
        }
        if (cursor != work->cursor) {
            work->cursor = cursor;
            wndPlaySe(kSeCursor);
        }
        if (acting != 0) {
            wndPlaySe(kSeDecide);
            Act(work, acting);
        }
    }
    if (gInputLock > 0) --gInputLock;
}

// ---- The steps ----

// The steps, one a function; each stores the step that follows.

// Waits for the pictures, then fades in.
void StepShow(NameEntryOskWork* work) {
    if (Loading(work)) return;
    FadeTo(work, 0.0f, kFadeTime);
    work->step = kNameStepAsk;
}

// A stored name (on the first opening) is offered for keeping; else straight to input.
void StepAsk(NameEntryOskWork* work) {
    // An opening with an argument never asks, even when a name is stored. This path waits for the
    // fade-in, so input starts on a fully visible screen.
    if (work->storedName[0] == '\0' || work->argument != 0) {
        if (FadeDone(work)) work->step = kNameStepInput;
        return;
    }
    Question(work, Text(strNameEntryGet(kStrKeepName)));
    OpenConfirm(work, kNameConfirmKeep, work->confirmText);
    work->step = kNameStepKeepAnswer;
}

// Yes keeps the stored name and leaves; no opens the keyboard.
void StepKeepAnswer(NameEntryOskWork* work) {
    // The question opens while the screen is still fading in; its answer is not looked at until
    // the fade has ended.
    if (!FadeDone(work)) return;
    const int32_t answer = PollConfirm(work);
    if (answer == 0) return;
    if (answer == 1) {
        ActOnYes(work, kNameConfirmKeep);
        FadeTo(work, 1.0f, kFadeTime);
        work->step = kNameStepLeave;
    } else {
        // Anything but yes comes here, including a question window that has gone.
        work->step = kNameStepOpenKeyboard;
    }
}

void StepOpenKeyboard(NameEntryOskWork* work) {
    if (!FadeDone(work)) return;
    OpenKeyboard(work);
    FadeTo(work, kKeyboardDim, kKeyboardFadeTime);
    work->step = kNameStepTyping;
}

// Runs the keyboard until it closes, then gives the input context back.
void StepTyping(NameEntryOskWork* work) {
    // Typing ends in three cases: there is no keyboard object, its box did not open, or its update
    // reports that it is finished.
    if (gKeyboard != nullptr && gKeyboardStarted && KeyboardSystemUpdate(gKeyboard)) return;
    CloseKeyboardWindows(work);
    GiveContextBack();
    FadeTo(work, 0.0f, kKeyboardFadeTime);
    // The keyboard object is kept until the next step, because ReleaseKeyboard has yet to fetch
    // the text from it.
    work->step = kNameStepTyped;
}

// A name typed is taken; input goes on in the same frame.
void StepTyped(NameEntryOskWork* work) {
    char typed[kKeyboardOutBytes];
    // Typing that ends without text, or with an empty text, leaves the earlier name alone.
    if (ReleaseKeyboard(typed) == 0 && typed[0] != '\0') {
        SetName(work, typed);
        SetNameItem(work);
    }
    // Set before RunInput, because a button pressed in this frame may choose another step through
    // Act; setting it afterwards would lose that choice.
    work->step = kNameStepInput;
    RunInput(work);
}

// Yes acts on the question asked and leaves; anything else goes back to input.
void StepConfirm(NameEntryOskWork* work) {
    // Read before PollConfirm, which resets the kind as soon as the question is answered.
    const int32_t kind = work->confirmKind;
    const int32_t answer = PollConfirm(work);
    if (answer == 0) return;
    if (answer != 1) {
        work->step = kNameStepInput;
        return;
    }
    ActOnYes(work, kind);
    FadeTo(work, 1.0f, kFadeTime);
    work->step = kNameStepLeave;
}

// True when the machine has ended.
bool RunSteps(NameEntryOskWork* work) {
    // The curve advances before the step runs, so FadeDone judges this frame's state, and a fade
    // started by a step is first sampled on the next call. One step runs per call.
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->step) {
        case kNameStepLoad:
            Load(work);
            work->step = kNameStepShow;
            return false;
        case kNameStepShow: StepShow(work); return false;
        case kNameStepAsk: StepAsk(work); return false;
        case kNameStepKeepAnswer: StepKeepAnswer(work); return false;
        case kNameStepOpenKeyboard: StepOpenKeyboard(work); return false;
        case kNameStepTyping: StepTyping(work); return false;
        case kNameStepTyped: StepTyped(work); return false;
        case kNameStepInput: RunInput(work); return false;
        case kNameStepConfirm: StepConfirm(work); return false;
        case kNameStepLeave:
            if (!FadeDone(work)) return false;
            work->step = kNameStepDone;
            return true;
        default: return work->step == kNameStepDone;
    }
}

// ---- Drawing ----

void DrawPicture(const NameEntryPicture& p, float x, float y, float alpha, GptTexture* texture) {
    uiDrawSprite(x, y, 0.0f, p.u, p.v, p.width, p.height, alpha, texture);
}

void Draw(NameEntryOskWork* work, float alpha) {
    if (alpha > 0.0f) {
        if (work->textures[0] != nullptr) uiDrawTexture(0.0f, 0.0f, 0.0f, alpha, work->textures[0]);
        if (work->nameItem.object != nullptr)
            advTextDrawOutlined(work->nameItem.object, work->nameItem.x, work->nameItem.y, 0.0f,
                                1.0f, 1.0f, 1.0f, alpha);
        GptTexture* parts = work->textures[1];
        if (parts != nullptr) {
            for (int32_t b = 1; b <= kNameEntryButtons; ++b) {
                const NameEntryButton& button = work->buttons[b - 1];
                // With the cursor at 0 no button number matches, so all five are drawn in their
                // normal state.
                DrawPicture(b == work->cursor ? button.highlighted : button.normal, button.x, button.y,
                            alpha, parts);
            }
            for (int32_t i = 5; i < 7; ++i)
                DrawPicture(work->buttons[i].highlighted, work->buttons[i].x, work->buttons[i].y,
                            alpha, parts);
        }
    }
    // Drawn last so that it covers everything, and independent of the window's alpha. The test
    // matters because uiDrawFade records its quad even at alpha 0.
    if (work->fadeValue > 0.0f)
        uiDrawFade(work->fadeColor[0], work->fadeColor[1], work->fadeColor[2], work->fadeValue);
}

// ---- The window ----

NameEntryOskWork* NewWork() {
    auto* work = static_cast<NameEntryOskWork*>(
        MemoryAreas::AllocInterfaceLow(sizeof(NameEntryOskWork), kWindowName));
    if (work == nullptr) return nullptr;
    // Everything starts at zero: no cursor, empty names, a black fade colour and null pointers,
    // which the release code tests. The text item is initialised after this, since the memset
    // would wipe it.
    std::memset(work, 0, sizeof *work);
    advTextItemInit(&work->nameItem);
    work->fade.type = kEaseLinear;
    work->confirmKind = kNameConfirmNone;
    // The layout is fixed when the window is created; buttons, mouse rectangles and actions all
    // follow this value and so stay consistent with each other.
    work->layoutE = SlGetLanguage() == kLanguageEnglish ? 1 : 0;
    return work;
}

void FreeWork(NameEntryOskWork* work) {
    if (work == nullptr) return;
    // The window can be freed in the middle of typing. The keyboard is a global and would outlive
    // the work record, so it is ended here and its text thrown away.
    if (gKeyboard != nullptr) {
        char unused[kKeyboardOutBytes];
        ReleaseKeyboard(unused);
        GiveContextBack();
    }
    // Also set when no keyboard was open. The lock is global, so the first input frames of a
    // screen opened next ignore decide and left click too.
    gInputLock = kInputLockFrames;
    CloseKeyboardWindows(work);
    CloseConfirm(work);
    if (work->nameItem.object != nullptr) TextDestroy(work->nameItem.object);
    work->nameItem.object = nullptr;
    uiExtraReleaseTexture(&work->textures[0]);
    uiExtraReleaseTexture(&work->textures[1]);
    MemoryAreas::FreeInterface(work);
}

uint32_t NameEntryProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    NameEntryOskWork* work = nameEntryOskGetWork(window);
    switch (message) {
        case kWndMsgCreated:
            if (work == nullptr) {
                work = NewWork();
                if (work != nullptr) wndSetWork(window, work);
            }
            return 0;
        case kWndMsgFreed:
            // The window lets go of the record before it is freed, so a later message finds null
            // and not freed memory.
            wndSetWork(window, nullptr);
            FreeWork(work);
            return 0;
        case kWndMsgTick:
            // The window's own result serves as a started flag: input and drawing wait until the
            // first tick makes it 1. The player's answer is kept apart, in work->result.
            if (wndGetResult(window) == 0) wndSetResult(window, 1);
            return 0;
        case kWndMsgInput:
            if (work == nullptr || wndGetResult(window) == 0 || work->step == kNameStepDone) return 0;
            if (gTestAnswer != 0) {
                work->result = gTestAnswer;
                work->step = kNameStepDone;
                wndFinish(window);
                return 0;
            }
            if (RunSteps(work)) wndFinish(window);
            return 0;
        case kWndMsgDraw:
            if (work != nullptr && wndGetResult(window) != 0) Draw(work, wndGetAlpha(window));
            return 0;
        default:
            return 0;
    }
}

// The screen fades by itself: the window opens and closes at once.
uint32_t NameEntryAnimProc(WindowRecord*, uint32_t) {
    return 1;
}

// ---- The task form ----

uint32_t NameEntryTaskProc(TaskManager*, uint32_t message, Task* task) {
    auto* window = reinterpret_cast<WindowRecord*>(GetTaskUserData(task));
    switch (message) {
        case kTaskMsgCreate:
            window = nameEntryOskOpenWindow(0);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(window));
            return window != nullptr ? 0 : 1;
        case kTaskMsgKill:
            if (window != nullptr && wndInDrawList(window)) wndClose(window);
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep:
            if (window == nullptr || !wndInDrawList(window)) return kTaskStepKill;
            wndUpdate(window, nullptr);
            if (!wndIsFinished(window) && gTestAnswer == 0) return 0;
            wndClose(window);
            // Cleared after closing, so a kill message that follows finds no window and does not
            // close it twice.
            SetTaskUserData(task, 0);
            return kTaskStepKill;
        default:
            return 0;
    }
}

}  // namespace

WindowRecord* nameEntryOskOpenWindow(int32_t argument) {
    if (gTestRefuse) return nullptr;
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = kWindowName;
    descriptor.type = 0;
    descriptor.x = descriptor.y = 0.0f;
    descriptor.width = descriptor.height = 0.0f;
    descriptor.proc = NameEntryProc;
    descriptor.animProc = NameEntryAnimProc;
    WindowRecord* window = wndCreate(&descriptor);
    NameEntryOskWork* work = nameEntryOskGetWork(window);
    // The work record is made while the window handles its created message. A window left without
    // one could not run, so it is destroyed here.
    if (work == nullptr) return window != nullptr ? wndDestroy(window) : nullptr;
    // Stored after creation, which is early enough: the steps that read it run later, on input
    // messages.
    work->argument = argument;
    return window;
}

// Reads the work record, so the result has to be fetched before the window is freed. Without a
// record it gives 1, the same as leaving without a name. A test answer replaces the result only
// while the window is in the draw list.
int32_t nameEntryOskResult(WindowRecord* window) {
    const NameEntryOskWork* work = nameEntryOskGetWork(window);
    if (work == nullptr) return 1;
    return gTestAnswer != 0 && wndInDrawList(window) ? gTestAnswer : work->result;
}

Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t argument) {
    Task* task = CreateTask(parent, 0, kWindowName, kind, 0, NameEntryTaskProc, 0);
    if (task == nullptr) return nullptr;
    // The task procedure opened the window with argument 0, so the real value is put in here. This
    // relies on the create message having run inside CreateTask.
    if (NameEntryOskWork* work =
            nameEntryOskGetWork(reinterpret_cast<WindowRecord*>(GetTaskUserData(task))))
        work->argument = argument;
    return task;
}

NameEntryOskWork* nameEntryOskGetWork(WindowRecord* window) {
    return window != nullptr ? static_cast<NameEntryOskWork*>(wndGetWork(window)) : nullptr;
}

int32_t nameEntryOskInputLock() {
    return gInputLock;
}

// Steps back over at most three continuation bytes to find the lead. For 41 E3 81 82 it goes from
// the last byte to E3 at index 1; the length 3 equals 4 - 1, so the cut is made there and 41
// remains. For 41 82 the length at 41 is 1 and not 2, so only the stray 82 goes.
void nameEntryOskDeleteLast(char* name) {
    if (name == nullptr) return;
    size_t end = std::strlen(name);
    if (end == 0) return;
    size_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) --at;
    // A lead byte whose character ends exactly here goes with its continuation bytes;
    // anything else (a stray continuation byte) goes alone.
    const auto* lead = reinterpret_cast<const unsigned char*>(name + at);
    name[CharLength(lead) == end - at ? at : end - 1] = '\0';
}

// The output is terminated for any size above 0, and a null text gives an empty name. The two
// buffers must not overlap, since the characters are moved with memcpy.
void nameEntryOskCopyName(char* out, size_t size, const char* text) {
    if (out == nullptr || size == 0) return;
    size_t used = 0;
    if (text != nullptr) {
        const auto* in = reinterpret_cast<const unsigned char*>(text);
        while (*in != 0) {
            const size_t length = CharLength(in);
            if (length == 0) {
                ++in;  // a malformed byte is dropped
                continue;
            }
            // One byte is reserved for the terminator. With 64 bytes and three-byte characters, 21
            // fit (63 bytes); the next one ends the copy whole, and no shorter character after it
            // is tried.
            if (used + length > size - 1) break;
            std::memcpy(out + used, in, length);
            used += length;
            in += length;
        }
    }
    out[used] = '\0';
}

// 0 returns the screen to real input.
void nameEntryOskTestSetAnswer(int32_t answer) {
    gTestAnswer = answer;
}

// While set, nameEntryOskOpenWindow returns null, which lets a test go through the caller's
// failure path.
void nameEntryOskTestRefuse(bool refuse) {
    gTestRefuse = refuse;
}

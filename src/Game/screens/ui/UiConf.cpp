/*
 * Shows a message with two buttons and reports 1 for the first, -1 for the second and 0 while the
 * question is open. It runs either as a window or as a task; both keep a ConfWork and share
 * layout, input, fade and drawing. Opening creates the work, copies the caller's parameter block
 * over the defaults, lays out the texts and starts the fade-in. Input moves the cursor or records
 * an answer, which starts the fade-out, and the result is reported once that fade is over. Button
 * labels travel through file-level buffers, and test settings can force answers or refuse
 * creation.
 */
#include "Game/screens/ui/UiConf.h"

#include <bit>
#include <cstring>
#include <string>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/AdvInput.h"
#include "Game/screens/data/StringList.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr uint32_t kConfStyle = kWndStyleCentreX | kWndStyleCentreY;
// Where the texts stand until Place moves them.
constexpr float kTextStartX = 608.0f, kTextStartY = 540.0f;
constexpr float kLowY = 0.78f;
// The gap between the message's bottom and the anchor, and between the buttons.
constexpr float kMessageLift = 82.0f;
constexpr float kButtonDrop = 48.0f;
constexpr float kButtonGap = 48.0f;
// The half-size layout takes this off the drop, which puts its buttons 42 above the anchor instead
// of 48 below.
constexpr float kAltButtonLift = 90.0f;
// The cursor mark's texels in the common texture.
constexpr float kMarkU = 672.0f, kMarkV = 64.0f, kMarkSize = 96.0f;
// The grey level of a button without the cursor.
constexpr float kUnselected = 0.75f;
// In bytes, the closing zero included.
constexpr size_t kLabelSize = 256;

// The labels the open calls hand to the dialog they create.
char gLabels[2][kLabelSize];

// 0 leaves the real answer in force; any other value is reported in its place.
int32_t gTestAnswer = 0;
bool gTestRefuse = false;
bool gTestRefuseWindow = false;
ConfParam gLastParam{};
std::string gLastMessage;

// Two signed 16-bit sound numbers share a word. The sign matters: a half of 0xFFFF becomes -1,
// which PlaySound takes as silence. The word 3 holds 3 in the low half and 0 in the high one.
int32_t Half(uint32_t word, bool high) {
    return static_cast<int16_t>(high ? word >> 16 : word & 0xFFFFu);
}

void PlaySound(int32_t id) {
    if (id >= 0) wndPlaySe(static_cast<uint32_t>(id));
}

// Copies at most size - 1 bytes, cut before a partial UTF-8 character.
void CopyLabel(char* out, size_t size, const char* text) {
    out[0] = '\0';
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    if (n >= size) {
        // If byte 255 lies inside a character, the cut moves back to that character's first byte.
        // One starting at byte 254 is dropped whole, leaving 254 bytes.
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Has to run before Layout, which reads the buffers. An empty label selects the system text
// instead.
void SetLabels(const char* first, const char* second) {
    CopyLabel(gLabels[0], kLabelSize, first);
    CopyLabel(gLabels[1], kLabelSize, second);
}

void Remember(const char* message, const ConfParam* param) {
    // Kept as a copy, so the caller's text need not outlive the call. A null block leaves the last
    // one remembered in place.
    gLastMessage = message != nullptr ? message : "";
    if (param != nullptr) gLastParam = *param;
}

void DefaultParam(ConfParam* param) {
    // Zeroing gives the remaining words their defaults; a cancel answer of 0, for one, makes the
    // cancel input do nothing.
    std::memset(param, 0, sizeof *param);
    confTextParam(param);
    param->word[kConfWordDimAlpha] = std::bit_cast<uint32_t>(0.5f);
    param->word[kConfWordSounds] = 3u;
    param->word[kConfWordCancelSound] = 2u;
}

void ItemsInit(ConfWork* work) {
    advTextItemInit(&work->message);
    work->message.x = kTextStartX;
    work->message.y = kTextStartY;
    for (ConfButton& button : work->buttons) {
        button = ConfButton{};
        advTextItemInit(&button.label);
        button.label.x = kTextStartX;
        button.label.y = kTextStartY;
    }
}

ConfWork* NewWork(const char* name) {
    auto* work = static_cast<ConfWork*>(MemoryAreas::AllocInterfaceLow(sizeof(ConfWork), name));
    if (work == nullptr) return nullptr;
    // The destroy path tests text objects and flags, so all of them must start at zero.
    std::memset(work, 0, sizeof *work);
    DefaultParam(&work->param);
    ItemsInit(work);
    work->cursorMark.width = work->cursorMark.height = kMarkSize;
    // Button 0 is a real one, so no touched button is -1.
    work->touchButton = -1;
    work->fade.type = kEaseLinear;
    work->answer = 1;
    work->cursor = 0;
    MkPadState* pad = MkPadGetState(0);
    if (pad != nullptr) {
        // The stick mode belongs to the pad, not to the dialog, so the old value is kept and put
        // back by RestoreStickMode.
        work->savedStickMode = pad->stickDirectionMode;
        pad->stickDirectionMode = 2;
        work->restoreStickMode = 1;
    }
    return work;
}

// May be called more than once. The window form calls it on closing and again through FreeWork;
// the cleared flag stops the second call from overwriting a mode set in between.
void RestoreStickMode(ConfWork* work) {
    if (!work->restoreStickMode) return;
    MkPadState* pad = MkPadGetState(0);
    if (pad != nullptr) pad->stickDirectionMode = work->savedStickMode;
    work->restoreStickMode = 0;
}

void FreeWork(ConfWork* work) {
    if (work == nullptr) return;
    RestoreStickMode(work);
    // The texts are reached through the work, so they have to be destroyed before it is freed.
    if (work->message.object != nullptr) TextDestroy(work->message.object);
    for (ConfButton& button : work->buttons)
        if (button.label.object != nullptr) TextDestroy(button.label.object);
    MemoryAreas::FreeInterface(work);
}

void StartFade(ConfWork* work, float to, float seconds) {
    // Starting at the current value avoids a jump when an answer comes before the fade-in has
    // finished.
    EaseCurveStart(&work->fade, work->fadeValue, to, seconds > 0.0f ? seconds : 0.0f);
    // With no duration the target is taken at once instead of at the next step.
    if (!(seconds > 0.0f)) work->fade.value = to;
    work->fadeValue = work->fade.value;
}

bool FadeDone(const ConfWork* work) {
    return work->fade.time >= work->fade.duration;
}

void StepFade(ConfWork* work) {
    work->fadeValue = EaseCurveStep(&work->fade);
}

// Places message and buttons around (x, y) unless the block keeps them.
void Place(ConfWork* work, float x, float y) {
    // The anchor is stored even when the block keeps the placement.
    work->x = x;
    work->y = y;
    if (work->param.word[kConfWordKeepPlacement] != 0) return;
    work->message.x = x;
    // The message grows upwards from the anchor, so its height must be measured already. With y
    // 540 and height 100 it starts at 358.
    work->message.y = y - work->message.height - kMessageLift;
    float by = y + kButtonDrop;
    if (work->layout == kConfLayoutAlt) by -= kAltButtonLift;
    ConfButton* b = work->buttons;
    b[0].y = static_cast<int16_t>(by);
    b[1].y = static_cast<int16_t>(by);
    // The button position is its middle across. For x 960 and width 256 the middles are 784 and
    // 1136, which leaves 48 pixels on each side of the anchor.
    b[0].x = static_cast<int16_t>(x - static_cast<float>(b[0].layoutWidth) / 2.0f - kButtonGap);
    b[1].x = static_cast<int16_t>(x + static_cast<float>(b[1].layoutWidth) / 2.0f + kButtonGap);
}

// Keeps answer and cursor in agreement: 1 is button 0, -1 is button 1, and any other value means
// no cursor and no answer to decide on.
void SetCursorFromAnswer(ConfWork* work, int32_t answer) {
    work->answer = answer == 1 || answer == -1 ? answer : 0;
    work->cursor = answer == 1 ? 0 : answer == -1 ? 1 : -1;
}

// The order counts: texts are created and measured first, and Place comes last because it uses
// their sizes. The labels and the parameter block must be in place before the call.
void Layout(ConfWork* work, int32_t layout, const char* message) {
    work->layout = layout;
    AdvTextParam style;
    // The block's first 14 words are the text style byte for byte, so the copy depends on this
    // size.
    static_assert(sizeof style == 14 * sizeof(uint32_t));
    std::memcpy(&style, work->param.word, sizeof style);
    // Scaled sizes are cut to whole numbers: 40 becomes 34 here and 20 in the half-size layout.
    if (layout == kConfLayoutLow) style.fontSize = static_cast<int32_t>(style.fontSize * 0.85f);
    if (layout == kConfLayoutAlt) style.fontSize = static_cast<int32_t>(style.fontSize * 0.5f);
    advTextItemCreate(&work->message, &style, "UI_CONF_MSG_TEXT");
    advTextItemSetText(&work->message, message != nullptr ? message : "", 1);

    const bool alt = layout == kConfLayoutAlt;
    for (int i = 0; i < 2; ++i) {
        ConfButton& button = work->buttons[i];
        button.width = button.touchWidth = alt ? 128 : 256;
        button.height = button.touchHeight = alt ? 64 : 128;
        button.touchAnchorX = 128.0f;
        button.touchAnchorY = 64.0f;
        button.layoutWidth = button.width;
        button.layoutHeight = button.height;
        // These positions last only when the block keeps the placement; otherwise Place overwrites
        // them below.
        button.x = static_cast<int16_t>(i == 0 ? 16 : 368);
        button.y = 648;
        AdvTextParam labelStyle;
        advTextParamInitDialog(&labelStyle);
        labelStyle.fontSize = alt ? 20 : 40;
        advTextItemCreate(&button.label, &labelStyle, "UI_CONF_ITEM_TEXT");
        // System strings 1 and 2 are the labels of a dialog opened without its own.
        const char* text = gLabels[i][0] != '\0' ? gLabels[i] : strSystemGet(i + 1);
        advTextItemSetText(&button.label, text, 1);
        // Measured after the text is set; confDraw uses the sizes to centre the label on its
        // button.
        button.labelWidth = button.label.width;
        button.labelHeight = button.label.height;
    }
    // A block without an initial answer of 1 or -1 opens with no button selected, and a decide
    // does nothing until the cursor is moved.
    SetCursorFromAnswer(work, static_cast<int32_t>(work->param.word[kConfWordInitialAnswer]));
    Place(work, wndScreenX(0.5f), wndScreenY(0.5f));
}

void FadeIn(ConfWork* work) {
    // The block's words are untyped, so times are stored as the bit pattern of a float.
    StartFade(work, 1.0f, std::bit_cast<float>(work->param.word[kConfWordFadeIn]));
}

// Records the answer without reporting it yet. The flag stops further input, and the callers'
// result functions wait for the fade-out begun here.
void Answer(ConfWork* work, int32_t answer, int32_t sound) {
    work->answer = answer;
    work->flags |= kConfAnswered;
    StartFade(work, 0.0f, std::bit_cast<float>(work->param.word[kConfWordFadeOut]));
    PlaySound(sound);
}

void MoveCursor(ConfWork* work, int32_t cursor) {
    // Staying on the same button must not play the sound again.
    if (cursor == work->cursor) return;
    work->cursor = cursor;
    // The answer follows the cursor, so a later decide can hand it over as it stands.
    work->answer = cursor == 0 ? 1 : -1;
    PlaySound(Half(work->param.word[kConfWordSounds], false));
}

bool InTouchRect(const ConfButton& b, float px, float py) {
    // Any extra touch width is shared by both sides. A button at x 784 with both widths 256 and
    // anchor 128 is touched from 656 to 912.
    const float left = b.x - b.touchAnchorX - (b.touchWidth - b.width) / 2.0f;
    const float top = b.y - b.touchAnchorY - (b.touchHeight - b.height) / 2.0f;
    return px >= left && px <= left + b.touchWidth && py >= top && py <= top + b.touchHeight;
}

int32_t TouchedButton(const ConfWork* work, float x, float y) {
    for (int32_t i = 0; i < 2; ++i)
        if (InTouchRect(work->buttons[i], x, y)) return i;
    return -1;
}

// The touch step; true on a decide (a release on the held button under the cursor).
bool TouchUpdate(ConfWork* work) {
    float x = 0.0f, y = 0.0f;
    if (advTouchGetPos(&x, &y, kAdvTouchPress) || advTouchGetPos(&x, &y, kAdvTouchMove)) {
        const int32_t button = TouchedButton(work, x, y);
        // Off the buttons the held state is left alone; a release out there still fails the test
        // for the same button.
        if (button < 0) return false;
        if (button != work->cursor) {
            MoveCursor(work, button);
            // Touching the other button just selects it. A further frame with the finger on it
            // sets touchHeld, and a release decides only after that.
            work->touchHeld = 0;
        } else {
            work->touchButton = button;
            work->touchHeld = 1;
        }
        return false;
    }
    if (advTouchGetPos(&x, &y, kAdvTouchRelease)) {
        // Reads the held state, so it has to be worked out before the two lines below reset it.
        const bool decide = work->touchHeld && work->touchButton >= 0 &&
                            TouchedButton(work, x, y) == work->touchButton &&
                            work->touchButton == work->cursor;
        work->touchButton = -1;
        work->touchHeld = 0;
        return decide;
    }
    return false;
}

bool InMouseRect(const ConfWork* work, int32_t i) {
    // Button 0 spans 664 to 901 and button 1 spans 1018 to 1255 in every layout.
    const int32_t x0 = 664 + 354 * i, x1 = 901 + 354 * i;
    switch (work->layout) {
        case kConfLayoutLow:
            return MouseInRect(x0, 972, x1, 1041);
        case kConfLayoutAlt:
            return MouseInRect(x0, 662, x1, 741);
        default: {
            // The default layout takes its height from the button: at y 588 the band runs from 661
            // to 731.
            const int32_t cy = work->buttons[i].y;
            return MouseInRect(x0, cy + 73, x1, cy + 143);
        }
    }
}

// Goes through the inputs by rank and lets the first that applies take the frame: cancel, then
// touch, then the pad's decide button, then mouse and directions together. The cursor is moved
// before the decide at the end, so a click on the other button gives that button's answer.
void RunInput(ConfWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    const ConfParam& p = work->param;
    // 1. Cancel.
    if ((pad != nullptr && pad->IsTriggered(MkPadCancelMask)) || mouse->MouseTriggered(kMouseRight)) {
        const int32_t cancel = static_cast<int32_t>(p.word[kConfWordCancelAnswer]);
        // A dialog that cannot be cancelled still spends the frame on the press, and no other
        // input is read.
        if (cancel == 0) return;
        // Moves the cursor along, so the button that stands for cancelling is marked during the
        // fade-out.
        SetCursorFromAnswer(work, cancel);
        Answer(work, cancel, Half(p.word[kConfWordCancelSound], false));
        return;
    }
    // 2. Touch; a held touch takes the frame.
    bool decide = TouchUpdate(work);
    if (!work->touchHeld && !decide) {
        if (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) {
            decide = true;
        } else {
            // 4. Mouse, then the directions.
            int32_t selection = work->cursor;
            // A resting pointer is ignored; otherwise it would pull the cursor back after each
            // move with the pad.
            if (mouse->MouseMoved() || mouse->MouseTriggered(kMouseLeft)) {
                for (int32_t i = 0; i < 2; ++i) {
                    if (!InMouseRect(work, i)) continue;
                    selection = i;
                    // A click decides only inside a button's rectangle.
                    if (mouse->MouseTriggered(kMouseLeft)) decide = true;
                }
            }
            // A direction overrides the mouse's choice of the same frame, and left goes before
            // right. Repeats count, so holding the direction is enough.
            if (pad != nullptr && pad->IsRepeated(kMkPadLeft)) selection = 0;
            else if (pad != nullptr && pad->IsRepeated(kMkPadRight)) selection = 1;
            if (selection != work->cursor && selection >= 0) MoveCursor(work, selection);
        }
    }
    // 5. Decide: nothing without a cursor.
    if (decide && work->answer != 0) Answer(work, work->answer, Half(p.word[kConfWordSounds], true));
}

// ---- Window form ----

void TakeWindowPosition(ConfWork* work, const WindowRecord* window) {
    // Taken anew at each draw, so message and buttons follow the window.
    float x = wndClientX(window) + wndClientW(window) / 2.0f;
    float y = wndClientY(window) + wndClientH(window) / 2.0f;
    if (work->layout == kConfLayoutAlt) {
        // The half-size layout is drawn on a 960x540 screen: a window centred at (960, 540) gives
        // (480, 270).
        x *= 0.5f;
        y *= 0.5f;
    }
    Place(work, x, y);
}

// The stages of the window form: the work is made on creation, faded on ticks, driven by input and
// freed last. Closing already gives the stick mode back, ahead of the free.
uint32_t ConfWndProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    ConfWork* work = confGetWork(window);
    switch (message) {
        case kWndMsgCreated:
            if (work == nullptr) {
                work = NewWork("uiConfWnd");
                if (work != nullptr) wndSetWork(window, work);
            }
            return 0;
        case kWndMsgFreed:
            // Detached before it is freed, so confGetWork cannot return a dead pointer.
            wndSetWork(window, nullptr);
            FreeWork(work);
            return 0;
        case kWndMsgClosed:
            if (work != nullptr) RestoreStickMode(work);
            return 0;
        case kWndMsgTick:
            if (work != nullptr) StepFade(work);
            return 0;
        case kWndMsgInput:
            // No input during either fade. Once an answer is recorded, this same test holds the
            // result back until the fade-out has finished.
            if (work == nullptr || !FadeDone(work)) return 0;
            if (work->flags & kConfAnswered) wndSetResult(window, work->answer);
            else RunInput(work);
            return 0;
        case kWndMsgDraw:
            if (work == nullptr) return 0;
            TakeWindowPosition(work, window);
            confDraw(work, wndGetAlpha(window));
            return 0;
        default:
            return 0;
    }
}


// The dialog fades by itself: the window opens and closes at once.
uint32_t ConfAnimProc(WindowRecord*, uint32_t) {
    return 1;
}

WindowRecord* OpenWindow(int32_t layout, const char* message, const ConfParam* param,
                         const char* first, const char* second) {
    // Remembered before the refusal, so a test can check what would have been shown.
    Remember(message, param);
    if (gTestRefuseWindow) return nullptr;
    SetLabels(first, second);
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "uiConfWnd";
    descriptor.style = kConfStyle;
    descriptor.type = 0;
    descriptor.x = wndScreenX(0.5f);
    descriptor.y = wndScreenY(layout == kConfLayoutLow ? kLowY : 0.5f);
    descriptor.width = descriptor.height = 0.0f;
    descriptor.proc = ConfWndProc;  // the layout lives in the work
    descriptor.animProc = ConfAnimProc;
    // The half-size layout is the save list's: it draws on the list's 960x540 screen,
    // so it shows at the middle of the screen at the size of the centred one.
    descriptor.halfScreen = layout == kConfLayoutAlt ? 1 : 0;
    WindowRecord* window = wndCreate(&descriptor);
    ConfWork* work = confGetWork(window);
    // Without a work there is nothing to lay out, so the window is taken down again.
    if (work == nullptr) return window != nullptr ? wndDestroy(window) : nullptr;
    // The block is copied whole and need not outlive the call. It must be in place before Layout
    // and FadeIn read it; null keeps the defaults from NewWork.
    if (param != nullptr) work->param = *param;
    Layout(work, layout, message);
    FadeIn(work);
    return window;
}

void OpenOnce(WindowRecord** slot, int32_t layout, const char* message, const ConfParam* param,
              const char* first, const char* second) {
    // Can be called every frame: a filled slot is left alone, and a failed open leaves it null for
    // another try. Nothing here empties the slot once the dialog is done.
    if (slot == nullptr || *slot != nullptr) return;
    *slot = OpenWindow(layout, message, param, first, second);
}

// ---- Task form ----

uint32_t ConfTaskDraw(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    // This task's user data is the dialog's work itself, which it borrows and does not free.
    auto* work = reinterpret_cast<ConfWork*>(GetTaskUserData(task));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    confDraw(work, work->alphaFactor);
    return 0;
}

uint32_t ConfTaskProc(TaskManager*, uint32_t message, Task* task) {
    auto* work = reinterpret_cast<ConfWork*>(GetTaskUserData(task));
    switch (message) {
        case kTaskMsgCreate:
            work = NewWork("UiConf");
            if (work == nullptr) return 1;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        case kTaskMsgKill:
            if (work == nullptr) return 0;
            // The draw task holds a pointer to the work, so it has to go before the work is freed.
            if (work->draw != nullptr) KillTask(work->draw);
            SetTaskUserData(task, 0);
            FreeWork(work);
            return 0;
        case kTaskMsgStep:
            if (work == nullptr) return kTaskStepKill;
            StepFade(work);
            // Unlike the window form, input is taken during the fade-in too.
            if (!(work->flags & kConfAnswered)) RunInput(work);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

void confTextParam(ConfParam* param) {
    if (param == nullptr) return;
    AdvTextParam style;
    advTextParamInitDialog(&style);
    // Fills the first 14 words and leaves the rest of the block alone.
    std::memcpy(param->word, &style, sizeof style);
}

void confInitParam(ConfParam* param) {
    std::memset(param, 0, sizeof *param);
    ScrConfTextParam(param);
    param->word[16] = 0;                              // the cancel button does nothing
    param->word[20] = std::bit_cast<uint32_t>(0.5f);  // dim alpha
    param->word[21] = 3u | (0u << 16);                // cursor sound 3, decide sound 0
    param->word[22] = 2u;                             // cancel sound 2
}

WindowRecord* confOpenWindow(const char* message, const ConfParam* param, const char* first,
                             const char* second) {
    return OpenWindow(kConfLayoutCentred, message, param, first, second);
}

WindowRecord* confOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                const char* second) {
    return OpenWindow(kConfLayoutLow, message, param, first, second);
}

WindowRecord* confOpenWindowAlt(const char* message, const ConfParam* param, const char* first,
                                const char* second) {
    return OpenWindow(kConfLayoutAlt, message, param, first, second);
}

void confOpenWindowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    // Empty labels make both buttons use the system texts.
    OpenOnce(slot, kConfLayoutCentred, message, param, "", "");
}

void confOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    OpenOnce(slot, kConfLayoutLow, message, param, "", "");
}

void confOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    OpenOnce(slot, kConfLayoutAlt, message, param, "", "");
}

void confOpenWindowLabelsOnce(WindowRecord** slot, const char* message, const ConfParam* param,
                              const char* first, const char* second) {
    OpenOnce(slot, kConfLayoutCentred, message, param, first, second);
}

// Meant to be polled: each call runs wndUpdate and then reads the result, which stays 0 until the
// fade-out is over. A window without a work also gives 0.
int32_t confGetResult(WindowRecord* window) {
    if (confGetWork(window) == nullptr) return 0;
    // A forced answer still needs a live window, one in the draw list and not closing.
    if (gTestAnswer != 0)
        return wndInDrawList(window) && !(window->state & kWndStateClosing) ? gTestAnswer : 0;
    wndUpdate(window, nullptr);
    return wndGetResult(window);
}

int32_t confPollAnswer(WindowRecord* window) {
    // A window that is gone reads as -1, the same value as the second button.
    if (window == nullptr || !wndInDrawList(window) || confGetWork(window) == nullptr) return -1;
    return confGetResult(window);
}

ConfWork* confGetWork(WindowRecord* window) {
    return window != nullptr ? static_cast<ConfWork*>(wndGetWork(window)) : nullptr;
}

Task* confTaskCreate(Task* parent, uint32_t kind, const char* message, const ConfParam* param) {
    Remember(message, param);
    if (gTestRefuse) return nullptr;
    // The task form has no labels of its own; clearing the buffers drops those of an earlier
    // window.
    SetLabels("", "");
    Task* task = CreateTask(parent, 0, "UiConf", kind, 0, ConfTaskProc, 0);
    ConfWork* work = confTaskGetWork(task);
    // The caller gets whatever CreateTask returned, without a layout.
    if (work == nullptr) return task;
    if (param != nullptr) work->param = *param;
    Layout(work, kConfLayoutCentred, message);
    FadeIn(work);
    return task;
}

// Drawing is a separate task with its own priority; until this is called the dialog takes input
// but is not drawn.
void confTaskCreateDraw(Task* task, int32_t priority) {
    ConfWork* work = confTaskGetWork(task);
    if (work == nullptr) return;
    work->draw = RegisterDrawScreenTask("UiConf-Draw", priority, ConfTaskDraw,
                                        reinterpret_cast<uintptr_t>(work));
}

int32_t confTaskGetResult(Task* task) {
    ConfWork* work = confTaskGetWork(task);
    // A missing work gives -1, which a caller cannot tell from the second button.
    if (work == nullptr) return -1;
    if (gTestAnswer != 0) return gTestAnswer;
    if (!(work->flags & kConfAnswered) || !FadeDone(work)) return 0;
    return work->answer;
}

void confTaskSetAlpha(Task* task, float alpha) {
    // The factor is 0 in a new work and confDraw skips an alpha of 0, so the task form stays
    // invisible until this is called.
    if (ConfWork* work = confTaskGetWork(task)) work->alphaFactor = alpha;
}

void confTaskSetPos(Task* task, float x, float y) {
    // Has no effect on the items when the block keeps the placement.
    if (ConfWork* work = confTaskGetWork(task)) Place(work, x, y);
}

ConfWork* confTaskGetWork(Task* task) {
    return advTaskWork<ConfWork>(task);
}

void confDraw(ConfWork* work, float alphaFactor) {
    if (work == nullptr) return;
    // The dialog's own fade times the owner's alpha; every part below is drawn with this product.
    const float a = work->fadeValue * alphaFactor;
    if (!(a > 0.0f)) return;
    const ConfParam& p = work->param;
    // The dimming fades along: a dim alpha of 0.5 at a of 0.4 gives 0.2.
    const float dim = std::bit_cast<float>(p.word[kConfWordDimAlpha]) * a;
    if (dim > 0.0f)
        uiDrawFade(std::bit_cast<float>(p.word[kConfWordDimRed]),
                   std::bit_cast<float>(p.word[kConfWordDimRed + 1]),
                   std::bit_cast<float>(p.word[kConfWordDimRed + 2]), dim);
    const AdvTextItem& text = work->message;
    if (p.word[kConfWordKeepPlacement] == 0)
        uiDrawWindowFrame(text.x - text.width / 2.0f, text.y, 0.0f, text.width, text.height, a);
    if (text.object != nullptr) {
        // Centred text is drawn from its middle, other alignments from the left edge.
        const float x = text.param.align == kTextAlignCentre ? text.x : text.x - text.width / 2.0f;
        advTextDrawOutlined(text.object, x, text.y, 0.0f, 1.0f, 1.0f, 1.0f, a);
    }
    const bool alt = work->layout == kConfLayoutAlt;
    for (int32_t i = 0; i < 2; ++i) {
        const ConfButton& b = work->buttons[i];
        // With the cursor at -1 both buttons are drawn grey.
        const float c = i == work->cursor ? 1.0f : kUnselected;
        const float left = b.x - b.width / 2.0f;
        // The bar is drawn below the stored position: y 588 and height 128 put its top at 652.
        const float top = b.y - b.height / 2.0f + 128.0f;
        if (alt) uiDrawBarThin(left, top, 0.0f, b.width, c, c, c, a);
        else uiDrawBarColor(left, top, 0.0f, b.width, c, c, c, a);
        if (b.label.object == nullptr) continue;
        const float lx = b.label.param.align == kTextAlignCentre ? b.x : b.x - b.labelWidth / 2.0f;
        const float ly = b.y - b.labelHeight * (alt ? 0.4f : 0.5f) + 108.0f;
        advTextDrawOutlined(b.label.object, lx, ly, 0.0f, 1.0f, 1.0f, 1.0f, a);
    }
    if (work->cursor < 0 || work->cursor > 1) return;
    const ConfButton& b = work->buttons[work->cursor];
    const float size = alt ? kMarkSize / 2.0f : kMarkSize;
    // The mark is centred on the button: x 784 gives 736 to 832. In the half-size layout it is 48
    // wide and starts 28 left of the middle, so x 368 gives 340 to 388.
    const float left = b.x - 48.0f + (alt ? 20.0f : 0.0f);
    const float top = b.y - b.height / 2.0f - 58.0f + (alt ? 145.0f : 110.0f);
    uiDrawStretch(left, left + size, top, top + size, 0.0f, kMarkU, kMarkV, kMarkSize, kMarkSize, a,
                  uiCommonTexture());
}

// Stays in force for both forms until it is set back to 0.
void confTestSetAnswer(int32_t answer) {
    gTestAnswer = answer;
}
void confTestRefuseTask(bool refuse) {
    gTestRefuse = refuse;
}
void confTestRefuseWindow(bool refuse) {
    gTestRefuseWindow = refuse;
}
const ConfParam& confTestLastParam() {
    return gLastParam;
}
const char* confTestLastMessage() {
    // The pointer holds until the next dialog is asked for, which replaces the text.
    return gLastMessage.c_str();
}

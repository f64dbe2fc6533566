/*
 * Shows one message in a box that fades in and waits for a key, click, tap or time-out, either as
 * a window or as a task. Both forms keep their state in one SimpleWork: the create message
 * allocates it, the open function then fills it through Setup, and the freed or kill message
 * releases it. Per-frame messages step the fade, run down the time-out and call CheckClose, which
 * records the end in kSimpleClosed. A window is then marked finished and fades out when it is
 * closed, while a task ends at once.
 */
#include "Game/screens/ui/UiSimple.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvInput.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"

namespace {

// Style of the dialog windows: auto width and height, centred on x and y, centred lines.
constexpr uint32_t kSimpleStyle = kWndStyleAutoWidth | kWndStyleAutoHeight | kWndStyleCentreX |
                                  kWndStyleCentreY | kWndStyleCentredLines;
// The task form stays at this point, because only windows take their position from a client area.
constexpr float kDefaultX = 960.0f, kDefaultY = 540.0f;
// The save version's fixed point (full-screen units) and its half-size drawing.
constexpr float kSaveVerX = 455.0f, kSaveVerY = 760.0f;
constexpr float kSaveVerLift = 25.0f;
// The text item starts here until the first draw places it.
constexpr float kTextStartX = 608.0f, kTextStartY = 540.0f;
// A tap may wander this far from its press.
constexpr float kTapSlop = 10.0f;
// The touch box is the message's extent enlarged by this much.
constexpr float kBoxMargin = 96.0f;
constexpr float kFadeDefault = 0.1f;

// Both tables are indexed by the save-version flag, so it must be exactly 0 or 1.
const char* const kTextNames[2] = {"UI_SIMPLE_TEXT", "UI_SIMPLE_TOSAVE_VER_TEXT"};
const char* const kWorkNames[2] = {"UI_SIMPLE", "UI_SIMPLE_TOSAVE_VER"};

void DefaultParam(SimpleParam* param) {
    *param = SimpleParam{};
    param->frame = 1;
    param->fadeIn = kFadeDefault;
    param->fadeOut = kFadeDefault;
    param->closeMask = MkPadDecideMask;
    param->touchClose = 1;
}

// Returns a block that can already be drawn and tested, with defaults in place, or null when the
// allocation fails. The zero fill matters: it leaves the closed flag clear, no touch down and no
// draw task to kill.
SimpleWork* NewWork(const char* name, bool saveVersion) {
    auto* work = static_cast<SimpleWork*>(MemoryAreas::AllocInterfaceLow(sizeof(SimpleWork), name));
    if (work == nullptr) return nullptr;
    std::memset(work, 0, sizeof *work);
    DefaultParam(&work->param);
    advTextItemInit(&work->message);
    work->message.x = kTextStartX;
    work->message.y = kTextStartY;
    work->saveVersion = saveVersion ? 1 : 0;
    work->x = saveVersion ? kSaveVerX : kDefaultX;
    work->y = saveVersion ? kSaveVerY : kDefaultY;
    work->fade.type = kEaseLinear;
    return work;
}

// The text object goes first, because its only handle here lies inside the block being freed.
void FreeWork(SimpleWork* work) {
    if (work == nullptr) return;
    if (work->message.object != nullptr) TextDestroy(work->message.object);
    work->message.object = nullptr;
    MemoryAreas::FreeInterface(work);
}

void TextStyle(AdvTextParam* param, bool saveVersion) {
    advTextParamInit(param);
    param->fontType = advTextFontSlotForLanguage(SlGetLanguage());
    param->color = 7;
    param->spacing = saveVersion ? 0 : -7;
    param->lineSpacing = -1;
    param->align = saveVersion ? kTextAlignLeft : kTextAlignCentre;
    param->fontSize = saveVersion ? 15 : 40;
}

// The curve's value is also set by hand, since a draw may come before the first step. A fade of
// zero length therefore shows the dialog fully at once instead of leaving it invisible.
void StartFadeIn(SimpleWork* work) {
    EaseCurveStart(&work->fade, 0.0f, 1.0f, work->param.fadeIn);
    work->fadeValue = work->fade.value = work->param.fadeIn > 0.0f ? 0.0f : 1.0f;
}

void StartFadeOut(SimpleWork* work) {
    EaseCurveStart(&work->fade, work->fadeValue, 0.0f, work->param.fadeOut);
    work->fade.value = work->param.fadeOut > 0.0f ? work->fadeValue : 0.0f;
    work->fadeValue = work->fade.value;
}

bool FadeDone(const SimpleWork* work) {
    return work->fade.time >= work->fade.duration;
}

void StepFade(SimpleWork* work) {
    work->fadeValue = EaseCurveStep(&work->fade);
}

// The block, the time-out, the text and the fade-in of a new dialog.
void Setup(SimpleWork* work, const char* message, const SimpleParam* param) {
    // Copied first, because the time-out and the fade below read the block. With null the defaults
    // from NewWork stay.
    if (param != nullptr) work->param = *param;
    // The separate flag tells "no time-out" from "time-out run down": both have timeLeft at 0, and
    // without the flag a dialog with no time-out would close at its first test.
    work->timeoutArmed = work->param.timeout > 0.0f ? 1 : 0;
    work->timeLeft = work->timeoutArmed ? work->param.timeout : 0.0f;
    AdvTextParam style;
    TextStyle(&style, work->saveVersion != 0);
    advTextItemCreate(&work->message, &style, kTextNames[work->saveVersion]);
    advTextItemSetText(&work->message, message, 1);
    StartFadeIn(work);
}

// Takes one frame's share off the time left, so it must run once per frame: at 60 frames per
// second a 3 s time-out lasts about 180 calls. A held touch pauses the count, and a rate of 0
// leaves it unchanged rather than dividing by zero.
void CountDown(SimpleWork* work) {
    if (work->tap.touchDown || work->timeLeft <= 0.0f) return;
    const float rate = gfxGetFrameRate();
    if (rate > 0.0f) work->timeLeft -= 1.0f / rate;
}

// The margin is split over both sides, 48 units each. A message 400 wide centred at 960 gives a
// box from 712 to 1208, edges included.
bool InBox(const SimpleWork* work, float px, float py) {
    const float w = work->message.width + kBoxMargin;
    const float h = work->message.height + kBoxMargin;
    return px >= work->x - w / 2.0f && px <= work->x + w / 2.0f && py >= work->y - h / 2.0f &&
           py <= work->y + h / 2.0f;
}

float Distance(float ax, float ay, float bx, float by) {
    return std::hypot(ax - bx, ay - by);
}

// The tap tracker over the touch state: true on the release of a tap.
bool TouchTap(SimpleTap* tap) {
    float x = 0.0f, y = 0.0f;
    // A press replaces the whole tracker, so nothing of an earlier touch carries over.
    if (advTouchGetPos(&x, &y, kAdvTouchPress)) {
        *tap = SimpleTap{x, y, 0.0f, 0.0f, 1, 1};
        return false;
    }
    if (advTouchGetPos(&x, &y, kAdvTouchMove) || advTouchGetPos(&x, &y, kAdvTouchHold)) {
        // Once cleared, this stays 0 until the next press, so wandering off and coming back is no
        // tap.
        if (Distance(x, y, tap->pressX, tap->pressY) >= kTapSlop) tap->stillTap = 0;
        return false;
    }
    if (advTouchGetPos(&x, &y, kAdvTouchRelease)) {
        tap->releaseX = x;
        tap->releaseY = y;
        // The touchDown test drops a release whose press this dialog never saw, such as one begun
        // before it opened. The slop is exclusive: a press at (900, 500) released at (906, 508) is
        // exactly 10 away and does not count.
        const bool isTap =
            tap->touchDown && tap->stillTap && Distance(x, y, tap->pressX, tap->pressY) < kTapSlop;
        tap->touchDown = tap->stillTap = 0;
        return isTap;
    }
    return false;
}

// Tests the time-out first, and when it has run out no input is read. The tap tracker runs before
// the keys because the key test depends on its touchDown. The result is also kept in the work's
// flags, where simpleWait and the task step find it.
bool CheckClose(SimpleWork* work, uint32_t keyMask, int32_t touchClose, bool clickCloses) {
    bool closes = work->timeoutArmed && work->timeLeft <= 0.0f;
    bool tapped = false;
    // Only the low byte of the flag counts. Both the press and the release must lie in the box.
    if (!closes && (touchClose & 0xFF) != 0 && TouchTap(&work->tap))
        tapped = InBox(work, work->tap.pressX, work->tap.pressY) &&
                 InBox(work, work->tap.releaseX, work->tap.releaseY);
    // While a touch is down, keys and clicks are ignored, so the touch is judged only at its
    // release. A zero mask turns off the mouse click as well as the keys.
    if (!closes && keyMask != 0 && !work->tap.touchDown) {
        const MkPadState* pad = MkPadGetState(0);
        closes = (pad != nullptr && pad->IsTriggered(keyMask) != 0) ||
                 (clickCloses && GetTouchEmulation()->MouseTriggered(kMouseLeft) != 0);
    }
    if (!closes) closes = tapped;
    if (closes) work->flags |= kSimpleClosed;
    return closes;
}

// The dialog's position from its window: the centre of the client area.
void TakePosition(SimpleWork* work, const WindowRecord* window) {
    // The save version keeps its fixed point wherever its window lies.
    if (work->saveVersion) return;
    work->x = wndClientX(window) + wndClientW(window) / 2.0f;
    work->y = wndClientY(window) + wndClientH(window) / 2.0f;
}

// Shared by both window kinds; the flag picks the work's name and layout and whether a click
// closes. The work is looked up anew for each message and may be null, so each case must allow for
// that.
uint32_t WindowProc(WindowRecord* window, uint32_t message, bool saveVersion) {
    SimpleWork* work = simpleGetWork(window);
    switch (message) {
        case kWndMsgCreated:
            if (work == nullptr) {
                work = NewWork(kWorkNames[saveVersion ? 1 : 0], saveVersion);
                // The window is left without work here; OpenWindow notices this and destroys it.
                if (work == nullptr) return 0;
                wndSetWork(window, work);
            }
            TakePosition(work, window);
            return 0;
        case kWndMsgFreed:
            // Detached before the block is freed, so that a later lookup gives null and not a
            // dangling pointer.
            wndSetWork(window, nullptr);
            FreeWork(work);
            return 0;
        case kWndMsgClosed:
            // Only starts the curve; the closing animation in SimpleWndAnimProc steps it to the
            // end.
            if (work != nullptr) StartFadeOut(work);
            return 0;
        case kWndMsgTick:
            if (work != nullptr) CountDown(work);
            return 0;
        case kWndMsgInput:
            if (work != nullptr &&
                CheckClose(work, work->param.closeMask, work->param.touchClose, !saveVersion))
                wndFinish(window);
            return 0;
        case kWndMsgDraw:
            if (work == nullptr) return 0;
            // Read again at every draw, so the dialog follows its window when that moves or is
            // resized.
            TakePosition(work, window);
            simpleDraw(work, wndGetAlpha(window));
            return 0;
        default:
            return 0;
    }
}

uint32_t SimpleWndProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return WindowProc(window, message, false);
}

uint32_t SaveVerWndProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return WindowProc(window, message, true);
}

// The open and close animations are the fades: done once the fade has run.
uint32_t SimpleWndAnimProc(WindowRecord* window, uint32_t mode) {
    SimpleWork* work = simpleGetWork(window);
    // Reports the animation as done, so a window without work is not held waiting for a fade.
    if (work == nullptr) return 1;
    switch (mode) {
        case kWndAnimOpened:
        case kWndAnimClosed:
            // One step serves both directions, since Setup or the closed message has already set
            // the curve's start and target.
            StepFade(work);
            return FadeDone(work) ? 1 : 0;
        case kWndAnimDrawOpening:
        case kWndAnimDrawClosing:
            TakePosition(work, window);
            simpleDraw(work, wndGetAlpha(window));
            return 0;
        default:
            return 0;
    }
}

// The window procedure creates the work while wndCreate runs, so the message and parameters can
// only be applied afterwards. A window that comes back without work is destroyed.
WindowRecord* OpenWindow(float x, float y, const char* message, const SimpleParam* param,
                         bool saveVersion) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "uiSimpleWnd";
    descriptor.style = kSimpleStyle;
    descriptor.type = 0;  // no frame of the window system's own: the dialog draws its skin
    // Goes with the halved coordinates simpleDraw uses for the save version.
    descriptor.halfScreen = saveVersion ? 1 : 0;
    descriptor.x = x;
    descriptor.y = y;
    descriptor.width = descriptor.height = 0.0f;  // the size follows the text
    descriptor.proc = saveVersion ? SaveVerWndProc : SimpleWndProc;
    descriptor.animProc = SimpleWndAnimProc;
    WindowRecord* window = wndCreate(&descriptor);
    SimpleWork* work = simpleGetWork(window);
    if (work == nullptr) return window != nullptr ? wndDestroy(window) : nullptr;
    Setup(work, message, param);
    return window;
}

// ---- Task form ----

uint32_t SimpleTaskDraw(TaskManager*, uint32_t message, Task* task) {
    // The draw task borrows the work of the dialog task and never frees it. There is no window
    // alpha here, so the factor is 1.
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<SimpleWork*>(GetTaskUserData(task));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    simpleDraw(work, 1.0f);
    return 0;
}

uint32_t SimpleTaskProc(TaskManager*, uint32_t message, Task* task) {
    auto* work = reinterpret_cast<SimpleWork*>(GetTaskUserData(task));
    switch (message) {
        case kTaskMsgCreate:
            work = NewWork("UiSimple", false);
            if (work == nullptr) return 1;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        case kTaskMsgKill:
            if (work == nullptr) return 0;
            // The draw task holds a bare pointer to the work, so it must end before the work is
            // freed.
            if (work->draw != nullptr) KillTask(work->draw);
            SetTaskUserData(task, 0);
            FreeWork(work);
            return 0;
        case kTaskMsgStep:
            if (work == nullptr) return kTaskStepKill;
            StepFade(work);
            // Neither input nor the time-out counts until the fade-in has finished; with the
            // default 0.1 s at 60 frames per second that is about six steps. The target test
            // limits this wait to a fade towards a visible value.
            if (!FadeDone(work) && work->fade.to > 0.0f) return 0;
            CountDown(work);
            // The flag may already be set from outside through simpleCheckClose; the task then
            // ends without testing again.
            if (!(work->flags & kSimpleClosed))
                CheckClose(work, work->param.closeMask, work->param.touchClose, true);
            return (work->flags & kSimpleClosed) ? static_cast<uint32_t>(kTaskStepKill) : 0u;
        default:
            return 0;
    }
}

}  // namespace

void advCstmUiSimpleParamInit(SimpleParam* param) {
    if (param != nullptr) DefaultParam(param);
}

void advUiDialogParamInit(SimpleParam* param) {
    if (param != nullptr) DefaultParam(param);
}

void simpleParamClearInit(SimpleParam* param) {
    if (param == nullptr) return;
    std::memset(param, 0, sizeof *param);
    DefaultParam(param);
}

// Accepts null, so the result of wndCreate can be passed in unchecked.
SimpleWork* simpleGetWork(WindowRecord* window) {
    return window != nullptr ? static_cast<SimpleWork*>(wndGetWork(window)) : nullptr;
}

WindowRecord* simpleOpenWindow(const char* message, const SimpleParam* param) {
    return OpenWindow(wndScreenX(0.5f), wndScreenY(0.5f), message, param, false);
}

WindowRecord* simpleOpenWindowAt(int32_t x, int32_t y, const char* message,
                                 const SimpleParam* param) {
    return OpenWindow(static_cast<float>(x), static_cast<float>(y), message, param, false);
}

// The window itself opens at the screen centre, but drawing and the touch box use the fixed
// save-version point.
WindowRecord* simpleSaveVerOpenWindow(const char* message, const SimpleParam* param) {
    return OpenWindow(wndScreenX(0.5f), wndScreenY(0.5f), message, param, true);
}

bool simpleWait(WindowRecord* window, uint32_t keyMask, int32_t touchClose) {
    SimpleWork* work = simpleGetWork(window);
    // The close is reported one call late: the call that detects it returns false, and the next
    // one returns true.
    if (work == nullptr || (work->flags & kSimpleClosed)) return true;
    // Stored so that the window's own input message tests with the same inputs as this call.
    work->param.closeMask = keyMask;
    work->param.touchClose = touchClose;
    if (CheckClose(work, keyMask, touchClose, !work->saveVersion)) wndFinish(window);
    return false;
}

// Sets the closed flag but does not finish a window; simpleWait does both.
bool simpleCheckClose(SimpleWork* work, uint32_t keyMask, int32_t touchClose) {
    return work != nullptr && CheckClose(work, keyMask, touchClose, !work->saveVersion);
}

Task* simpleOpenTask(Task* parent, const char* message, const SimpleParam* param) {
    Task* task = CreateTask(parent, 0, "UiSimple", 0, 0, SimpleTaskProc, 0);
    SimpleWork* work = simpleTaskGetWork(task);
    if (work == nullptr) return task;
    Setup(work, message, param);
    // Registered last, so the text and the fade are ready before the first draw. The handle is
    // kept for the kill message.
    work->draw = RegisterDrawWinFrontTask("UiSimple-Draw", 0, SimpleTaskDraw,
                                          reinterpret_cast<uintptr_t>(work));
    return task;
}

SimpleWork* simpleTaskGetWork(Task* task) {
    return advTaskWork<SimpleWork>(task);
}

void simpleDraw(SimpleWork* work, float alphaFactor) {
    if (work == nullptr) return;
    const float a = work->fadeValue * alphaFactor;
    // Written as a negation so that a NaN also draws nothing.
    if (!(a > 0.0f)) return;
    const SimpleParam& p = work->param;
    // The dimming fades with the dialog: a dim alpha of 0.5 at a fade of 0.4 is drawn at 0.2.
    if (p.dimAlpha * a > 0.0f) uiDrawFade(p.dimRed, p.dimGreen, p.dimBlue, p.dimAlpha * a);
    AdvTextItem& text = work->message;
    float x = work->x, y = work->y, width = text.width, height = text.height;
    float frameX = x - width / 2.0f;
    if (work->saveVersion) {
        // Converts to half-size units: (455, 760) becomes (227.5, 355) after the lift. The frame's
        // left edge is worked out before the width is halved, hence the quarter: a width of 400
        // gives 227.5 - 100 = 127.5 and a frame 200 wide.
        x = kSaveVerX * 0.5f;
        y = kSaveVerY * 0.5f - kSaveVerLift;
        height *= 0.5f;
        frameX = x - width / 4.0f;
        width *= 0.5f;
    }
    if (p.frame == 1) uiDrawWindowFrame(frameX, y - height / 2.0f, 0.0f, width, height, a);
    text.x = x;
    // y is the vertical centre, so half the height is taken off to reach the top of the text,
    // level with the top passed for the frame.
    text.y = y - height / 2.0f;
    if (text.object != nullptr)
        advTextDrawOutlined(text.object, text.x, text.y, 0.0f, 1.0f, 1.0f, 1.0f, a);
}

/*
 * Turns the mouse into a pointer on a virtual 1920 x 1080 screen, with press, release, click, drag
 * and flick flags for its buttons. All of it lives in one shared state that is refreshed once a
 * frame, after the devices are read: first focus and wake-up, then position, then buttons, then
 * wheel. The touch panel methods derive distances and axis values from a panel's own state. The
 * touch slots live in a block the caller supplies, and the lists by kind must be built from the
 * slots' events before they are queried and before the end of the frame clears those events.
 */
#include "DeviceLayer/HumanInterface/TouchEmulation.h"

#include <algorithm>
#include <cmath>

#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MkPad.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Time.h"

namespace {

// The count only has to exceed the wake-up limit; the cap stops it from growing without end.
constexpr int32_t kActiveFramesCap = 1000;
// A flick moves more than this many virtual pixels from its press along one axis...
constexpr float kFlickMove = 5.0f;
// ...and stays within this band across it.
constexpr float kFlickBand = 10.0f;
// The pointer comes alive once it has been usable for more than this many frames.
constexpr int32_t kWakeFrames = 3;

// Serves both the initial value and the reset. A position of -1 means the pointer is nowhere.
TouchEmulation StartValues() {
    TouchEmulation touch{};
    touch.x = touch.y = touch.prevX = touch.prevY = -1.0f;
    touch.lastPressX = touch.lastPressY = -1.0f;
    touch.dx = touch.dy = 128.0f;
    // No button is held before the first frame: the first live frame reports no
    // release.
    std::fill(std::begin(touch.notHeld), std::end(touch.notHeld), uint8_t{1});
    touch.doubleClickTime = GetDoubleClickTime();
    return touch;
}

TouchEmulation gTouch = StartValues();
// Numbers presses across all buttons, so a higher sequence number is a later press.
uint32_t gPressCounter = 1;

// The pointer before it is usable: no position, no button.
void ResetPointer(TouchEmulation& touch) {
    // Marking the buttons as not held keeps the first live frame from reporting a release, and
    // disarming the click means a press cut short by lost focus never becomes one.
    touch.x = touch.y = -1.0f;
    for (int32_t i = 0; i < kMouseButtons; ++i) {
        touch.held[i] = 0;
        touch.notHeld[i] = 1;
        touch.pressed[i] = 0;
        touch.clickArmed[i] = touch.clickReleased[i] = 0;
    }
}

// Release, press, hold, tap and drag flags of button i from its state byte (bit 7
// down, bit 1 consumed; bit 0 is set here once the press has been seen). Answers
// the flick found, if any.
int32_t UpdateButton(TouchEmulation& touch, int32_t i, uint8_t& b, uint32_t now) {
    // A consumed press reads as up here even while the button is physically down.
    const bool down = (b & 0x82) == 0x80;
    touch.releaseEvent[i] = touch.released[i] = touch.doubleClick[i] = 0;
    touch.clickReleased[i] = 0;
    // notHeld still has the previous update's value at this point, which is how the release edge
    // is found; it must not be refreshed earlier.
    if (!touch.notHeld[i] && !down) {
        touch.releaseEvent[i] = touch.released[i] = 1;
        // Taken before the arm is cleared: a release is a click only if no flick or drag disarmed
        // it since the press.
        touch.clickReleased[i] = touch.clickArmed[i];
        touch.clickArmed[i] = 0;
        // Measured from release to release. With a limit of 500 ms, releases at 1000 and 1300 are
        // close enough. The unsigned difference stays right when the timer wraps.
        const bool soon =
            touch.releaseTime[i] != 0 && now - touch.releaseTime[i] <= touch.doubleClickTime;
        if (soon && !touch.moved) {
            touch.doubleClick[i] = 1;
            // Forgetting the time makes a third quick release start a new pair.
            touch.releaseTime[i] = 0;
        } else {
            // 0 stands for no earlier release, so a release at time 0 is stored as 1.
            touch.releaseTime[i] = now != 0 ? now : 1;
        }
    }
    touch.held[i] = down ? 1 : 0;
    touch.notHeld[i] = down ? 0 : 1;
    if (down) {
        // The bit is read before it is set, so the press is reported on the first frame and not
        // while the bit remains.
        touch.pressed[i] = (b & 0x01) ? 0 : 1;
        b |= 0x01;
    } else {
        b = 0;
        touch.pressed[i] = 0;
    }
    if (touch.pressed[i]) {
        // The hold branch below adds one in the same frame, so the press frame counts as 1.
        touch.holdFrames[i] = 0;
        touch.pressSequence[i] = gPressCounter++;
        touch.clickArmed[i] = 1;
        touch.pressX[i] = touch.x;
        touch.pressY[i] = touch.y;
    }
    if (touch.held[i]) {
        ++touch.holdFrames[i];
        ++touch.repeatCount[i];
        // The repeat fires on held frames 20, 25, 30 and so on. Below 20 the flag keeps the 0 that
        // the last release gave it.
        if (touch.repeatCount[i] >= 20) touch.repeat[i] = touch.repeatCount[i] % 5 == 0;
    } else {
        touch.repeat[i] = touch.tap[i] = touch.longRelease[i] = 0;
        // The count still has the length of the hold just ended: 1 to 9 frames is a tap, 11 or
        // more a long release, and exactly 10 sets neither. Clearing it afterwards lets these
        // flags drop at the button's next update.
        if (touch.repeatCount[i] >= 1 && touch.repeatCount[i] <= 9) touch.tap[i] = 1;
        if (touch.repeatCount[i] > 10) touch.longRelease[i] = 1;
        touch.repeatCount[i] = 0;
    }
    touch.dragging[i] = touch.held[i] && !touch.pressed[i];

    const float px = touch.pressX[i];
    const float py = touch.pressY[i];
    touch.flick[i] = kFlickNone;
    // The press frame is no drag, so a flick can be found only on held frames 2 to 4.
    if (touch.dragging[i] && touch.repeatCount[i] < 5) {
        const bool alongX = px - kFlickBand < touch.x && touch.x < px + kFlickBand;
        const bool alongY = py - kFlickBand < touch.y && touch.y < py + kFlickBand;
        // A press at (100, 100) that reaches (103, 92) is a flick up: 92 is below 95, and 103 lies
        // between 90 and 110. Vertical directions are tested first and win for a diagonal move
        // such as (108, 92).
        if (py - kFlickMove > touch.y && alongX) {
            touch.flick[i] = kFlickUp;
        } else if (touch.y > py + kFlickMove && alongX) {
            touch.flick[i] = kFlickDown;
        } else if (px - kFlickMove > touch.x && alongY) {
            touch.flick[i] = kFlickLeft;
        } else if (touch.x > px + kFlickMove && alongY) {
            touch.flick[i] = kFlickRight;
        }
        if (touch.flick[i] != kFlickNone) touch.clickArmed[i] = 0;
    }
    // A hold that wandered further than a flick's small move from its press, at any
    // pace and in any direction, is a drag, and its release no click.
    if (touch.held[i] && (std::fabs(touch.x - px) > kFlickMove || std::fabs(touch.y - py) > kFlickMove))
        touch.clickArmed[i] = 0;
    return touch.flick[i];
}

}  // namespace

TouchEmulation* GetTouchEmulation() {
    return &gTouch;
}

void TouchEmulationReset() {
    gTouch = StartValues();
    gPressCounter = 1;
}

// Maps the desktop cursor to virtual pixels, or answers (-1, -1) when it is outside the picture or
// the picture cannot be measured.
VirtualPoint CursorToVirtual(const prMouse* mouse) {
    constexpr VirtualPoint kNone = {-1.0f, -1.0f};
    if (!mouse) return kNone;
    float x = mouse->cursorX;
    float y = mouse->cursorY;
    if (libWinGetScreenMode() != kLibWinWindowed) {
        // Through the picture as the window layer letterboxes it on this desktop.
        float centreX = 0.0f, centreY = 0.0f, drawnWidth = 0.0f, drawnHeight = 0.0f;
        float fullWidth = 0.0f, fullHeight = 0.0f;
        libWinGetLetterbox(&centreX, &centreY, &drawnWidth, &drawnHeight, &fullWidth, &fullHeight);
        // Both sizes are divisors below.
        if (drawnWidth <= 0.0f || drawnHeight <= 0.0f) return kNone;
        // With a picture 1600 wide centred at 960, the left edge is 160, so a cursor at 560
        // becomes 400 * 1920 / 1600 = 480. A cursor on the bars beside the picture falls out of
        // range.
        x = (x - (centreX - drawnWidth / 2.0f)) * 1920.0f / drawnWidth;
        y = (y - (centreY - drawnHeight / 2.0f)) * 1080.0f / drawnHeight;
        if (x < 0.0f || y < 0.0f || x > 1919.0f || y > 1079.0f) return kNone;
    } else {
        HWND window = libWinGetWork()->window;
        HWND front = GetForegroundWindow();
        HWND parent = GetParent(window);
        // The pointer counts only while the window or its parent is in front.
        if (!window || !front || (front != window && front != parent)) return kNone;
        POINT origin{};
        RECT client{};
        if (!ClientToScreen(window, &origin) || !GetClientRect(window, &client)) return kNone;
        // A minimised window has no client area to point into.
        if (client.right <= 0 || client.bottom <= 0) return kNone;
        // For a client area 960 wide starting at desktop x 100, a cursor at 580 becomes 480 * 1920
        // / 960 = 960.
        x = (x - static_cast<float>(origin.x)) * 1920.0f / static_cast<float>(client.right);
        y = (y - static_cast<float>(origin.y)) * 1080.0f / static_cast<float>(client.bottom);
    }
    // Written as a negated range so that a NaN is turned away too.
    if (!(x >= 0.0f && x < 1920.0f && y >= 0.0f && y < 1080.0f)) return kNone;
    return {x, y};
}

// Both edges are included. A pointer without a position is at -1, so it cannot match a rectangle
// that starts at 0 or beyond.
bool MouseInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return static_cast<float>(x0) <= gTouch.x && gTouch.x <= static_cast<float>(x1) &&
           static_cast<float>(y0) <= gTouch.y && gTouch.y <= static_cast<float>(y1);
}

// Expects freshly read devices. Without a mouse the state stays as it was.
void TouchEmulationUpdate() {
    prMouse* mouse = GetMouseDevice();
    if (!mouse) return;
    TouchEmulation& touch = gTouch;
    touch.prevWheel = touch.wheel;
    // Cleared before the early return below, so frames without a live pointer report no wheel
    // movement.
    touch.wheel = 0;
    touch.moved = 0;

    if (touch.activeFrames == 0) {
        // The click that brings the window to the front does not count.
        if (!(mouse->current.buttons[kMouseLeft] & 0x80)) touch.activeFrames = 1;
    } else if (touch.activeFrames < kActiveFramesCap) {
        ++touch.activeFrames;
    }
    // Checked after the counting, so a frame without focus ends at 0 whatever was added. On return
    // the left button must first be seen up, and the pointer goes live when the count reaches 4.
    const bool focus = libWinIsActive();
    if (!focus) touch.activeFrames = 0;
    if (!focus || touch.activeFrames <= kWakeFrames) {
        ResetPointer(touch);
        return;
    }

    touch.prevX = touch.x;
    touch.prevY = touch.y;
    const VirtualPoint point = CursorToVirtual(mouse);
    touch.x = point.x;
    touch.y = point.y;
    // Must be known before the buttons are updated, because a double click requires a still
    // pointer.
    touch.moved = touch.x != touch.prevX || touch.y != touch.prevY;

    const uint32_t now = timeGetTime();
    // Buttons after the one that flicked keep their flags from the previous frame.
    for (int32_t i = 0; i < kMouseButtons; ++i) {
        // A flick ends the frame's button updates.
        if (UpdateButton(touch, i, mouse->current.buttons[i], now) != kFlickNone) break;
    }
    if (touch.pressed[kMouseLeft]) {
        touch.lastPressX = touch.x;
        touch.lastPressY = touch.y;
    }
    touch.leftDragging = touch.held[kMouseLeft] && !touch.pressed[kMouseLeft];
    touch.dx = static_cast<float>(mouse->current.x);
    touch.dy = static_cast<float>(mouse->current.y);
    // Taken from the raw sample, so a press marked consumed in the state bytes still shows here.
    touch.leftDown = mouse->raw.rgbButtons[0] != 0;
    touch.rightDown = mouse->raw.rgbButtons[1] != 0;
    touch.wheel = MouseWheelSteps(mouse);
}

// --- touch panels ----------------------------------------------------------------

TouchPanelVector TouchPanel::GetMoveVector() const {
    return state_ == 3 ? move_ : TouchPanelVector{0.0f, 0.0f};
}

// Straight-line distance from the start point, in every state except 0.
float TouchPanel::GetDragDistance() const {
    if (state_ == 0) return 0.0f;
    return std::hypot(current_.x - start_.x, current_.y - start_.y);
}

namespace {
// A move component beyond a dead zone of 5, clamped to 100, as -1..1.
float PanelAxis(float move) {
    // A move of -55 leaves 50 beyond the dead zone and gives -0.5; full deflection is reached at
    // 105.
    const float beyond = std::fabs(move) - 5.0f;
    if (beyond <= 0.0f) return 0.0f;
    return std::copysign(std::min(beyond, 100.0f) / 100.0f, move);
}
}  // namespace

float TouchPanel::GetAxisX() const {
    return state_ == 4 ? PanelAxis(move_.x) : 0.0f;
}

float TouchPanel::GetAxisY() const {
    return state_ == 4 ? PanelAxis(move_.y) : 0.0f;
}

// Answers 1 only in state 4 with a move longer than 10. The vector may be null; otherwise it is
// written in both cases, with zeros when the answer is 0.
int32_t TouchPanel::GetDragVector(TouchPanelVector* vector) const {
    const bool long_ = state_ == 4 && std::hypot(move_.x, move_.y) > 10.0f;
    if (vector) *vector = long_ ? move_ : TouchPanelVector{0.0f, 0.0f};
    return long_ ? 1 : 0;
}

// Answers null for every panel, so callers have to check before using the result.
TouchPanel* GetTouchPanel(int32_t) {
    return nullptr;
}

void TouchPanelNotifyStub(int32_t, int32_t, int32_t, int32_t, int32_t) {}

// --- touch state -----------------------------------------------------------------

namespace {

// Points at the caller's block between initialisation and finalisation; it is not owned here.
TouchStateBlock* gTouchState = nullptr;

// Touches would arrive as messages 7 and 8; the input device sends only 0 and 1,
// so nothing ever reaches a slot.
int32_t TouchStateMessage(int32_t, uintptr_t, int32_t, int32_t) {
    return 0;
}

// An empty slot has id -1, because 0 is a valid id.
void ClearSlots(TouchStateBlock& block) {
    for (auto& panel : block.slots) {
        for (TouchSlot& slot : panel) {
            slot = {};
            slot.id = -1;
        }
    }
    for (auto& panel : block.lists) {
        for (TouchKindList& list : panel)
            list = {};
    }
}

// The common bounds check of the queries below; null also covers the time before initialisation.
TouchKindList* KindList(int32_t kind, int32_t panel) {
    if (!gTouchState || kind < 0 || kind >= kTouchKinds || panel < 0 || panel >= kTouchPanels) {
        return nullptr;
    }
    return &gTouchState->lists[panel][kind];
}

}  // namespace

// The block must stay alive until finalisation. Its slots are cleared before the message function
// is registered.
bool TouchStateInit(TouchStateBlock* block) {
    if (!block) return false;
    ClearSlots(*block);
    block->messageFunction = MkPadAddMessageFunction(TouchStateMessage, 0);
    gTouchState = block;
    return true;
}

// The message function is removed while the block is still known. A second call does nothing.
void TouchStateFinalize() {
    if (!gTouchState) return;
    MkPadRemoveMessageFunction(gTouchState->messageFunction);
    gTouchState->messageFunction = nullptr;
    gTouchState = nullptr;
}

// A slot with events this frame keeps its id and loses the events; if none have arrived by the
// next call, it is freed.
void TouchStateEndFrame() {
    if (!gTouchState) return;
    for (auto& panel : gTouchState->slots) {
        for (TouchSlot& slot : panel) {
            if (slot.events) {
                slot.events = 0;
            } else {
                slot.id = -1;
            }
        }
    }
}

// Bit k of a slot's events puts it in list k, so one slot can stand in several lists. Rebuilding
// also drops the consumed marks.
void TouchStateBuildKindLists() {
    if (!gTouchState) return;
    for (int32_t panel = 0; panel < kTouchPanels; ++panel) {
        for (int32_t kind = 0; kind < kTouchKinds; ++kind) {
            TouchKindList& list = gTouchState->lists[panel][kind];
            list = {};
            for (int32_t s = 0; s < kTouchSlots; ++s) {
                const TouchSlot& slot = gTouchState->slots[panel][s];
                if (slot.id >= 0 && (slot.events & (1u << kind))) {
                    list.slots[list.count++] = static_cast<uint8_t>(s);
                }
            }
        }
    }
}

int32_t TouchStateCountKind(int32_t kind, int32_t panel) {
    const TouchKindList* list = KindList(kind, panel);
    return list ? list->count : 0;
}

// n is a position in the kind's list, not a slot number; the list entry leads to the slot.
TouchSlot* TouchStateGetByKind(int32_t kind, int32_t panel, int32_t n) {
    const TouchKindList* list = KindList(kind, panel);
    if (!list || n < 0 || n >= list->count) return nullptr;
    return &gTouchState->slots[panel][list->slots[n]];
}

TouchSlot* TouchStateFindByKind(int32_t kind, int32_t panel, int32_t id) {
    TouchKindList* list = KindList(kind, panel);
    if (!list) return nullptr;
    for (int32_t n = 0; n < list->count; ++n) {
        TouchSlot& slot = gTouchState->slots[panel][list->slots[n]];
        if (slot.id == id) {
            // The mark is set at the list position, not the slot number. Fetching by position
            // leaves no such mark.
            list->consumed |= static_cast<uint16_t>(1u << n);
            return &slot;
        }
    }
    return nullptr;
}

int32_t TouchSlotGetId(const TouchSlot* slot) {
    return slot ? slot->id : -1;
}

// The midpoint of the two points, scaled from fractions of the screen: x values 0.25 and 0.75 give
// 0.5 * 1920 = 960. A null slot gives 0, 0.
void TouchSlotGetTwoPointCenter(const TouchSlot* slot, float* x, float* y) {
    const float cx = slot ? (slot->x + slot->secondX) / 2.0f * 1920.0f : 0.0f;
    const float cy = slot ? (slot->y + slot->secondY) / 2.0f * 1080.0f : 0.0f;
    if (x) *x = cx;
    if (y) *y = cy;
}

float TouchSlotGetTwoPointValue(const TouchSlot* slot) {
    return slot ? slot->value : 0.0f;
}

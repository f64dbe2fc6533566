// The mouse as the handheld's touch screen: one record that describes the mouse as
// a pointer on the 1920x1080 virtual screen, with per-button press, release,
// double-click, tap, long-release, repeat, drag and flick flags, updated once a
// frame by the pad read before the task tree runs. Screens and list windows read
// it directly; the pad state takes a right click as cancel and a list window's
// click as decide. The handheld's touch panels and the scene layer's touch state
// exist as interfaces, but no panel is ever there and no touch event is ever made,
// so they always report nothing.
#pragma once

#include <cstdint>

#include "DeviceLayer/HumanInterface/ctrl/Controller.h"

// Mouse buttons as the record numbers them.
inline constexpr int32_t kMouseLeft = 0;
inline constexpr int32_t kMouseRight = 1;
inline constexpr int32_t kMouseMiddle = 2;
inline constexpr int32_t kMouseButtons = 8;

// Flick directions.
enum MouseFlickDirection : int32_t {
    kFlickNone = 0,
    kFlickUp = 1,
    kFlickDown = 2,
    kFlickLeft = 3,
    kFlickRight = 4,
};

struct TouchEmulation {
    float x;  // the cursor on the virtual screen, -1 when there is none
    float y;
    float prevX;
    float prevY;
    float dx;  // the mouse's raw movement this frame
    float dy;
    uint8_t leftDown;  // raw state of buttons 0 and 1
    uint8_t rightDown;
    int32_t wheel;  // wheel steps of this frame (MouseWheelSteps)
    int32_t prevWheel;
    uint8_t held[kMouseButtons];     // down and not marked consumed
    uint8_t notHeld[kMouseButtons];  // the opposite; last frame's is what a release reads
    uint8_t pressed[kMouseButtons];  // went down this frame
    uint8_t released[kMouseButtons];
    uint8_t releaseEvent[kMouseButtons];
    uint8_t doubleClick[kMouseButtons];
    uint32_t releaseTime[kMouseButtons];  // of the last release that was no double click; 0 none
    uint32_t holdFrames[kMouseButtons];
    int32_t repeatCount[kMouseButtons];  // frames held, 0 when up
    uint8_t tap[kMouseButtons];          // released after 1 to 9 frames
    uint8_t longRelease[kMouseButtons];  // released after more than 10 frames
    uint8_t repeat[kMouseButtons];       // from the 20th frame held, every 5th
    uint8_t dragging[kMouseButtons];     // held and not on its press frame
    float pressX[kMouseButtons];
    float pressY[kMouseButtons];
    int32_t flick[kMouseButtons];  // MouseFlickDirection, during the first frames of a drag
    uint8_t injectedDecide;        // set by list windows, cleared by every pad update
    uint8_t moved;
    uint8_t leftDragging;
    float lastPressX;
    float lastPressY;
    int32_t activeFrames;  // frames since the pointer became usable, up to 1000
    uint32_t doubleClickTime;
    uint32_t pressSequence[kMouseButtons];
    // A click is a press and its release with no flick or drag between them: a flick is
    // a gesture of its own and a drag moves the pointer, so the release that ends
    // either is no click.
    uint8_t clickArmed[kMouseButtons];     // pressed, and held within a flick's small move since
    uint8_t clickReleased[kMouseButtons];  // this frame's release ended a click

    // The fields under the names the screens use; 0 for a button outside 0..7.
    uint8_t MouseMoved() const { return moved; }
    uint8_t MouseTriggered(int32_t button) const { return Byte(pressed, button); }
    uint8_t MouseHeld(int32_t button) const { return Byte(held, button); }
    uint8_t MouseUp(int32_t button) const { return Byte(notHeld, button); }
    uint8_t MouseClicked(int32_t button) const { return Byte(tap, button); }
    uint8_t MouseDoubleClicked(int32_t button) const { return Byte(doubleClick, button); }
    uint8_t MouseClickReleased(int32_t button) const { return Byte(clickReleased, button); }
    int32_t MouseFlick(int32_t button) const {
        return button >= 0 && button < kMouseButtons ? flick[button] : kFlickNone;
    }
    uint32_t MouseHoldFrames(int32_t button) const {
        return button >= 0 && button < kMouseButtons ? holdFrames[button] : 0;
    }
    uint8_t MouseDragging() const { return leftDragging; }
    int32_t MouseWheel() const { return wheel; }

private:
    static uint8_t Byte(const uint8_t (&bytes)[kMouseButtons], int32_t button) {
        return button >= 0 && button < kMouseButtons ? bytes[button] : 0;
    }
};

TouchEmulation* GetTouchEmulation();
// The per-frame update, run by the pad read right after the pad sample is built.
void TouchEmulationUpdate();
// Back to the values the record starts with (and the pointer waiting for focus).
void TouchEmulationReset();

struct VirtualPoint {
    float x;
    float y;
};
// The mouse's screen cursor on the virtual screen: through the drawn rectangle of
// the letterbox in a full-screen mode, through the client area in window mode;
// (-1, -1) when it is not over the game's picture.
VirtualPoint CursorToVirtual(const prMouse* mouse);
// x0 <= x <= x1 and y0 <= y <= y1 for the cursor, edges included.
bool MouseInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The handheld's front and rear touch panels. None is ever installed.
struct TouchPanelVector {
    float x;
    float y;
};
class TouchPanel {
public:
    int32_t GetState() const { return state_; }
    int32_t GetEventWord() const { return eventWord_; }
    TouchPanelVector GetCurrentPos() const { return current_; }
    TouchPanelVector GetStartPos() const { return start_; }
    TouchPanelVector GetMoveVector() const;
    float GetDragDistance() const;
    float GetAxisX() const;
    float GetAxisY() const;
    // The move vector in state 4 when it is longer than 10: the vector and 1.
    int32_t GetDragVector(TouchPanelVector* vector) const;

private:
    int32_t state_ = 0;  // 0 idle, 3 moving, 4 dragging
    int32_t eventWord_ = 0;
    TouchPanelVector start_{};
    TouchPanelVector current_{};
    TouchPanelVector move_{};
};
// Always null.
TouchPanel* GetTouchPanel(int32_t n);
void TouchPanelNotifyStub(int32_t, int32_t, int32_t, int32_t, int32_t);

// The scene layer's per-frame touch state: eight slots a panel, keyed by touch id,
// filled from the pad's touch messages (7 and 8), which nothing sends.
inline constexpr int32_t kTouchPanels = 2;
inline constexpr int32_t kTouchSlots = 8;
inline constexpr int32_t kTouchKinds = 8;

struct TouchSlot {
    int16_t id;  // -1 when free
    uint32_t events;
    float x;
    float y;
    float secondX;
    float secondY;
    float value;
};
struct TouchKindList {
    int16_t count;
    uint16_t consumed;
    uint8_t slots[kTouchSlots];
};
struct MkPad_MessageFunction_Entry;
struct TouchStateBlock {
    MkPad_MessageFunction_Entry* messageFunction;
    TouchSlot slots[kTouchPanels][kTouchSlots];
    TouchKindList lists[kTouchPanels][kTouchKinds];
};

bool TouchStateInit(TouchStateBlock* block);
void TouchStateFinalize();
void TouchStateEndFrame();
void TouchStateBuildKindLists();
int32_t TouchStateCountKind(int32_t kind, int32_t panel);
TouchSlot* TouchStateGetByKind(int32_t kind, int32_t panel, int32_t n);
TouchSlot* TouchStateFindByKind(int32_t kind, int32_t panel, int32_t id);
int32_t TouchSlotGetId(const TouchSlot* slot);
void TouchSlotGetTwoPointCenter(const TouchSlot* slot, float* x, float* y);
float TouchSlotGetTwoPointValue(const TouchSlot* slot);

// The scene's input: the nine questions the novel engine asks each frame (advance,
// cancel, auto, skip, skip mode, menu, backlog, quick load, quick save), each answered
// from one entry of the key-binding table (a pad button mask, or an analog-stick
// direction past a threshold) and, for most, also from the mouse's gestures; and the
// touch queries of the in-scene screens with the two root tasks that keep the touch
// state. No touch panel exists on this platform: every touch query reports no touch.
#pragma once

#include <cstddef>
#include <cstdint>

// One entry of the key-binding table.
struct AdvKeyBinding {
    uint32_t mode;   // kAdvBindButton or kAdvBindStick; any other value never answers
    uint32_t value;  // the button mask, or the stick directions (kAdvStick*)
    float factor;    // the stick threshold
};

enum : uint32_t {
    kAdvBindButton = 0,  // a button of the mask newly pressed this frame
    kAdvBindStick = 1,   // a direction of the mask beyond the threshold
};

// Stick directions of a kind-1 binding: the right stick in the low bits, the left
// one in the high bits.
enum : uint32_t {
    kAdvStickRightUp = 0x1,       // right stick y below -threshold
    kAdvStickRightDown = 0x2,     // y above +threshold
    kAdvStickRightLeft = 0x4,     // x below -threshold
    kAdvStickRightRight = 0x8,    // x above +threshold
    kAdvStickLeftDown = 0x1000,   // left stick y above +threshold
    kAdvStickLeftRight = 0x2000,  // x above +threshold
    kAdvStickLeftLeft = 0x4000,   // x below -threshold
    kAdvStickLeftUp = 0x8000,     // y below -threshold
};

constexpr uint32_t kAdvKeyBindingCount = 9;

// Entries of the table.
enum : uint32_t {
    kAdvBindAdvance = 0,
    kAdvBindCancel = 1,
    kAdvBindAuto = 2,
    kAdvBindSkip = 3,
    kAdvBindSkipMode = 4,
    kAdvBindMenu = 5,
    kAdvBindBacklog = 6,
    kAdvBindQuickLoad = 7,
    kAdvBindQuickSave = 8,
};

// Binding 0, or the release of a click of mouse button 0 whose press this function
// read as it went down (a press some window over the scene took turns nothing).
bool advInputAdvance();
bool advInputCancel();
// Binding 6, or a wheel movement this frame.
bool advInputOpenBacklog();
// Binding 5, or a left flick.
bool advInputOpenMenu();
// Binding 7, or a downward flick.
bool advInputQuickLoad();
// Binding 8, or an upward flick.
bool advInputQuickSave();
bool advInputToggleAuto();
// Binding 3, or the middle mouse button held.
bool advInputToggleSkip();
bool advInputToggleSkipMode();
// Whether one binding answers with this frame's pad state of port 0 (false without one).
bool advKeyBindTest(const AdvKeyBinding& binding);
// The 9-entry table.
AdvKeyBinding* advKeyBindGetTable();
// Clears the table and fills its start values: decide, cancel, 0x10, 0x4000, 0x20,
// 0x8000, the right stick (mask 5, threshold 0), 0x200, 0x100.
void advKeyBindInit();

// ---- Touch ----

// Touch-panel states the screens test for.
enum : int32_t {
    kAdvTouchIdle = 0,
    kAdvTouchPress = 1,
    kAdvTouchHold = 2,
    kAdvTouchMove = 3,
    kAdvTouchRelease = 4,
};

// The state of panel 0; 0 without a panel.
int32_t advTouchGetState();
// True when panel 0 is in that non-zero state; the start point for states 1 and 2, else
// the current one. Outputs are left alone otherwise.
bool advTouchGetPos(float* x, float* y, int32_t state);
// True while panel 0 is in any non-zero state.
bool advTouchGetDrag(float* x, float* y, float* startX, float* startY);
// 1 when the panel's drag axis exceeds +threshold, -1 below -threshold, else 0.
int32_t advTouchFlickX(float threshold);
int32_t advTouchFlickY(float threshold);
// The tracked two-point gesture (value and centre on the 1920 x 1080 screen); false
// when there is none.
bool advTouchGetPinch(float* value, float* centreX, float* centreY);
// The AdvTouch-Start (priority 100) and AdvTouch-End (priority -1) root tasks, once.
void advTouchCreateTasks();

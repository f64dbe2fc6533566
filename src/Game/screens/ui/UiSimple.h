// The message dialog every screen and the save layer use: one message in a framed box
// over an optionally dimmed screen, fading in and out, closed by a key of its mask, a
// mouse click, a tap on the box or an optional time-out. It comes as a window of the
// window system ("uiSimpleWnd", centred or at a point), as a task ("UiSimple" with its
// draw task "UiSimple-Draw"), and as a save-version window with its own small text
// style at a fixed point of the half-size screen. The caller opens it with a message
// and a parameter block (SimpleParam, ten words) and polls it every frame until it
// reports closed; the owner of a window then closes it (wndClose).
#pragma once

#include <cstdint>

#include "DeviceLayer/ScreenServices.h"
#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/Easing.h"

struct Task;
struct WindowRecord;

// The tap tracker of the touch close.
struct SimpleTap {
    float pressX, pressY;
    float releaseX, releaseY;
    uint8_t touchDown;
    uint8_t stillTap;
};

// The dialog's work (interface heap, zero-filled).
struct SimpleWork {
    Task* draw;          // the task form's draw task
    SimpleParam param;
    AdvTextItem message;
    SimpleTap tap;
    uint32_t flags;      // kSimpleClosed
    float x, y;          // the dialog's centre
    EaseCurve fade;
    float fadeValue;
    float timeLeft;      // seconds
    uint8_t timeoutArmed;
    uint8_t saveVersion;
};

enum : uint32_t {
    kSimpleClosed = 0x1,
};

// The defaults the scene's dialogs and the start part use: frame 1, no dim, fades of
// 0.1 s, closed by the decide mask or a tap, no time-out.
void advCstmUiSimpleParamInit(SimpleParam* param);
void advUiDialogParamInit(SimpleParam* param);
// Every word cleared, then the defaults.
void simpleParamClearInit(SimpleParam* param);

// The centred dialog window over the message (copied, cut to 2047 bytes on a
// character boundary) with the block (null: the defaults); null when the window cannot
// be made.
WindowRecord* simpleOpenWindow(const char* message, const SimpleParam* param);
// The same centred on (x, y).
WindowRecord* simpleOpenWindowAt(int32_t x, int32_t y, const char* message,
                                 const SimpleParam* param);
// The save layer's form: its own text style, drawn at half scale at (455, 760); a mouse
// click does not close it.
WindowRecord* simpleSaveVerOpenWindow(const char* message, const SimpleParam* param);
// True once the window is closed (also for null or a window without its work);
// otherwise takes the key mask and touch flag as its closing inputs, runs the closing
// test and marks the window finished when it closes, false for this frame.
bool simpleWait(WindowRecord* window, uint32_t keyMask, int32_t touchClose);

// The task form under the parent (the default parent for null); null when it cannot
// be made. It frees itself once closed (no fade-out).
Task* simpleOpenTask(Task* parent, const char* message, const SimpleParam* param);
// The task form's work, or null.
SimpleWork* simpleTaskGetWork(Task* task);

// The window's work, or null.
SimpleWork* simpleGetWork(WindowRecord* window);
// The closing test with its inputs; true when the dialog closes (the closed flag set).
bool simpleCheckClose(SimpleWork* work, uint32_t keyMask, int32_t touchClose);
// Draws the dialog at the fade value times the alpha factor.
void simpleDraw(SimpleWork* work, float alphaFactor);


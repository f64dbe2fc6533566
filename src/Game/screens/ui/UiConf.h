// The yes/no dialog every screen and the save layer ask their questions with: a dimmed
// screen, a framed message and two buttons side by side with the cursor mark over the
// selected one, fading in and out, answered by pad, mouse or touch, with an optional
// answer for the cancel button. The first button answers 1, the second -1.
//
// It comes as a window of the window system ("uiConfWnd": centred, low, or the
// half-size form of the save list dialog), which takes its input only in the frames
// its owner polls it (confGetResult) and is then closed by the owner (wndClose), and as
// a task ("UiConf" with its draw task "UiConf-Draw") that the owner kills after reading
// the answer. Both share the work and the drawing. The caller fills a ConfParam
// (confInitParam gives the defaults) and changes single words before opening.
#pragma once

#include <cstdint>

#include "DeviceLayer/ScreenServices.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/Easing.h"

struct Task;
struct WindowRecord;

// Word numbers of the block.
enum : int {
    kConfWordKeepPlacement = 14,
    kConfWordInitialAnswer = 15,
    kConfWordCancelAnswer = 16,
    kConfWordDimRed = 17,
    kConfWordDimAlpha = 20,
    kConfWordSounds = 21,       // low half cursor move, high half decide
    kConfWordCancelSound = 22,  // low half
    kConfWordFadeIn = 23,
    kConfWordFadeOut = 24,
};

enum ConfLayout : int32_t {
    kConfLayoutCentred = 0,
    kConfLayoutLow = 1,  // the save layer's start-up questions
    kConfLayoutAlt = 2,  // half size, the save list dialog's
};

struct ConfButton {
    uint16_t width, height;  // display size
    int16_t x, y;            // centre
    uint16_t touchWidth, touchHeight;
    float touchAnchorX, touchAnchorY;
    int32_t layoutWidth, layoutHeight;
    AdvTextItem label;
    float labelWidth, labelHeight;
};

// The dialog's work (interface heap, zero-filled).
struct ConfWork {
    Task* draw;  // the task form's draw task
    ConfParam param;
    AdvTextItem message;
    ConfButton buttons[2];
    ItemQuad cursorMark;
    int32_t touchButton;  // the button a touch went down on, -1 none
    uint8_t touchHeld;
    float x, y;         // anchor point
    float alphaFactor;  // the task form's; the window form takes the window's alpha
    EaseCurve fade;
    float fadeValue;
    uint32_t flags;  // kConfAnswered
    int32_t savedStickMode;
    uint8_t restoreStickMode;
    int32_t cursor;  // 0 first button, 1 second, -1 none
    int32_t answer;  // pending answer: 1, -1 or 0
    int32_t layout;  // ConfLayout
};

enum : uint32_t {
    kConfAnswered = 0x1,  // answered, fading out
};

// Words 0 to 13: the dialog text style of the running language (font slot 9, 1 or 6,
// colour slot 7, spacing -7 and -2, centred, glyphs 40 high).
void confTextParam(ConfParam* param);
// The yes/no parameters of the save list dialog and of many screens: the text words of
// the installed screens' services (ScrConfTextParam: 0 without them), no cancel answer,
// dim alpha 0.5, cursor sound 3, decide sound 0, cancel sound 2, every other word 0.
void confInitParam(ConfParam* param);

// ---- Window form: the window, or null when it cannot be made ----

// Centred on the screen. Labels: empty or null keep the system's strings 1 and 2.
WindowRecord* confOpenWindow(const char* message, const ConfParam* param, const char* first,
                             const char* second);
// At 0.78 of the screen's height, the message 0.85 times as high.
WindowRecord* confOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                const char* second);
// The save list dialog's form at half size.
WindowRecord* confOpenWindowAlt(const char* message, const ConfParam* param, const char* first,
                                const char* second);
// Only while the slot holds null: open with the system's labels into the slot.
void confOpenWindowOnce(WindowRecord** slot, const char* message, const ConfParam* param);
void confOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param);
void confOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param);
void confOpenWindowLabelsOnce(WindowRecord** slot, const char* message, const ConfParam* param,
                              const char* first, const char* second);
// Runs the window's input step for this frame and answers its result: 0 while it is
// open or fading out (and for null), then 1, -1 or the cancel answer.
int32_t confGetResult(WindowRecord* window);
// The same for an owner that waits on its question: a window that does not exist (it
// could not be made, or is gone) answers -1, no, so the wait ends.
int32_t confPollAnswer(WindowRecord* window);
// The window's work, or null.
ConfWork* confGetWork(WindowRecord* window);

// ---- Task form ----

// The task "UiConf" of the kind under the parent (the default parent for null), always
// with the system's labels; null when it cannot be made. It shows nothing until its
// alpha is set.
Task* confTaskCreate(Task* parent, uint32_t kind, const char* message, const ConfParam* param);
// Registers the draw task "UiConf-Draw" at the priority (kept also below 1).
void confTaskCreateDraw(Task* task, int32_t priority);
// -1 without a task or work; 0 until answered and faded out; then the answer.
int32_t confTaskGetResult(Task* task);
void confTaskSetAlpha(Task* task, float alpha);
// Places the dialog around (x, y).
void confTaskSetPos(Task* task, float x, float y);
ConfWork* confTaskGetWork(Task* task);

// Draws the dialog at its fade value times the alpha factor.
void confDraw(ConfWork* work, float alphaFactor);

// ---- Test hooks ----
// A non-zero answer makes every dialog answer it at once, in both forms (0: the
// player answers); a refusal makes the task form, or the window form, fail to be
// created. The last block and message any form was opened with.
void confTestSetAnswer(int32_t answer);
void confTestRefuseTask(bool refuse);
void confTestRefuseWindow(bool refuse);
const ConfParam& confTestLastParam();
const char* confTestLastMessage();

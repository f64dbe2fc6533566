// The name entry: the screen on which the player names the heroine. Over its
// background it shows the name being edited and five buttons (confirm, delete the last
// character, type with the keyboard, the default name, back) with two key hints;
// while the player types, the keyboard input screen runs over it, dimmed, with two
// message windows. Confirming and leaving ask a yes/no question first; a stored name
// is offered for keeping when the screen opens. The confirmed name becomes player name
// 1 of both save records, and "def_name" tells whether it is the default name.
//
// A window of the window system ("UiNameEntryOsk"): its owner calls wndUpdate on it
// every frame and reads nameEntryOskResult (1 back, 2 confirmed), then closes it. The
// task form runs the same window for owners that wait for a child task. Layout E is
// language 1's, layout J every other language's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;
struct WindowRecord;

constexpr size_t kNameEntryTextSize = 512;
constexpr size_t kNameEntryConfirmSize = 4096;
constexpr int32_t kNameEntryButtons = 5;  // on-screen buttons 1..5; records 6 and 7 are hints

// A picture's texel rectangle in the parts atlas.
struct NameEntryPicture {
    uint16_t u, v, width, height;
};

struct NameEntryButton {
    NameEntryPicture highlighted;
    NameEntryPicture normal;
    float x, y;  // the picture's top-left corner
    float depth;
};

enum : int32_t {
    kNameConfirmName = 0,  // confirm the edited name
    kNameConfirmBack = 1,  // leave the screen
    kNameConfirmKeep = 3,  // keep the stored name
    kNameConfirmNone = 4,
};

enum : uint32_t {
    kNameStepLoad = 0,
    kNameStepShow = 2,
    kNameStepAsk = 3,
    kNameStepKeepAnswer = 4,
    kNameStepOpenKeyboard = 5,
    kNameStepTyping = 6,
    kNameStepTyped = 7,
    kNameStepInput = 8,
    kNameStepConfirm = 9,
    kNameStepLeave = 10,
    kNameStepDone = 11,  // the window is finished
};

// The screen's work (interface heap, under the window's name).
struct NameEntryOskWork {
    int32_t argument;  // non-zero: no keep-name question, back without asking
    GptTexture* textures[2];                // background, parts
    char storedName[kNameEntryTextSize];    // player name 1 at the opening, or the name
                                            // when the keyboard opened
    NameEntryButton buttons[7];
    int32_t cursor;  // 0 none, 1..5
    char name[kNameEntryTextSize];  // the edited name: UTF-8, always terminated
    AdvTextItem nameItem;
    int32_t confirmKind;
    WindowRecord* confirm;  // the open yes/no window, or null
    char confirmText[kNameEntryConfirmSize];
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    int32_t result;  // 0 running, 1 back, 2 confirmed
    uint32_t step;
    WindowRecord* keyboardWindows[2];
    uint8_t layoutE;
};

// The window, with the argument stored in its work; null when it cannot be made.
WindowRecord* nameEntryOskOpenWindow(int32_t argument);
// 0 while running, 1 back, 2 confirmed; 1 without a window or work.
int32_t nameEntryOskResult(WindowRecord* window);
// The task "UiNameEntryOsk" of the kind under the parent: it opens the window, runs its
// input every frame until it is finished, then closes it and ends. Null when the task
// or its window cannot be made.
Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t argument);
// The window's work, or null.
NameEntryOskWork* nameEntryOskGetWork(WindowRecord* window);

// The frames left during which decide presses and clicks on buttons are ignored (3
// after the keyboard closes).
int32_t nameEntryOskInputLock();

// Removes the last character of the name: back over continuation bytes to its lead
// byte, never before the start; a stray continuation byte goes alone.
void nameEntryOskDeleteLast(char* name);
// Copies whole, valid UTF-8 characters of the text while they fit in size - 1 bytes
// (malformed bytes are dropped); always terminated.
void nameEntryOskCopyName(char* out, size_t size, const char* text);

// ---- Test hooks ----
// A non-zero answer is every open window's result at once and ends the task form at its
// next step (0: the player answers); a refusal makes the window fail to open.
void nameEntryOskTestSetAnswer(int32_t answer);
void nameEntryOskTestRefuse(bool refuse);

// The mode icon: "AdvIconManage" forwards numbered events to one icon task through a
// replaceable event function. The engine's own function draws a plain coloured
// rectangle; the game installs the real icon "AdvIcon", which shows in a corner that
// auto or skip mode runs, blinking, over a darkening frame across the whole screen.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Icon events.
enum : uint32_t {
    kAdvIconDraw = 1,  // sent by the draw hook each draw pass
    kAdvIconHide = 2,
    kAdvIconAuto = 3,
    kAdvIconSkip = 4,        // the kind follows the skip mode setting
    kAdvIconSkipAtOnce = 5,  // no fade; shows for one second, then hides
};

// Icon kinds.
enum : uint32_t {
    kAdvIconKindAuto = 0,
    kAdvIconKindSkipRead = 1,
    kAdvIconKindSkipAll = 2,
};

using AdvIconEventFn = void (*)(Task* icon, uint32_t event, uintptr_t, uintptr_t);

struct AdvIconManageState {
    Task* task;
    Task* drawHook;  // "AdvIconManage-Draw"; null until the game installs its icon
    AdvIconEventFn event;
};

// The game icon's work ("AdvIcon").
struct AdvIconState {
    Task* task;
    uint32_t kind;
    EaseCurve frameFade;  // one factor of the frame's alpha
    EaseCurve showFade;   // the other factor
    EaseCurve hideTimer;  // while it runs the icon does not blink; at its end it hides
    uint8_t visible;
};

// The engine's icon record, driven by advIconEventDefault.
struct AdvIconDefaultState {
    Task* task;
    uint32_t kind;
    EaseCurve curve;  // set, never stepped
    uint8_t visible;
};

// Icon placement and pictures in texture slot 1 for a language code.
struct AdvIconLayout {
    float x, y;
    float width, height;
};
AdvIconLayout advIconLayoutFor(int32_t language);

Task* advIconManageCreate(Task* parent, uint32_t id);
AdvIconManageState* advIconManageGetWork();
void advIconHide();
void advIconShowAuto();
void advIconShowSkip();
void advIconShowSkipAtOnce();
// The game's icon: the draw hook in the window-front phase (priority -30000), the game's
// event function and the "AdvIcon" task under the manager. False without a manager.
bool advIconTaskCreate();
void advIconEventDefault(Task* icon, uint32_t event, uintptr_t, uintptr_t);
void advIconEventGame(Task* icon, uint32_t event, uintptr_t, uintptr_t);

// The backlog screen: the scene's past lines from the backlog ring, newest at the
// bottom, one line per 352 pixels, scrolled by pad, right stick, wheel and drags. The
// line at the centre is the current one: it can replay its voices and, after a yes, send
// the story back to it (the screen closes with result 2 through a fade to black).
#pragma once

#include <cstdint>

#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/Easing.h"

struct AdvStateSnapshot;
struct Task;
struct WindowRecord;

constexpr uint32_t kAdvLogCapacity = 400;
constexpr float kAdvLogLineHeight = 352.0f;
constexpr uint32_t kAdvLogNone = 0xFFFFFFFFu;  // no current entry (closed by cancel)

// Entry flags of the backlog ring read here.
enum : uint32_t {
    kAdvLogValid = 1,
    kAdvLogHasText = 2,
    kAdvLogReturnable = 4,
    kAdvLogVoiced = 16,
    kAdvLogFramed = 32,
    kAdvLogSystem = 64,
};

struct AdvLogEntry {
    AdvTextItem message;
    AdvTextItem name;
    int32_t index;  // relative position in the ring
    AdvStateSnapshot* entry;
    uint32_t flags;
    uint32_t shown;  // the flags it is drawn with
    int32_t voice[4];
    EaseCurve x, y;
    float alpha;
};

struct AdvCstmUiLogWork {
    Task* task;
    Task* draw;  // "AdvCstmUiLog-Draw"
    WindowRecord* confirmation;
    EaseCurve fade;  // the darkening towards a return
    int32_t result;  // 1 closed, 2 return to a line
    uint32_t phase;  // 0..4
    // The list.
    AdvLogEntry* entries;  // "ADV_CSTM_UI_LOG_CONTENT"
    uint32_t count;
    float offset;  // pixels: the current entry x 352
    float dragY;
    uint8_t dragging;
    uint32_t current;  // kAdvLogNone after cancel
    uint32_t target;
    int32_t listResult;  // the list's answer of this frame
    float upArrow[2], downArrow[2];
    uint8_t pressed;
    float pressX, pressY;
    uint8_t pressedOnBar;
    float barY;  // -1 when the knob is not dragged
    uint32_t barIndex;
    int32_t replay;  // entry whose voices play next frame, -1 none
    AdvBacklogLayout layout;
    float alpha;  // the list's alpha
};

// The "AdvCstmUiLog" task under the parent with the task id and the opener's layout
// block; the entries are filled once from the ring.
Task* AdvCstmUiLog(Task* parent, uint32_t id, const AdvBacklogLayout* layout);
AdvCstmUiLogWork* advCstmUiLogGetWork(Task* backlog);
// 1 when the task is gone, the result once the screen has ended, else 0.
int32_t advCstmUiLogGetResult(Task* backlog);
// The ring position of the current entry and of the return target (0 when none).
int32_t advCstmUiLogGetCurrent(Task* backlog);
int32_t advCstmUiLogGetTarget(Task* backlog);

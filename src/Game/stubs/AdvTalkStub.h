// Stand-in for the talk windows and name plates until their manager lands: the talk
// manager's work with its fade tween and the game's three callbacks, the talk events
// the engine sends, and the message-window shake.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/stubs/AdvWindowStub.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Talk events.
enum : uint32_t {
    kAdvTalkShowHide = 1,
    kAdvTalkEvent3 = 3,
    kAdvTalkClearText = 4,
    kAdvTalkSetText = 5,
    kAdvTalkHasText = 6,
    kAdvTalkTextComplete = 7,
    kAdvTalkShowAll = 8,
    kAdvTalkTickTimers = 9,
    kAdvTalkAutoWaiting = 10,
    kAdvTalkSkipWaiting = 11,
    kAdvTalkAlpha = 12,
    kAdvTalkNamePlate = 13,
};

constexpr uint32_t kAdvTalkLayoutWords = 8;

struct AdvTalkManageWork {
    Task* task;
    float layout[kAdvTalkLayoutWords];
    EaseCurve fade;  // reset by the page hook, stepped and finished by the flush
    void (*destroy)(Task* window);
    Task* (*create)(AdvWindowRecord* record);
    uint32_t (*event)(Task* window, uint32_t event, uintptr_t argument);
};

// Every talk window reports a text object.
bool advTalkAllHaveText();
void advTalkBroadcastEvent3();
// Clears one talk window, or all when negative.
void advTalkClear(int32_t windowId);
// Closes one talk window, or all when negative.
void advTalkCloseWindow(int32_t windowId);
uint32_t advTalkGetWindowCount();
// The talk window with the id, or null.
Task* advTalkFindWindow(int32_t windowId);
// The layout parameters and the game's create, destroy and event callbacks.
void advTalkInstallCallbacks();
bool advTalkIsAutoWaiting();
bool advTalkIsSkipWaiting();
bool advTalkIsTextComplete();
Task* advTalkManageCreate(Task* parent, uint32_t id);
// The talk manager's work, or null.
AdvTalkManageWork* advTalkManageGetWork();
// The talk window of a record, unless one with its id exists.
Task* advTalkOpenWindow(AdvWindowRecord* record);
void advTalkSetAlpha(int32_t windowId, float alpha);
void advTalkSetNamePlate(AdvWindowRecord* record);
void advTalkSetText(AdvWindowRecord* record);
void advTalkSetVisible(int32_t windowId, bool visible);
Task* advTalkShakeManageCreate(Task* parent, uint32_t id);
// Both axes' decay time (value x 0.01 s).
void advTalkShakeSetTime(int32_t windowId, int32_t time);
void advTalkShakeSetX(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude);
void advTalkShakeSetY(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude);
void advTalkShakeStartAll();
void advTalkShowAllText();
void advTalkTickTimers();

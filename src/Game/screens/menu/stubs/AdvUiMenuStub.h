// Stand-in for the in-game menu until it lands: a task of the menu's kind that reports
// "closed" at once, so opening the menu during a scene closes it again.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// The "AdvUiMenu" task under the parent (the work root when null) with that kind word.
Task* advUiMenuCreate(Task* parent, uint32_t kind);
// 0 while the menu runs, then its result (1 closed, 2 loaded, 3 to the title, 4 a
// chapter); 1 for a missing task.
int32_t advUiMenuGetResult(Task* menu);
// The result, carrying out a chosen chapter jump first.
int32_t advUiMenuApplyResult(Task* menu);

// Stand-in for the backlog screen until it lands: a task of the backlog's kind that
// reports "closed" at once.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvBacklogLayout;

// The "AdvCstmUiLog" task under the parent with that task id and the layout block.
Task* AdvCstmUiLog(Task* parent, uint32_t id, const AdvBacklogLayout* layout);
// 1 when the task is gone, the result once the screen has ended, else 0.
int32_t advCstmUiLogGetResult(Task* backlog);
// The backlog index of the current entry and of the return target (0 when none).
int32_t advCstmUiLogGetCurrent(Task* backlog);
int32_t advCstmUiLogGetTarget(Task* backlog);

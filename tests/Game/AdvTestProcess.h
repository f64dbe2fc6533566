// A running novel process for suites that read the process's parameters or its
// managers: the real "AdvProc" task with its children, never stepped.
#pragma once

#include "Game/AdvProc.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Ends the current process; with params, starts one holding them. Its record, or null.
inline AdvProcState* AdvTestSetProcess(const AdvProcParams* params) {
    if (AdvProcState* state = advProcGetState()) KillTask(state->task);
    if (!params) return nullptr;
    if (!advProcCreate(nullptr, nullptr, false)) return nullptr;
    AdvProcState* state = advProcGetState();
    if (state) state->params = *params;
    return state;
}

#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {
uint32_t IdleProc(TaskManager*, uint32_t, Task*) {
    return 0;
}
}  // namespace

void gameGlobalCreate() {
    StubCall("gameGlobalCreate");
    CreateTask(gTaskSystem.workRoot, 0, "GameGlobal", 0, 0, IdleProc, 0);
}

bool partStartStart() {
    StubCall("partStartStart");
    CreateTask(gTaskSystem.workRoot, 0, "PartStart", 0, 0, IdleProc, 0);
    DebugPrint("PartStart: the first part of the game has begun\n");
    return true;
}

void strListLoad() {
    StubCall("strListLoad");
}

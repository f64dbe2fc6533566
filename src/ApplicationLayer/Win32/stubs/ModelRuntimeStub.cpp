/*
 * Logs one call when the task gets its create message and answers 1; other messages get 0 and
 * leave no log entry.
 */
#include "ApplicationLayer/Win32/stubs/ModelRuntimeStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/TaskManager.h"

uint32_t Ism2GlobalProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgCreate) return 0;
    StubCall("Ism2Global");
    return 1;
}

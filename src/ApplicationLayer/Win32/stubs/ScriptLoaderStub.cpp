/*
 * Logs the loader's initialisation and each step of its task. The callback answers 0 to every
 * message, and messages other than the step leave no log entry.
 */
#include "ApplicationLayer/Win32/stubs/ScriptLoaderStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/TaskManager.h"

bool sclInit(uint32_t, uint32_t) {
    return !StubCall("sclInit");
}

uint32_t ScriptLoader(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) StubCall("ScriptLoader");
    return 0;
}

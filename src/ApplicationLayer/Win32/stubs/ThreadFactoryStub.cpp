/*
 * Reports thread start-up through the stub log and turns microsecond delays into Sleep calls.
 */
#include "ApplicationLayer/Win32/stubs/ThreadFactoryStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "platform/win32/Win32Time.h"

bool InitThreadFactory() {
    return !StubCall("InitThreadFactory");
}

void stmKernelDelayThread(uint32_t microseconds) {
    const uint32_t milliseconds = microseconds / 1000;
    // Sleep(0) would not wait, so 500 microseconds become 1 ms.
    Sleep(milliseconds ? milliseconds : 1);
}

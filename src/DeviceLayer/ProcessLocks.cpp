/*
 * Defines both locks; the first lock's initialized flag guards the pair.
 */
#include "DeviceLayer/ProcessLocks.h"

CRITICAL_SECTION FileAccessLock;
CRITICAL_SECTION Cp932Lock;

void InitializeProcessLocks() {
    if (FileAccessLock.initialized) return;
    InitializeCriticalSection(&FileAccessLock);
    InitializeCriticalSection(&Cp932Lock);
}

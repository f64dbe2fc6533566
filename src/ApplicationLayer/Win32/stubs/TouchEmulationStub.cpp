/*
 * Passes the per-frame pointer update to the stub log and does nothing else.
 */
#include "ApplicationLayer/Win32/stubs/TouchEmulationStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void TouchEmulationUpdate() {
    StubCall("TouchEmulationUpdate");
}

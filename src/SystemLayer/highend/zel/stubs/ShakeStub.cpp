/*
 * Records the step and leaves the shake record untouched.
 */
#include "SystemLayer/highend/zel/stubs/ShakeStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void ShakeTick(ShakeEffect* /*shake*/) {
    StubCall("ShakeTick");
}

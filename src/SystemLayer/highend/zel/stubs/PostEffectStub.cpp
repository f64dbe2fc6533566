/*
 * Records the two calls and keeps no state between them.
 */
#include "SystemLayer/highend/zel/stubs/PostEffectStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void SpfxInitialize() {
    StubCall("SpfxInitialize");
}
void SpfxFinalize() {
    StubCall("SpfxFinalize");
}

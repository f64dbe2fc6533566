/*
 * Records the layer number as it comes, 5 and above included.
 */
#include "SystemLayer/highend/zel/stubs/PrimReplayStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void PrimReplayLayer(uint32_t layer) {
    char call[32];
    std::snprintf(call, sizeof call, "PrimReplayLayer %u", layer);
    StubCall(call);
}

#include "ApplicationLayer/Win32/stubs/RenderEnvStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc*) {
    return !StubCall("RenderEnvInitialize") && main;
}
void RenderEnvSwap() {
    StubCall("RenderEnvSwap");
}

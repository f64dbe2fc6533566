#include "Game/stubs/AdvProcStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
AdvProcParams gParams{};
bool gRunning = false;
}  // namespace

AdvProcParams* advProcGetParams() {
    StubCall("advProcGetParams");
    return gRunning ? &gParams : nullptr;
}

void AdvProcStubSetParams(const AdvProcParams* params) {
    gRunning = params != nullptr;
    gParams = params ? *params : AdvProcParams{};
}

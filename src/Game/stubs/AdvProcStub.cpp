#include "Game/stubs/AdvProcStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/stubs/AdvPresentationStub.h"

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

bool advProcIsResumePending() {
    return AdvStubAnswer("advProcIsResumePending", 0) != 0;
}

/*
 * Holds the parameters and effect manager of a pretended novel process. Both getters answer null
 * until AdvProcStubSetParams receives a non-null pointer, so an effect manager set on its own
 * stays hidden.
 */
#include "Game/stubs/AdvProcStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/stubs/AdvPresentationStub.h"

namespace {
AdvProcParams gParams{};
bool gRunning = false;
AdvEffectManage* gEffectManage = nullptr;
}  // namespace

AdvProcParams* advProcGetParams() {
    StubCall("advProcGetParams");
    return gRunning ? &gParams : nullptr;
}

void AdvProcStubSetParams(const AdvProcParams* params) {
    gRunning = params != nullptr;
    // The block is copied, and null clears the old values.
    gParams = params ? *params : AdvProcParams{};
}

AdvEffectManage* advProcGetEffectManage() {
    StubCall("advProcGetEffectManage");
    return gRunning ? gEffectManage : nullptr;
}

void AdvProcStubSetEffectManage(AdvEffectManage* manage) {
    gEffectManage = manage;
}

bool advProcIsResumePending() {
    return AdvStubAnswer("advProcIsResumePending", 0) != 0;
}

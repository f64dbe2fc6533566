// The render environment as the start-up tests see it: the start-up and per-frame
// calls logged (the start-up one able to fail), no pipeline. Linked into the start-up
// suite in place of the real environment, so it defines every function of it.
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "support/StubLog.h"

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc* shadow) {
    return !StubCall("RenderEnvInitialize") && main && shadow;
}
bool RenderEnvBuild(const RenderTargetDesc*, const RenderTargetDesc*) {
    return false;
}
void RenderEnvSwap() {
    StubCall("RenderEnvSwap");
}
CRenderTarget* RenderEnvGetShadowTarget() {
    return nullptr;
}
CCameraNode* RenderEnvGetSceneCamera() {
    return nullptr;
}
const CRenderEnv* RenderEnvGet() {
    return nullptr;
}
const RenderFramePlan& RenderEnvPlanFrame() {
    static const RenderFramePlan plan;
    return plan;
}
const RenderFramePlan& RenderEnvFramePlan() {
    return RenderEnvPlanFrame();
}
void RenderEnvEndFramePlan() {}
RenderFrameCounts RenderEnvGetFrameCounts() {
    return {};
}

/*
 * Logs the render environment's calls and offers no scene camera. Initialisation needs a main
 * target description and ignores the shadow one.
 */
#include "ApplicationLayer/Win32/stubs/RenderEnvStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc*) {
    // StubCall stands first so that the call is logged even when main is null, which then makes
    // the result false.
    return !StubCall("RenderEnvInitialize") && main;
}
void RenderEnvSwap() {
    StubCall("RenderEnvSwap");
}
CCameraNode* RenderEnvGetSceneCamera() {
    return nullptr;
}
void CameraNodeSetPerspective(CCameraNode*, float, float, float, float) {
    StubCall("CameraNodeSetPerspective");
}
void CameraNodeSetLookAt(CCameraNode*, const float*, const float*, const float*) {
    StubCall("CameraNodeSetLookAt");
}

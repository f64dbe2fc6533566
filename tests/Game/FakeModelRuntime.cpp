// The model runtime as the framework tests see it: the start-up task logged, no
// programs (the suite has no GL context). Linked into the framework suite in place of
// the real runtime, so it defines every function of it.
#include "SystemLayer/highend/zel/ModelRuntime.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/StubLog.h"

bool Ism2SetAllocatorHooks(AllocHook, AlignedAllocHook, FreeHook) {
    return true;
}
bool Ism2CreateGlobalParameter() {
    return true;
}
bool InitIsm2Runtime(bool) {
    return true;
}
void Ism2SetValuePair(float, float) {}
void Ism2SetLightPosition(float, float, float) {}
void Ism2SetLightPosition(const float*) {}
void Ism2SetLightDirection(float, float, float) {}
void Ism2SetLightDirection(const float*) {}
void Ism2SetLightColor(const float*) {}
void Ism2SetShadowMapTexture(CTexture*) {}
const Ism2GlobalParameter* Ism2GetGlobalParameter() {
    return nullptr;
}
CShaderContainer* Ism2GetShaderContainer() {
    return nullptr;
}
const AllocHookSet& Ism2GetAllocatorHooks() {
    return gDefaultAllocHooks;
}
uint32_t Ism2GlobalProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgCreate) return 0;
    StubCall("Ism2Global");
    return 1;
}

/*
 * Records calls in place of doing the engine work, while the load buffers really are allocated.
 * The task callbacks all go through RecordStep, which logs under the callback's own name. The only
 * state is whether the loader has been made.
 */
#include "ApplicationLayer/Win32/stubs/ActorModuleStub.h"

#include <cstdlib>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {
// Set by the first lrlInit that succeeds; ShutdownActorModule does not clear it.
bool gLoaderMade = false;

uint32_t RecordStep(const char* name, uint32_t message) {
    // Only step messages are recorded; creation, kill and other messages pass silently, also with
    // answer 0.
    if (message == kTaskMsgStep) StubCall(name);
    return 0;
}
}  // namespace

void InitActorModule() {
    StubCall("InitActorModule");
}
void ShutdownActorModule() {
    StubCall("ShutdownActorModule");
}

bool lrlInit(uint32_t) {
    // StubCall runs first, so refused calls are recorded too. When it answers true, the loader
    // stays unmade and a later call can still succeed.
    if (StubCall("lrlInit") || gLoaderMade) return false;
    gLoaderMade = true;
    return true;
}

uint32_t ZelCoreStartProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelCoreStart", message);
}
uint32_t ZelCoreEndProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelCoreEnd", message);
}
uint32_t ZelCoreSoundProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelCoreSound", message);
}
uint32_t ZelExecBegin3DProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelExecBegin3D", message);
}
uint32_t ZelExec3DProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelExec3D", message);
}
uint32_t ZelExec2DProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelExec2D", message);
}
uint32_t ZelExecBGProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelExecBG", message);
}
uint32_t ZelExecWinFrontProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("ZelExecWinFront", message);
}
uint32_t LumenreelLoaderProc(TaskManager*, uint32_t message, Task*) {
    return RecordStep("LumenreelLoader", message);
}

void* lrlMalloc(uint32_t size) {
    return std::malloc(size);
}

// Takes only buffers from lrlMalloc; null is allowed, as with free.
void lrlFree(void* buffer) {
    std::free(buffer);
}

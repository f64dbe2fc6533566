// The frame-animation loader as the start-up tests see it: its pool logged and able to
// fail. Linked into the start-up suite in place of the real loader, so it defines every
// function of that file and the linker never takes the library's object.
#include <cstdlib>

#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/StubLog.h"

namespace {
bool gPoolMade = false;
}  // namespace

bool lrlInit(uint32_t) {
    if (StubCall("lrlInit") || gPoolMade) return false;
    gPoolMade = true;
    return true;
}
bool lrlShutdown() {
    const bool made = gPoolMade;
    gPoolMade = false;
    return made;
}
LrlSystem* lrlGetSystem() {
    return nullptr;
}
uint32_t LumenreelLoaderProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) StubCall("LumenreelLoader");
    return 0;
}
void lrlLoaderUpdate() {}
void* lrlMalloc(uint32_t size) {
    return std::malloc(size);
}
void lrlFree(void* buffer) {
    std::free(buffer);
}
LrlWork* lrlLoad(int32_t, const char*, int32_t, bool, bool) {
    return nullptr;
}
uint32_t lrlLoadEnd(void*, FsoLoadRequest*) {
    return 1;
}
LrlWork* lrlCopy(LrlWork*) {
    return nullptr;
}
bool lrlRelease(LrlWork* work, int32_t) {
    return work != nullptr;
}
void lrlReleaseAll() {}
bool lrlIsLoadEnd(const LrlWork*) {
    return true;
}
int32_t lrlStart(LrlWork*, const char*, JointOwner*, const float*) {
    return -1;
}
int32_t lrlStartFirst(LrlWork*, JointOwner*, const float*) {
    return -1;
}
void lrlStop(LrlWork*, bool) {}
void lrlStopInstance(JointOwner*, bool) {}
bool lrlIsFinished(LrlWork*) {
    return true;
}
bool lrlHasLiveJoints(const JointOwner*) {
    return false;
}
bool lrlStopStep(LrlWork*) {
    return true;
}
void lrlStopRelease(LrlWork*) {}
void lrlStopMachine(LrlWork*) {}
void lrlForceStop(LrlWork*) {}
void lrlRecycle(LrlWork*) {}
LR_FileWork* lrlGetLrdBlock(LrlWork*, const char*) {
    return nullptr;
}
uint32_t lrlGetGlobalFlag(LrlWork*, int32_t) {
    return 0;
}
void lrlSetGlobalFlag(LrlWork*, int32_t, uint32_t) {}
int32_t lrlSetOwnerVar(JointOwner*, int32_t, uint32_t) {
    return 1;
}
void lrlInitTransformBlock(LrlTransformBlock*) {}
void lrlComputeTransform(LrlTransformBlock*, const Matrix44*, bool) {}

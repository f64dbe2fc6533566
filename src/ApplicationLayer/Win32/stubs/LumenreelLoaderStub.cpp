/*
 * Stands in for the loader with state shared by all works: a made-once flag, 64 global flags and
 * one load-end answer. Work pointers are only tested for null, so what a test sets holds for any
 * work.
 */
#include "ApplicationLayer/Win32/stubs/LumenreelLoaderStub.h"

#include <cstdlib>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {
constexpr uint32_t kGlobalFlagCount = 64;
bool gLoaderMade = false;
bool gLoadEnd = true;
int32_t gGlobalFlags[kGlobalFlagCount] = {};
}  // namespace

bool lrlInit(uint32_t) {
    // StubCall comes first, so a repeated call is recorded too. A failure it asks for leaves
    // gLoaderMade unset, and a later call can still succeed.
    if (StubCall("lrlInit") || gLoaderMade) return false;
    gLoaderMade = true;
    return true;
}

uint32_t LumenreelLoaderProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) StubCall("LumenreelLoader");
    return 0;
}

void* lrlMalloc(uint32_t size) {
    return std::malloc(size);
}

void lrlFree(void* buffer) {
    std::free(buffer);
}

int32_t lrlGetGlobalFlag(LrlWork* work, uint32_t n) {
    StubCall("lrlGetGlobalFlag");
    // n is unsigned, so one comparison bounds it: 63 is the last flag.
    return work && n < kGlobalFlagCount ? gGlobalFlags[n] : 0;
}

void LumenreelStubSetGlobalFlag(uint32_t n, int32_t value) {
    if (n < kGlobalFlagCount) gGlobalFlags[n] = value;
}

void lrlStop(LrlWork*, bool) {
    StubCall("lrlStop");
}

bool lrlRelease(LrlWork* work, bool) {
    StubCall("lrlRelease");
    return work != nullptr;
}

bool lrlIsLoadEnd(LrlWork* work) {
    StubCall("lrlIsLoadEnd");
    return !work || gLoadEnd;
}

void LumenreelStubSetLoadEnd(bool loaded) {
    gLoadEnd = loaded;
}

void lrlInitTransformBlock(JointOwner* block) {
    StubCall("lrlInitTransformBlock");
    if (!block) return;
    // The owner's own reset comes first, so the values set below are the ones that stand.
    InitJointOwner(block);
    for (int i = 0; i < 3; ++i) {
        block->translation[i] = 0.0f;
        block->rotation[i] = 0.0f;
        block->scale[i] = 1.0f;
    }
}

#include "stcm2/Stcm2Runner.h"

#include "SystemLayer/highend/zel/JointSystem.h"

namespace stcm2 {

bool StartScriptRuntime() {
    if (!InitJointSystem({kActorJointCount, kActorControllerCount})) return false;
    if (CreateScriptVm({kActorJointCount, 2000}) == nullptr) {
        ShutdownJointSystem();
        return false;
    }
    return true;
}

void StopScriptRuntime() {
    DestroyScriptVm();
    ShutdownJointSystem();
}

int32_t RunScriptPass(Stcm2Vm* vm) {
    int32_t running = 0;
    for (int32_t i = 1; i < vm->threadCount; ++i) {
        Stcm2Thread* thread = &vm->threads[i];
        const Joint* joint = GetJoint(i);
        if (thread->image.bytes == nullptr || joint == nullptr || !IsJointLive(i) || joint->runMode != kJointRunScript)
            continue;
        const int32_t result = RunScriptThread(vm, thread, static_cast<uint32_t>(i));
        if (result == kScriptRunEnded) {
            ActorDestroyJoint(i);
            FreeScriptThreadIndex(vm, i);
        } else if (result == kScriptRunGoesOn) {
            ++running;
        }
    }
    return running;
}

}  // namespace stcm2

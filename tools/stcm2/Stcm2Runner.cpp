/*
 * Brings up the joint pool and the script VM as a pair, steps them one scheduler pass at a time
 * and releases the VM before the joints it ran beside.
 */
#include "stcm2/Stcm2Runner.h"

#include "SystemLayer/highend/zel/ActorCommands.h"
#include "SystemLayer/highend/zel/ActorModule.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointSystem.h"

namespace stcm2 {

bool StartScriptRuntime() {
    if (!InitJointSystem({kActorJointCount, kActorControllerCount})) return false;
    if (CreateScriptVm({kActorThreadCount, kActorPriorityCount}) == nullptr) {
        ShutdownJointSystem();
        return false;
    }
    InitGameSpeed(1.0f);
    RegisterActorCommands(GetScriptVm());
    return true;
}

void StopScriptRuntime() {
    DestroyScriptVm();
    ShutdownJointSystem();
}

int32_t RunScriptPass(Stcm2Vm* vm) {
    RunActorScheduler(vm);
    int32_t running = 0;
    // Thread i belongs to joint i, so one index checks both: a loaded image, a joint in use and
    // script run mode.
    for (int32_t i = 0; i < vm->threadCount; ++i) {
        const Joint* joint = GetJoint(i);
        if (vm->threads[i].image.bytes != nullptr && joint != nullptr && joint->flags != 0 &&
            joint->runMode == kJointRunScript)
            ++running;
    }
    return running;
}

}  // namespace stcm2

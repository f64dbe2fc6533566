/*
 * Runs the actors once per frame period and draws them. On a step message the start callback
 * updates the game speed, replays missed periods, then lets the scheduler give scripts their
 * slices and fill the layer queues and counts held in the VM. The draw callbacks only read those
 * queues, so they belong between one scheduler pass and the next, which empties them. The end
 * callback ticks the joints. A script thread and its joint share one index, which is why a single
 * number serves the thread, priority and joint lookups.
 */
#include "SystemLayer/highend/zel/ActorModule.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "SystemLayer/highend/zel/ActorCommands.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/SoundEmitters.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"
#include "SystemLayer/highend/zel/text/TextObject.h"

namespace {

// Primitive modes of PrimSetMode.
constexpr int32_t kPrim3D = 0, kPrim2D = 1;
// Actor layers in the order the catch-up pass handles them (the draw phases' order).
constexpr uint32_t kCatchUpLayers[] = {3, 4, 2, 5, 1, 6};
// Animations drawn before the rest of their layer.
constexpr const char* kFirstDrawnNames[] = {"hokidasi", "moya"};
// The joint layer and slot of the frame-animation updater.
constexpr int32_t kFrameAnimationLayer = 1, kFrameAnimationSlot = 1;

void* AllocNamed(size_t size, const char* name) {
    return MemoryAreas::AllocResourceLow(size, name);  // the heap zero-fills its blocks
}

// The frame's whole periods: the delta truncated, a non-finite one taken as 1, at most
// one more than the catch-up cap.
int32_t FramePeriods() {
    const float delta = gfxGetFrameDelta();
    // Tested before the cast below, because converting a NaN or infinity to an integer is
    // undefined.
    if (!std::isfinite(delta)) return 1;
    if (delta < 1.0f) return 0;
    // The cap is 20 periods, so a delta of 25.0 gives 19 catch-up passes plus the ordinary one,
    // while 2.7 truncates to 2 and gives one of each.
    if (delta >= static_cast<float>(kActorMaxCatchUp + 1)) return kActorMaxCatchUp + 1;
    return static_cast<int32_t>(delta);
}

// One draw phase: the primitive mode and layer, the actor layer, the flush.
void DrawPhase(int32_t mode, int32_t primitiveLayer, uint32_t actorLayer) {
    // Primitive layers and actor layers are numbered separately: the background phase, for
    // example, pairs primitive layer 0 with actor layer 3. The mode is set before the joints
    // update, and the flush follows even when there is no VM.
    PrimSetMode(mode, primitiveLayer);
    if (Stcm2Vm* vm = GetScriptVm()) DrawActorLayer(vm, actorLayer);
    gptFlush();
}

// Queues the joint on its draw layer, or updates it at once on layer 0.
void QueueJoint(Stcm2Vm* vm, int32_t index, uint32_t priority, uint32_t layer) {
    if (layer == kActorLayerImmediate) {
        ActorUpdateJoint(index, priority);
        return;
    }
    if (layer > kActorLayerLast) return;
    uint32_t& count = vm->layerCounts[layer];
    // A queue holds at most threadCount entries; a joint beyond that is dropped for this pass.
    if (count >= static_cast<uint32_t>(vm->threadCount)) return;
    // Counts are indexed by the layer itself but queues by layer - 1, since layer 0 has no queue:
    // layer 1 uses layerCounts[1] and layerQueues[0].
    vm->layerQueues[layer - 1][count++] = {static_cast<uint32_t>(index), priority};
}

}  // namespace

// ---- Start-up and shutdown ----

void* ActorScriptAlloc(size_t size) { return AllocNamed(size, "_stcm2Alloc"); }
void* ActorJointAlloc(size_t size) { return AllocNamed(size, "_JS_Alloc"); }

void ActorHeapFree(void* block) {
    if (block != nullptr) MemoryAreas::FreeResource(block);
}

void InitActorModule() {
    // Both allocator pairs go in before the VM and the joint pools are created, and the VM must
    // exist before its command table can be filled.
    SetScriptVmAllocator(ActorScriptAlloc, ActorHeapFree);
    SetJointAllocator(ActorJointAlloc, ActorHeapFree);
    CreateScriptVm({kActorThreadCount, kActorPriorityCount});
    LumenreelInitSystem();
    InitJointSystem({kActorJointCount, kActorControllerCount});
    RegisterActorCommands(GetScriptVm());
    InitGameSpeed(1.0f);
    InitSoundEmitters(kActorEmitterEntrySize, kActorEmitterCount);
    MA_InitShadersAtStartup();
    TextSystemInit(GetSharedTextSystem());
}

void ShutdownActorModule() {
    ShutdownJointSystem();
    LumenreelShutdownSystem();
    DestroyScriptVm();
    ShutdownSoundEmitters();
}

void SetScriptCatchUp(int32_t on) {
    if (Stcm2Vm* vm = GetScriptVm()) vm->catchUp = on != 0 ? 1 : 0;
}

// ---- Scheduler ----

void RunActorScheduler(Stcm2Vm* vm) {
    if (vm == nullptr) return;
    std::memset(vm->layerCounts, 0, sizeof vm->layerCounts);
    // -1 marks an empty bucket and also ends each chain.
    for (int32_t p = 0; p < vm->priorityCount; ++p) vm->bucketHeads[p] = -1;
    for (int32_t t = 0; t < vm->threadCount; ++t) {
        if (!IsJointLive(t)) continue;
        const uint32_t p = vm->priorities[t];
        // A joint whose priority lies outside the table is left out of the pass: it gets neither a
        // slice nor a place in a queue.
        if (p >= static_cast<uint32_t>(vm->priorityCount)) continue;
        // Pushing at the head reverses the order, so threads 3, 7 and 9 of equal priority run as
        // 9, 7, 3.
        vm->bucketLinks[t] = vm->bucketHeads[p];
        vm->bucketHeads[p] = t;
    }
    // The buckets are complete before the first step runs, so a priority that a script changes
    // during the pass counts only from the next one.
    for (int32_t p = 0; p < vm->priorityCount; ++p)
        for (int32_t t = vm->bucketHeads[p]; t >= 0; t = vm->bucketLinks[t])
            RunActorStep(vm, t, static_cast<uint32_t>(p));
}

void RunActorStep(Stcm2Vm* vm, int32_t index, uint32_t priority) {
    const Joint* joint = GetJoint(index);
    if (joint == nullptr || joint->flags == 0) return;  // ended earlier in this pass
    switch (joint->runMode) {
        case kJointRunScript:
            // Both the joint's own script bit and the global enable mask must allow the slice.
            // When either forbids it, the joint is still queued below, so a paused script does not
            // stop its updates.
            if ((joint->flags & kJointFlagScript) != 0 && (GetJointEnableMask() & kJointFlagScript) != 0) {
                const int32_t result = RunScriptThread(vm, &vm->threads[index], static_cast<uint32_t>(index));
                if (result == kScriptRunEnded) {
                    ActorDestroyJoint(index);
                    FreeScriptThreadIndex(vm, index);
                    return;
                }
                // No image, or a handler killed the thread (joint and index are gone).
                if (result != kScriptRunGoesOn) return;
            }
            break;
        case kJointRunUpdateOnly: break;
        default: return;
    }
    // The draw layer is read after the slice, so a layer the script has just chosen applies in
    // this same pass.
    QueueJoint(vm, index, priority, joint->drawLayer);
}

void DrawActorLayer(Stcm2Vm* vm, uint32_t layer) {
    // Layer 0 is refused as well, because layer - 1 would then index outside the queues.
    if (vm == nullptr || layer < 1 || layer > kActorLayerLast) return;
    const Stcm2LayerEntry* queue = vm->layerQueues[layer - 1];
    const uint32_t count = vm->layerCounts[layer];
    // Two passes over the same queue keep the order stable within each group: with A, B, C queued
    // and only B playing a first-drawn animation, the updates run B, A, C.
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = static_cast<int32_t>(queue[i].threadIndex);
        if (IsFirstDrawJoint(vm, index)) ActorUpdateJoint(index, queue[i].priority);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = static_cast<int32_t>(queue[i].threadIndex);
        if (!IsFirstDrawJoint(vm, index)) ActorUpdateJoint(index, queue[i].priority);
    }
}

bool IsFirstDrawJoint(Stcm2Vm*, int32_t index) {
    const char* name =
        GetPlayingAnimationName(GetJointController(index, kFrameAnimationLayer, kFrameAnimationSlot));
    // A joint with no playing animation name counts as an ordinary one and waits for the second
    // pass.
    if (name == nullptr) return false;
    for (const char* first : kFirstDrawnNames)
        if (std::strcmp(name, first) == 0) return true;
    return false;
}

// Each round imitates a whole frame: scheduler, layers, tick. The tick has to be here because the
// end callback runs outside this loop. Drawing is suppressed by clearing the draw bit of the
// enable mask, and the saved mask is put back afterwards.
void CatchUpActorFrames(int32_t n) {
    Stcm2Vm* vm = GetScriptVm();
    SetScriptCatchUp(1);
    const uint32_t mask = GetJointEnableMask();
    SetJointEnableMask(mask & ~kJointFlagDraw);
    for (int32_t i = 0; i < n && i < kActorMaxCatchUp; ++i) {
        RunActorScheduler(vm);
        // Each layer must be handled before the next round, since the scheduler resets the counts
        // and would discard whatever is still queued.
        for (uint32_t layer : kCatchUpLayers) DrawActorLayer(vm, layer);
        ActorTickJoints();
    }
    SetJointEnableMask(mask);
    SetScriptCatchUp(0);
}

// ---- Phase callbacks ----

uint32_t ZelCoreStartProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    UpdateGameSpeed();
    const int32_t periods = FramePeriods();
    // With 3 periods, two passes catch up and the third is the ordinary one, whose queues remain
    // for the draw phases. With 0 periods no scheduler runs and the previous queues stay in place.
    if (periods > 1) CatchUpActorFrames(periods - 1);
    if (periods >= 1) RunActorScheduler(GetScriptVm());
    return 0;
}

uint32_t ZelCoreEndProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) ActorTickJoints();
    return 0;
}

uint32_t ZelCoreSoundProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) UpdateActorSoundEmitters();
    return 0;
}

uint32_t ZelExecBGProc(TaskManager*, uint32_t, Task*) {
    DrawPhase(kPrim2D, 0, 3);
    return 0;
}

uint32_t ZelExecBegin3DProc(TaskManager*, uint32_t, Task*) {
    DrawPhase(kPrim3D, 1, 4);
    return 0;
}

uint32_t ZelExec3DProc(TaskManager*, uint32_t, Task*) {
    DrawPhase(kPrim3D, 2, 2);
    return 0;
}

uint32_t ZelExec2DProc(TaskManager*, uint32_t, Task*) {
    DrawPhase(kPrim2D, 3, 1);
    return 0;
}

uint32_t ZelExecWinFrontProc(TaskManager*, uint32_t, Task*) {
    DrawPhase(kPrim2D, 4, 6);
    return 0;
}

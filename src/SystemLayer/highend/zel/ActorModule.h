// The actor module ties the script VM to the joint system and to the frame: it makes
// and frees the VM, the joint pools and the libraries that actors use, and supplies the
// engine core's frame-phase callbacks. The scheduler phase gives every due script
// thread its slice and sorts the actors' joints into six actor draw layers; five draw
// phases then update and draw the queued joints of one layer each into their primitive
// layer; when the previous frame took longer than one period, catch-up passes run the
// missed frames first without drawing. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/Stcm2Vm.h"

struct Task;
struct TaskManager;

// The pools the module asks for.
constexpr int32_t kActorThreadCount = 1600;
constexpr int32_t kActorPriorityCount = 2000;
// Actor draw layers: 0 is updated during the scheduler pass itself, 1 to 6 are queued
// for the draw phase of that layer (layer 5 has none and runs only in catch-up).
constexpr uint32_t kActorLayerImmediate = 0;
constexpr uint32_t kActorLayerLast = 6;
// The catch-up never runs more than this many extra frames (the device reports at most
// 20 frame periods).
constexpr int32_t kActorMaxCatchUp = 19;
// Sound emitter table of the module: entry size and requested count.
constexpr int32_t kActorEmitterEntrySize = 24;
constexpr int32_t kActorEmitterCount = 26;

// Start-up, from the game core: the allocators, the VM, the frame-animation system,
// the joint pools, the actor commands, the game speed, the sound emitters, the
// picture-animation shader sets and the shared text system, in this order.
void InitActorModule();
// Joint pools, frame-animation system, VM and sound emitters, in this order.
void ShutdownActorModule();

// The allocation pair of the VM and the joint system: zero-filled named blocks of the
// first resource heap ("_stcm2Alloc" and "_JS_Alloc"). The free ignores null.
void* ActorScriptAlloc(size_t size);
void* ActorJointAlloc(size_t size);
void ActorHeapFree(void* block);

// The VM's catch-up flag (the scaled wait does not rescale while it is set).
void SetScriptCatchUp(int32_t on);

// One scheduler pass: every live joint bucketed by its priority, lower priorities
// first and within one the higher index first; each gets RunActorStep.
void RunActorScheduler(Stcm2Vm* vm);
// One joint by its run mode: a script joint's slice (when its script bits allow),
// then the update of layer 0 or the queuing on layers 1 to 6.
void RunActorStep(Stcm2Vm* vm, int32_t index, uint32_t priority);
// The queued joints of one actor layer updated: those playing a first-drawn animation
// first, then the others, each pass in queue order.
void DrawActorLayer(Stcm2Vm* vm, uint32_t layer);
// True when the joint's frame-animation updater (slot 1 of layer 1) plays "hokidasi"
// or "moya", which are drawn before the rest of their layer.
bool IsFirstDrawJoint(Stcm2Vm* vm, int32_t index);
// n extra frames without drawing: the scheduler, every queued layer and the tick.
void CatchUpActorFrames(int32_t n);

// Engine phase callbacks (the task manager's protocol); each answers 0.
uint32_t ZelCoreStartProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelCoreEndProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelCoreSoundProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExecBGProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExecBegin3DProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExec3DProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExec2DProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExecWinFrontProc(TaskManager* manager, uint32_t message, Task* task);

// Stand-in for the script VM, the joint system and the animation libraries until they
// land: their start-up and shutdown, the engine core's task callbacks and the
// frame-animation loader's. Each call is recorded.
#pragma once

#include <cstdint>

struct Task;
struct TaskManager;

void InitActorModule();
void ShutdownActorModule();
// The frame-animation loader's system block with count work records; false when it
// exists already.
bool lrlInit(uint32_t count);
// The frame-animation loader's load buffers: plain malloc and free.
void* lrlMalloc(uint32_t size);
void lrlFree(void* buffer);

// Task callbacks (the task manager's protocol); each returns 0.
uint32_t ZelCoreStartProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelCoreEndProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelCoreSoundProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExecBegin3DProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExec3DProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExec2DProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExecBGProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t ZelExecWinFrontProc(TaskManager* manager, uint32_t message, Task* task);
uint32_t LumenreelLoaderProc(TaskManager* manager, uint32_t message, Task* task);

// Stand-in for the frame-animation loader until it lands: its system block, the
// engine core's task callback and the global flags of a loaded animation. Each call
// is recorded.
#pragma once

#include <cstdint>

struct LrlWork;
struct Task;
struct TaskManager;

// The frame-animation loader's system block with count work records; false when it
// exists already.
bool lrlInit(uint32_t count);
// The frame-animation loader's load buffers: plain malloc and free.
void* lrlMalloc(uint32_t size);
void lrlFree(void* buffer);

// Task callback (the task manager's protocol); returns 0.
uint32_t LumenreelLoaderProc(TaskManager* manager, uint32_t message, Task* task);

// Global flag n of the work's frame animation: 0 for a null work or n of 64 or more;
// the stand-in answers what the test set for n (0 until then).
int32_t lrlGetGlobalFlag(LrlWork* work, uint32_t n);
void LumenreelStubSetGlobalFlag(uint32_t n, int32_t value);

// Stand-in for the frame-animation loader until it lands: its system block and the
// engine core's task callback. Each call is recorded.
#pragma once

#include <cstdint>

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

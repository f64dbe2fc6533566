// Stand-in for the frame-animation loader until it lands: its system block, the
// engine core's task callback and the global flags of a loaded animation. Each call
// is recorded.
#pragma once

#include <cstdint>

struct JointOwner;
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

// Stops a started work's animations (a null work does nothing).
void lrlStop(LrlWork* work, bool stopSounds);
// Drops a reference; false only for a null work.
bool lrlRelease(LrlWork* work, bool ignored);
// True when the work is null, failed or loaded; the stand-in answers what the test set
// (loaded until then).
bool lrlIsLoadEnd(LrlWork* work);
void LumenreelStubSetLoadEnd(bool loaded);
// A joint owner reset to no joints, translation and rotation 0, scale 1; null does nothing.
void lrlInitTransformBlock(JointOwner* block);

// Stand-in for the script loader until it lands.
#pragma once

#include <cstdint>

struct Task;
struct TaskManager;

bool sclInit(uint32_t entryCount, uint32_t releaseSlotCount);
// The "ScriptLoader" task's callback; 0.
uint32_t ScriptLoader(TaskManager* manager, uint32_t message, Task* task);

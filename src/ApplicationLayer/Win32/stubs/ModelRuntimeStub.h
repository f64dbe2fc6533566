// Stand-in for the model runtime until it lands: the start-up task that sets it up.
#pragma once

#include <cstdint>

struct Task;
struct TaskManager;

// The "Ism2Global" task: all its work is in the create message, which ends it (1).
uint32_t Ism2GlobalProc(TaskManager* manager, uint32_t message, Task* task);

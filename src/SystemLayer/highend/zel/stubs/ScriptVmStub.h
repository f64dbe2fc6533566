// Stand-in for the script VM's thread calls until the VM lands: the threads that the
// script loader starts, ends and waits for. As in the VM, a thread is the script
// joint of its index (from 1 up), made live in the joint system under the thread's
// group, so a group is idle once no live joint has it and a test ends a group's play
// with DestroyGroupJoints. A thread starts only where the VM would start it: in an
// image with the format letter 'L' and the export label. Each call is recorded, and
// a test can make SpawnScriptThread fail.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Stcm2Image.h"

struct Stcm2Vm;

// The VM's global instance (none in the stand-in).
Stcm2Vm* GetScriptVm();
// A new thread of the group at the export label: its index, or -1 when the image
// cannot start a thread there, no joint is free or the test makes the call fail
// (recorded as "SpawnScriptThread <label>").
int32_t SpawnScriptThread(Stcm2Vm* vm, const Stcm2Image& image, const char* label, int32_t group,
                          int32_t priority);
// Every live thread of the group ended; answers how many.
int32_t KillScriptGroup(Stcm2Vm* vm, int32_t group);
// Every thread running in the image ended; answers how many.
int32_t KillScriptFileThreads(Stcm2Vm* vm, const uint8_t* imageBytes);
// True when no live joint has the group.
bool IsScriptGroupIdle(Stcm2Vm* vm, int32_t group);

// Test helper: forgets which image each thread runs.
void StubResetScriptVm();

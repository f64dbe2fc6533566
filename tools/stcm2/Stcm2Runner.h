// A stand-in for the actor scheduler, for stcm2run, the tests and the fuzz harness:
// one pass gives every thread with an image and a live script joint one slice, in
// index order, and releases the joint and index of each thread that ended.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace stcm2 {

// The joint pool and the VM of the actor module's sizes (1600 threads, 2000
// priorities); false when either could not be made.
bool StartScriptRuntime();
void StopScriptRuntime();

// One pass; answers how many threads are still running after it.
int32_t RunScriptPass(Stcm2Vm* vm);

}  // namespace stcm2

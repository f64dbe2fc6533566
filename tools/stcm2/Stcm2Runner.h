// The script runtime of stcm2run, the tests and the fuzz harness: the joint pool and
// the VM of the actor module's sizes, run pass by pass by the actor scheduler (lower
// priorities first, within one the higher index first; a thread that ended loses its
// joint and index in the same pass).
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace stcm2 {

// The joint pool and the VM of the actor module's sizes (1600 threads, 2000
// priorities); false when either could not be made.
bool StartScriptRuntime();
void StopScriptRuntime();

// One scheduler pass; answers how many script threads are still running after it.
int32_t RunScriptPass(Stcm2Vm* vm);

}  // namespace stcm2

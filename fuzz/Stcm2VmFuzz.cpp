// The script VM: the input is an image; every export is started on the VM and the
// threads run a bounded number of passes with a step budget a slice.
#include "FuzzTarget.h"
#include "stcm2/Stcm2Fuzz.h"
#include "stcm2/Stcm2Seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzStcm2Vm(data, size); }

void VelmoraFuzzSeeds(FuzzSeedList* seeds) { stcm2::AppendSeedImages(seeds); }

// The compiled-script image reader: the input is a whole image; its header, exports,
// link entries and every action reached from the start of the code and from each
// export are read through the checked accessors.
#include "FuzzTarget.h"
#include "stcm2/Stcm2Fuzz.h"
#include "stcm2/Stcm2Seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzStcm2Image(data, size); }

void VelmoraFuzzSeeds(FuzzSeedList* seeds) { stcm2::AppendSeedImages(seeds); }

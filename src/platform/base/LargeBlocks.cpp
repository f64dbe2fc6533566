/*
 * Fixes both malloc thresholds, trying the second only if the first succeeds.
 */
#include "platform/base/LargeBlocks.h"

#include <malloc.h>

bool FixLargeBlockThreshold() {
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapTopBytes)) == 1;
}

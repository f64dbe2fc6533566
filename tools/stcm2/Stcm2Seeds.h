// Seed images for the fuzz targets of the image reader and the VM, assembled from
// sources that use every operand kind, calls, locals and the operators.
#pragma once

#include <cstdint>
#include <vector>

namespace stcm2 {

void AppendSeedImages(std::vector<std::vector<uint8_t>>* seeds);

}  // namespace stcm2

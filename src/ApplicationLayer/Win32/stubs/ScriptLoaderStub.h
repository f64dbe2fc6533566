// Stand-in for the script loader until it lands.
#pragma once

#include <cstdint>

bool sclInit(uint32_t entryCount, uint32_t releaseSlotCount);

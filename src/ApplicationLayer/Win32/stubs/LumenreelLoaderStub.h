// Stand-in for the frame-animation loader until it lands.
#pragma once

#include <cstdint>

bool lrlInit(uint32_t count);

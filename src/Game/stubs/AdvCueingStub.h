// Stand-in for the resume of a saved state until it lands: no load snapshot is ever
// replayed, so the runner always plays normally.
#pragma once

#include <cstdint>

// One step of the resume: -1 when there is nothing to resume, else 0.
int32_t cueing();

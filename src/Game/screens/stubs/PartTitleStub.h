// Stand-in for the title part until it lands: its start with the final signature.
#pragma once

#include <cstdint>

// Creates the title part with the argument bits; here the logo part with the demo's
// menu comes back instead. True when the task was created.
bool partTitleStart(uint32_t argument);

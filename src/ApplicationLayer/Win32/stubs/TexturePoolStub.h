// Stand-in for the texture pool until it lands.
#pragma once

#include <cstdint>

bool gptUpdateTexturePool();
// The pool of that many entries, made once by gptInit.
bool gptCreateTexturePool(uint32_t entries);

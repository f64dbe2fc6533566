// Stand-in for the texture pool's file loads until the pool lands: each call is
// recorded with its archive and path and answers a pool entry of its own whose size
// stays 0 (a load that has not finished). Tests fill the entry's descriptor to make
// the load finish.
#pragma once

#include <cstdint>

struct GptTexture;

// A texture loaded from a TID file of the archive, returned at once while it loads;
// null when the test makes the call fail.
GptTexture* gptCreateTextureLoadTidMode0(int32_t volume, const char* path, const char* name,
                                         int32_t priority, uint32_t firstWord);

// Stand-in for the game's resource requests until they land: the archive and path of a
// resource id of a path kind, asked of the host (slot 2) with a cleared request block
// that holds the id in word 0 and the kind in word 2. It does what the real request
// does, so scenes load before the game's part exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvHost.h"  // the path kinds

// True when the host resolved it; false without the callback.
bool advGetResourcePath(int32_t id, int32_t kind, uint32_t* archive, char* path, size_t capacity);

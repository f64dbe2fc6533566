#pragma once

// TID data back to pictures through the engine's own texture creation: each layer
// of the texture that CreateTidTexture makes is read back from OpenGL as RGBA. Needs
// a current GL context (tidtool show makes one; the GL tests have theirs).

#include <cstdint>
#include <vector>

#include "tid/TidWriter.h"

namespace tid {

// False when creation refuses the data; otherwise one picture a layer.
bool ReadBack(const std::vector<uint8_t>& data, std::vector<Picture>* layers);

}  // namespace tid

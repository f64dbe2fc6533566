// The textures that the container upload links into a picture's texture records, as the
// drawing sees them: by the registry id in the record, resolved when drawing, with the
// device texture once the texture pool has made it ready.
#pragma once

#include <cstdint>

class CTexture;

// What stands behind a record's run-time texture word.
enum class MaLinkedTexture {
    kNone,      // no texture linked: the layer adds no binding
    kReady,     // the device texture is there to draw
    kNotReady,  // still loading, or gone: the entry waits
};

// The state of the texture with that registry id, and its device texture when ready.
MaLinkedTexture MaResolveTexture(uint32_t id, CTexture** device);

#pragma once

// The screens' UI tests draw with textures that never touch a pool or a device.

#include <cstdint>

#include "SystemLayer/highend/zel/GptTexture.h"

namespace uitest {

// A pool-less texture of a size. It is ready (it has a device texture) from the start
// unless made with ready = false; MakeReady readies it later.
struct FakeTexture {
    GptTexture texture{};
    FakeTexture(int32_t width, int32_t height, bool ready = true) {
        texture.descriptor.width = width;
        texture.descriptor.height = height;
        if (ready) MakeReady();
    }
    void MakeReady() { texture.descriptor.texture = reinterpret_cast<CTexture*>(this); }
};

}  // namespace uitest

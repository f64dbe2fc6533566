// One of the eleven font slots of the window system: a loaded font image and the glyph
// cache that both text engines draw through. Only the parts that the work area and the
// window task need are here yet; the reader and the cache join them.
#pragma once

#include <cstdint>

constexpr uint32_t kFontSlotCount = 11;

struct FontSlot {
    void* fontImage;       // the opened font image, null while unbound
    void* installedImage;  // non-null while the slot is installed
};

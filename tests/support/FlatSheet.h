// Parts sheets for the read-back suites: a ".tid" picture of flat opaque pieces over
// transparent black, so each probe of the screen tells which piece was drawn where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/PrimFrame.h"
#include "tid/TidWriter.h"

namespace testprim {

struct Piece {
    uint32_t x, y, width, height;
    Rgb colour;
};

inline std::vector<uint8_t> FlatSheet(const char* name, uint32_t width, uint32_t height,
                                      const std::vector<Piece>& pieces) {
    tid::Image image;
    image.name = name;
    image.format = tid::Format::Rgba32;
    image.picture.width = width;
    image.picture.height = height;
    image.picture.rgba.assign(size_t{width} * height * 4, 0);
    for (const Piece& p : pieces)
        for (uint32_t y = p.y; y < p.y + p.height; ++y)
            for (uint32_t x = p.x; x < p.x + p.width; ++x) {
                uint8_t* at = &image.picture.rgba[(size_t{y} * width + x) * 4];
                at[0] = static_cast<uint8_t>(p.colour[0]);
                at[1] = static_cast<uint8_t>(p.colour[1]);
                at[2] = static_cast<uint8_t>(p.colour[2]);
                at[3] = 255;
            }
    return tid::Build({image}, tid::Options{});
}

}  // namespace testprim

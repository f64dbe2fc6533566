#pragma once

// The demo's painted pictures: texture atlases of flat rectangles, each at the exact
// texel rectangle the screens cut from it and labelled with its name, so a screenshot
// shows which piece lands where, and pictures of gradients and shapes. Each picture
// has one text description; the demo build paints it with demoarttool and turns the
// PNG into a texture with tidtool.
//
// A description, one command a line ("#" starts a comment), sizes and places in texels
// with (0, 0) the top-left texel, colours as RRGGBB or RRGGBBAA:
//   size W H                            the picture (first; at most 4096 x 4096), clear
//   clear COLOUR                        fills the whole picture
//   rect X Y W H COLOUR [LABEL...]      a flat rectangle, its label centred in it
//   gradient X Y W H FROM TO across|down  a linear blend from the left or top edge
//   disc CX CY R COLOUR                 texels whose centre lies within R of (CX, CY)
//   ring CX CY R1 R2 COLOUR             texels whose centre lies within R2 but not R1
//   triangle X1 Y1 X2 Y2 X3 Y3 COLOUR   texels whose centre lies inside the triangle of
//                                       those corners (on its edges too), either winding
// Every shape lies inside the picture (a triangle's corners within 0..W, 0..H); a label is drawn in the largest whole scale of
// a 5 x 7 block font that fits inside its rectangle with a texel to spare, in black or
// white, whichever stands out on the fill, and left out where not even scale 1 fits.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace demoart {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4, top row first

    const uint8_t* At(uint32_t x, uint32_t y) const {
        return &rgba[(std::size_t{y} * width + x) * 4];
    }
};

// A description that cannot be painted: "line N: why".
class ArtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kGlyphWidth = 5, kGlyphHeight = 7;

// Paints the description; throws ArtError.
Picture Paint(const std::string& description);

// The label's ink: black on light fills, white on dark ones.
bool LabelIsDark(const uint8_t fill[4]);

}  // namespace demoart

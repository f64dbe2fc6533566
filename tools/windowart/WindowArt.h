#pragma once

// The demo's window pictures, painted from flat shapes: the common layout sheet that
// holds the system skins' frame (33 x 33 corners, each with a mark of its own colour
// so a screenshot shows which corner lands where) and the icon sheet of numbered
// 32 x 32 cells (each cell shows the lowest icon id the system styles give it). The
// demo build writes them as pictures for tidtool; the screenshot test paints its
// expected frame from the same pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace windowart {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4, top row first

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
};

// Where the frame sits on the layout sheet, in texels.
constexpr uint32_t kFrameLeft = 2, kFrameTop = 241;
constexpr uint32_t kFrameWidth = 99, kFrameHeight = 98;  // corners of 33, the centre between
constexpr uint32_t kLayoutWidth = 256, kLayoutHeight = 512;
constexpr uint32_t kIconSheetSize = 512;

// The colours of the frame's parts: the frame's fill, its rim and the four corner marks
// (top-left, top-right, bottom-right, bottom-left).
constexpr uint8_t kFill[4] = {34, 44, 78, 230};
constexpr uint8_t kRim[4] = {222, 186, 98, 255};
constexpr uint8_t kCornerMarks[4][4] = {
    {220, 60, 60, 255}, {60, 200, 90, 255}, {70, 110, 230, 255}, {220, 80, 210, 255}};

Picture CommonLayout();
// ids[cell] is the number shown in 32 x 32 cell (row x 16 + column), 0 for none.
Picture IconSheet(const std::vector<uint32_t>& ids);

}  // namespace windowart

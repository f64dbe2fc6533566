// Clipping of an integer rectangle to another, for the text engine's glyph boxes.
// Its answers are not those of the float ClipRectUv of the math library: here -1
// means no overlap, 0 untouched and 1 clipped.
#pragma once

#include <cstdint>

// {x0, y0, x1, y1} with inclusive edges.
struct ClipRectangle {
    int32_t x0, y0, x1, y1;
};

enum : int32_t {
    kClipRectOutside = -1,   // no overlap; the rectangle is unchanged
    kClipRectUntouched = 0,  // wholly inside the clip
    kClipRectClipped = 1,    // at least one edge moved onto the clip (touching edges overlap)
};

// Clips rect to clip in place; null pointers answer kClipRectOutside.
int32_t ClipRect(const ClipRectangle* clip, ClipRectangle* rect);

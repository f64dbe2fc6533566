// The screen rectangles two frames' draws differ in. Each draw of a frame is kept as a
// key (a digest of every input its pixels depend on: geometry, texture and its writes,
// colour, blend, state) and the rectangle of pixels it can touch. Outside the
// rectangles of the draws that were added, removed or changed, every pixel is touched
// by the same draws in the same order in both frames, so it holds the same value; a
// frame can then be drawn by redrawing those rectangles alone over the last picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels of a target, origin top left, x1 and y1 exclusive; empty when x1 <= x0 or
// y1 <= y0.
struct DamageRect {
    int32_t x0, y0, x1, y1;
    bool operator==(const DamageRect& other) const {
        return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
    }
};

// A draw of a frame, or one primitive of a draw.
struct DrawRecord {
    uint64_t key;  // every input its pixels depend on
    DamageRect rect;
    // A draw whose primitives are listed: the key of every input but its vertices and
    // indices (0 when they are not listed), and where they stand in the frame's parts.
    // Two draws of one shape draw each primitive alike in the same order, so they
    // differ only in the pixels of the primitives that differ.
    uint64_t shape = 0;
    uint32_t firstPart = 0, partCount = 0;
};

// A frame's draws in drawing order, and the primitives of those that list theirs
// (each keyed by its vertices, with the pixels it can touch).
struct FrameDraws {
    std::vector<DrawRecord> draws;
    std::vector<DrawRecord> parts;
    void Clear() {
        draws.clear();
        parts.clear();
    }
};

// The rectangles, at most maxRects of them (at least one), that cover every pixel the
// two frames may draw differently: the draws of one are matched in order with equal
// draws of the other, and the rectangles of the unmatched ones are joined; an
// unmatched pair of draws of one shape is matched so primitive by primitive. Empty
// when the frames draw the same.
std::vector<DamageRect> FindChangedRects(const FrameDraws& before, const FrameDraws& after, size_t maxRects);

// The smallest rectangle holding both (either may be empty).
DamageRect UnionOf(const DamageRect& a, const DamageRect& b);

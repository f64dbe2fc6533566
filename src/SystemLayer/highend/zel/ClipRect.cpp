/*
 * Rejects rectangles that do not overlap, then moves each edge that lies beyond the clip and
 * reports whether one did.
 */
#include "SystemLayer/highend/zel/ClipRect.h"

int32_t ClipRect(const ClipRectangle* clip, ClipRectangle* rect) {
    if (!clip || !rect) return kClipRectOutside;
    if (rect->x1 < clip->x0 || rect->x0 > clip->x1 || rect->y1 < clip->y0 || rect->y0 > clip->y1)
        return kClipRectOutside;
    bool moved = false;
    // Moves one edge onto the clip's when it lies beyond it.
    auto raise = [&](int32_t& edge, int32_t limit) {
        if (edge >= limit) return;
        edge = limit;
        moved = true;
    };
    auto lower = [&](int32_t& edge, int32_t limit) {
        if (edge <= limit) return;
        edge = limit;
        moved = true;
    };
    // With a clip of 0 to 9 on one axis, 5 to 12 becomes 5 to 9, and 9 to 12 becomes 9 to 9.
    raise(rect->x0, clip->x0);
    raise(rect->y0, clip->y0);
    lower(rect->x1, clip->x1);
    lower(rect->y1, clip->y1);
    return moved ? kClipRectClipped : kClipRectUntouched;
}

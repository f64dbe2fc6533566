/*
 * Keeps a list window's row geometry, scroll position and cursor in agreement. wndListLayout is
 * the centre: it derives row pitch and visible rows from font, margins and height, then clamps the
 * cursor row and top item and sets cursor to their sum. The scroll and cursor operations run it
 * before their change, to work with current limits, and again after it, to bring the derived
 * fields up to date.
 */
#include "SystemLayer/highend/zel/window/WindowList.h"

#include <algorithm>

#include "SystemLayer/highend/zel/window/WindowItems.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr int32_t kMaxNumberDigits = 4;

bool IsList(const WindowRecord* w) {
    return w != nullptr && (w->style & kWndStyleList) != 0;
}

// Top plus bottom margin of the window's type.
int32_t VerticalMargins(const WindowRecord* w) {
    const wndSystemWork* work = wndWork();
    if (work == nullptr) return 0;
    const float* margin = work->typeMargin[wndTableType(w->frame.type)];
    return static_cast<int32_t>(margin[1] + margin[3]);
}

int32_t Digits(int32_t count) {
    int32_t digits = 0;
    // Counts decimal digits up to the limit: 0 gives 0, 57 gives 2 and 12345 gives 4.
    for (int64_t n = count; n > 0 && digits < kMaxNumberDigits; n /= 10) ++digits;
    return digits;
}

// rows / pitch with a zero pitch giving no rows.
int32_t RowsIn(int32_t height, int32_t pitch) {
    return pitch > 0 ? height / pitch : 0;
}

}  // namespace

void wndListInit(WindowRecord* w) {
    w->cursor = w->itemCount = w->numberDigits = w->cursorRow = w->topItem = 0;
    w->visibleRows = w->rowPitch = 0;
    w->rowsWanted = -1;
    w->smoothScroll = w->cursorBarY = 0.0f;
}

void wndListLayout(WindowRecord* w) {
    if (!IsList(w)) return;
    if (!(w->style & kWndStyleOwnerRows)) w->itemCount = wndItemWalk(w, nullptr);
    // A glyph height of 22 at scale 1 without extra spacing gives a pitch of 24.
    const float pitch = w->text.glyphHeight * w->textEntry.scale + w->text.lineSpacing + 2.0f;
    // A negative glyph height would give a negative pitch: no rows then.
    w->rowPitch = pitch > 0.0f ? static_cast<int32_t>(std::min(pitch, 1.0e9f)) : 0;
    const int32_t margins = VerticalMargins(w);
    if (w->style & kWndStyleAutoHeight) {
        int32_t rows = w->rowsWanted;
        if (rows == 0) {
            rows = w->itemCount;
        } else if (rows < 0) {
            // Starts from openHeight because frame.height is overwritten below and would feed back
            // into the next layout. Height 200 with margins 20 and pitch 24 fits 7 rows; with 5
            // items that becomes 5 rows and a height of 140.
            rows = RowsIn(static_cast<int32_t>(w->frame.openHeight) - margins, w->rowPitch);
            if (rows <= 0) rows = w->itemCount;
            rows = std::min(rows, w->itemCount);
        }
        if (w->rowPitch == 0) rows = 0;
        w->frame.height = static_cast<float>(margins) +
                          static_cast<float>(int64_t{w->rowPitch} * rows);
    }
    w->visibleRows = std::min(w->itemCount,
                              std::max(0, RowsIn(static_cast<int32_t>(w->frame.height) - margins, w->rowPitch)));
    if (w->visibleRows == 0) w->cursorRow = 0;
    else if (w->cursorRow >= w->visibleRows) w->cursorRow = w->visibleRows - 1;
    // Needs the new visibleRows: with 10 items and 4 rows, a top item of 8 drops to 6, and cursor
    // row 3 then means item 9.
    if (w->topItem > w->itemCount - w->visibleRows) w->topItem = w->itemCount - w->visibleRows;
    w->cursor = w->cursorRow + w->topItem;
    w->numberDigits = Digits(w->itemCount);
    w->state |= kWndStateRefresh;
}

int32_t wndGetItemIndex(const WindowRecord* w) {
    return IsList(w) ? w->cursor : 0;
}

int32_t wndGetItemNumber(const WindowRecord* w) {
    return w != nullptr && w->visibleRows > 0 ? w->cursor + 1 : 0;
}

void wndScrollItems(WindowRecord* w, int32_t delta) {
    if (!IsList(w)) return;
    wndListLayout(w);
    // Summed in 64 bits so that a huge delta cannot overflow before the clamp. The cursor row is
    // kept, so the cursor's item moves with the scroll.
    const int64_t top = int64_t{w->topItem} + delta;
    const int64_t last = std::max(0, w->itemCount - w->visibleRows);
    w->topItem = static_cast<int32_t>(std::clamp<int64_t>(top, 0, last));
    wndListLayout(w);
    w->state |= kWndStateRefresh;
}

void wndSetCursorItem(WindowRecord* w, int32_t item) {
    if (!IsList(w)) return;
    wndListLayout(w);
    item = std::clamp(item, 0, w->itemCount);
    if (w->topItem > item) {
        w->topItem = item;
        w->cursorRow = 0;
    } else if (w->topItem - 1 + w->visibleRows < item) {
        // Below the view, the item becomes the bottom row: with top 2 and 4 rows, items 2 to 5
        // show, and item 7 gives top 4 and row 3.
        w->cursorRow = w->visibleRows - 1;
        w->topItem = item - w->visibleRows + 1;
    } else {
        w->cursorRow = item - w->topItem;
    }
    wndListLayout(w);
    w->state |= kWndStateRefresh;
}

float wndScreenX(float fraction) {
    const wndSystemWork* work = wndWork();
    return work != nullptr ? fraction * work->screenWidth : 0.0f;
}

float wndScreenY(float fraction) {
    const wndSystemWork* work = wndWork();
    return work != nullptr ? fraction * work->screenHeight : 0.0f;
}

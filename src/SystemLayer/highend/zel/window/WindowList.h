// The geometry of list windows: how many items there are, how tall a row is, how many
// rows show (and how tall an automatic-height list becomes), which item is at the top
// and which row holds the cursor, kept consistent after every change; with the cursor
// and scroll operations that owners and the input step call.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

// All list fields 0, rowsWanted -1.
void wndListInit(WindowRecord* window);
// Recomputes the item count, row pitch, visible rows (and an automatic height), clamps
// the cursor row and top item, and marks the window for refresh. Not for non-lists.
void wndListLayout(WindowRecord* window);
// The cursor's item for a list, else 0.
int32_t wndGetItemIndex(const WindowRecord* window);
// The cursor's item counted from 1, or 0 while no row shows.
int32_t wndGetItemNumber(const WindowRecord* window);
// Moves the top item by delta rows, within 0 .. itemCount - visibleRows.
void wndScrollItems(WindowRecord* window, int32_t delta);
// Puts the cursor on the item, scrolling as little as needed.
void wndSetCursorItem(WindowRecord* window, int32_t item);
// A fraction of the screen's width or height given at the system's start-up.
float wndScreenX(float fraction);
float wndScreenY(float fraction);

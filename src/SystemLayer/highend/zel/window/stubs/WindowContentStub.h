// Stand-in for the content side of windows that has not landed: the list geometry and
// cursor, the page count of paged text and the composition of window text. The step
// calls them in their final order; the content step composes nothing yet, and the
// cursor calls only keep their values in the record.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

void wndListLayout(WindowRecord* window);
void wndCountPages(WindowRecord* window);
void wndContentStep(WindowRecord* window, float ticks);
// itemCount := count; re-layout when it changed; the old count minus count.
int32_t wndSetItemCount(WindowRecord* window, int32_t count);
// The list cursor's item.
int32_t wndGetItemIndex(WindowRecord* window);
void wndSetCursorItem(WindowRecord* window, int32_t index);
// Only recorded ("wndScrollItems <rows>").
void wndScrollItems(WindowRecord* window, int32_t rows);

// The item chain of a window: the window's own text entry followed by the entries the
// owner links after it. The system walks, counts and unlinks the chain; the entries
// stay the owner's.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

using WindowItemFn = uint8_t (*)(WindowTextEntry* item, int32_t index);

// Unlinks every item from the front, with message 26 (b = the item) for each.
void wndRemoveItems(WindowRecord* window);
// Entry n of the chain (0 the own entry), or null past its end.
WindowTextEntry* wndItemAt(WindowRecord* window, int32_t n);
// No function: the number of items. Otherwise calls it for items 1, 2, ... and answers
// the index of the first call that returned 0, or the number of items.
int32_t wndItemWalk(WindowRecord* window, WindowItemFn function);

// The drawing side of the window walk: one window's draw sequence and its list rows.
#pragma once

#include "SystemLayer/highend/zel/window/WindowSystem.h"

// Messages 2 and 7, the background, messages 0 and 6, the cursor bar, the text, the
// rows, the border, the scroll bars, the cursor sprite and message 1, in that order.
void wndDrawWindow(WindowRecord* window, float framesPerSecond);
// List windows: message 3, message 4 for each visible row with an item (or once for
// the empty list, with the window's own entry), message 5.
void wndDrawRows(WindowRecord* window);

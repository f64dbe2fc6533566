// The composition of window text: whenever a window is marked for refresh, one mark-up
// text is composed from its text entries in the work area's compose record (plain
// windows all entries with position and colour prefixes, paged windows the page shown,
// lists one row per visible item, numbered, ruled or written by the owner), the owner
// sees and may extend it (message 9), and the layout engine lays it out.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

// itemCount := count (below 0: 0); re-layout when it changed. The old count minus count.
int32_t wndSetItemCount(WindowRecord* window, int32_t count);
// The per-frame content step: smooth list scrolling, then, with a refresh pending,
// message 24 and the composition that fits the window's style.
void wndContentStep(WindowRecord* window, float ticks);
void wndComposePlain(WindowRecord* window);
void wndComposePage(WindowRecord* window);
void wndComposeList(WindowRecord* window);
// Resets the text state with the pen at (x, y) and lays the composed text out.
void wndComposeFinish(WindowRecord* window, float x, float y);

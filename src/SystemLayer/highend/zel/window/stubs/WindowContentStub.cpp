/*
 * Keeps just enough window state for the step to run: item count and cursor live in the record,
 * and a changed count or a pending refresh requests a re-layout through the state bits.
 */
#include "SystemLayer/highend/zel/window/stubs/WindowContentStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void wndListLayout(WindowRecord*) {}
void wndCountPages(WindowRecord*) {}

// Only the refresh message and the re-layout that a composition brings.
void wndContentStep(WindowRecord* window, float) {
    if (!(window->state & kWndStateRefresh)) return;
    window->proc(window, kWndMsgRefresh, 0, 0);
    // Set after the message, so the request stands whatever the handler did to the state bits.
    window->state |= kWndStateRelayout;
}

int32_t wndSetItemCount(WindowRecord* window, int32_t count) {
    if (window == nullptr) return 0;
    const int32_t old = window->itemCount;
    window->itemCount = count;
    if (old != count) window->state |= kWndStateRelayout;
    // Positive when the list shrank: from 5 items to 3 gives 2, from 3 to 5 gives -2.
    return old - count;
}

int32_t wndGetItemIndex(WindowRecord* window) {
    return window != nullptr ? window->cursor : 0;
}

void wndSetCursorItem(WindowRecord* window, int32_t index) {
    if (window != nullptr) window->cursor = index;
}

void wndScrollItems(WindowRecord* window, int32_t rows) {
    if (window == nullptr) return;
    char line[48];
    std::snprintf(line, sizeof line, "wndScrollItems %d", rows);
    StubCall(line);
}

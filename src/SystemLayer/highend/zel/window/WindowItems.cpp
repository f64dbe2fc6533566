/*
 * Empties, indexes and walks the chain of text entries that starts at the entry embedded in the
 * window record.
 */
#include "SystemLayer/highend/zel/window/WindowItems.h"

void wndRemoveItems(WindowRecord* window) {
    if (window == nullptr) return;
    WindowTextEntry& own = window->textEntry;
    while (WindowTextEntry* item = own.next) {
        own.next = item->next;
        if (item->next != nullptr) item->next->prev = &own;
        // The item is fully detached before the message, and the loop then rereads own.next, so
        // the procedure can relink the item elsewhere.
        item->prev = item->next = nullptr;
        if (window->proc != nullptr)
            window->proc(window, kWndMsgItemRemoved, 0, reinterpret_cast<uintptr_t>(item));
        window->state |= kWndStateRefresh | kWndStateRelayout;
    }
}

WindowTextEntry* wndItemAt(WindowRecord* window, int32_t n) {
    if (window == nullptr || n < 0) return nullptr;
    WindowTextEntry* entry = &window->textEntry;
    for (int32_t i = 0; i < n && entry != nullptr; ++i) entry = entry->next;
    return entry;
}

int32_t wndItemWalk(WindowRecord* window, WindowItemFn function) {
    if (window == nullptr) return 0;
    int32_t index = 0;
    for (WindowTextEntry* item = window->textEntry.next; item != nullptr; item = item->next) {
        ++index;
        // The index is raised before the call: a stop at the first item answers 1, an empty chain
        // 0.
        if (function != nullptr && function(item, index) == 0) return index;
    }
    return index;
}

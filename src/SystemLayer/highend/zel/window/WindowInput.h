// The input step of a window: owners call wndUpdate once a frame for each of their
// windows. It reads a word of window input bits, lets list windows take the pointer,
// moves list cursors (with wrap and paging), reveals and turns the pages of paged text,
// scrolls long text, marks a decide, and hands the bits left to the procedure.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

// Window input bits, as the input hook builds them.
enum WindowInputBit : uint32_t {
    kWndInputReveal = 0x1,
    kWndInputFastForward = 0x2,
    kWndInputDecide = 0x4,
    kWndInputScrollBack = 0x8,
    kWndInputScrollOn = 0x10,
    kWndInputUp = 0x100,
    kWndInputDown = 0x200,
    kWndInputPageUp = 0x1000,
    kWndInputPageDown = 0x2000,
    kWndInputFirstUp = 0x4000,
    kWndInputFirstDown = 0x8000,
    kWndInputDecide2 = 0x10000,
    kWndInputCancel = 0x20000,
    kWndInputRowUp = 0x40000,
    kWndInputRowDown = 0x80000,
};

// The frame's input step; input null uses the input hook, and with neither nothing
// happens. Skipped once the window ran it this frame, while its input is held and
// while it opens or closes.
void wndUpdate(WindowRecord* window, WndInputHook input);
// 0 when the text is all shown, 1 while a refresh is pending, else the reveal ticks
// left.
uint32_t wndTextPending(const WindowRecord* window);
// Paged text: the page count is the number of items; the page stays within 1 ..
// pageCount + 1.
void wndCountPages(WindowRecord* window);
// Paged text without a refresh pending: show every glyph now.
void wndRevealAll(WindowRecord* window);
// Paged text without a refresh pending: the next page, or finished after the last.
void wndNextPage(WindowRecord* window);
// Pointer input of a list window: moves the cursor row onto the row under a moving
// pointer or a press, turns a click on the cursor row into a decide, pages from the
// scroll bar.
bool wndPointerInput(WindowRecord* window, int32_t* cursorRow, uint32_t* bits);
// The visible row under the pointer (-1 none); false when there is nothing to find
// (no list, no rows, a drag, or a pointer that did not move when onlyWhenMoved).
bool wndPointerRow(const WindowRecord* window, bool onlyWhenMoved, int32_t* row);
// The scroll-bar part under the pointer: 0 none, 1 above the knob, 2 below it.
uint32_t wndPointerScrollPart(const WindowRecord* window);

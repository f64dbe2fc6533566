#include <SDL.h>

#include "platform/win32/Win32Input.h"

namespace {
bool gCursorOverridden = false;
POINT gCursorOverride{};
// SDL's desktop-wide position as it stood while the pointer was last over a window of
// ours; unchanged after the pointer left, it is older than the leaving.
bool gWasOver = false;
POINT gDesktopWhileOver{};
// A point off every desktop (X coordinates are 16-bit), over no window.
constexpr LONG kNowhere = -32768;
}  // namespace

// Over a window of ours the cursor is where that window's motion events put it: every
// move sends one, a jump to a far point (a tablet, a remote desktop, a warp) as well as
// a mouse's small steps. SDL's desktop-wide position is refreshed only by the raw
// motion of a relative device, so it would keep a jump's old place; it is asked only
// while the pointer is over none of our windows, and when a jump took the pointer off
// them it still holds a place from before: the answer is then a point off the desktop,
// which lies outside every window, not a stale one over the game.
BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    if (gCursorOverridden) {
        *point = gCursorOverride;
        return TRUE;
    }
    int x = 0;
    int y = 0;
    // Without video there is no pointer to ask.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        *point = {0, 0};
        return TRUE;
    }
    if (SDL_Window* over = SDL_GetMouseFocus()) {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(over, &left, &top);
        SDL_GetMouseState(&x, &y);
        *point = {left + x, top + y};
        int desktopX = 0;
        int desktopY = 0;
        SDL_GetGlobalMouseState(&desktopX, &desktopY);
        gWasOver = true;
        gDesktopWhileOver = {desktopX, desktopY};
        return TRUE;
    }
    SDL_GetGlobalMouseState(&x, &y);
    if (gWasOver && x == gDesktopWhileOver.x && y == gDesktopWhileOver.y) {
        *point = {kNowhere, kNowhere};
        return TRUE;
    }
    gWasOver = false;
    *point = {x, y};
    return TRUE;
}

void Win32SetCursorPosOverride(bool on, LONG x, LONG y) {
    gCursorOverridden = on;
    gCursorOverride = {x, y};
}

UINT GetDoubleClickTime() {
    return 500;
}

#include <SDL.h>

#include "platform/win32/Win32Input.h"

namespace {
bool gCursorOverridden = false;
POINT gCursorOverride{};
}  // namespace

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    if (gCursorOverridden) {
        *point = gCursorOverride;
        return TRUE;
    }
    int x = 0;
    int y = 0;
    // Without video there is no pointer to ask.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(&x, &y);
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

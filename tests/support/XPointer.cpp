#include "support/XPointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velmora::test {

namespace {

// A connection of our own, kept for the process: the requests go to the server beside
// SDL's, and their events reach SDL's connection as any device's would.
Display* Server() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace

bool XPointerMoveTo(SDL_Window* window, int x, int y) {
    Display* display = Server();
    if (display == nullptr || window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWarpPointer(display, None, info.info.x11.window, 0, 0, 0, 0, x, y);
    XSync(display, False);
    return true;
}

bool XPointerLeftButton(bool down) {
    Display* display = Server();
    if (display == nullptr) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

}  // namespace velmora::test

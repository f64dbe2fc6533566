// The X server's own pointer, driven through the server as a device drives it, for
// tests that need the events a desktop really sends rather than pushed SDL events: a
// jump to a pixel of a window (a warp, as a tablet's driver or a remote desktop places
// the pointer: an absolute move without any raw motion) and the left button pressed
// and let go through the XTest extension. Each call waits until the server has done
// it, so the game's next pump reads its events.
#pragma once

struct SDL_Window;

namespace velmora::test {

// The pointer to client pixel (x, y) of the window. False without an X display (or
// without the window's X window).
bool XPointerMoveTo(SDL_Window* window, int x, int y);
// The left button down or up where the pointer is. False without an X display or its
// XTest extension.
bool XPointerLeftButton(bool down);

}  // namespace velmora::test

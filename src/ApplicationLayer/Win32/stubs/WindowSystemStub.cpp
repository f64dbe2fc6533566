/*
 * Keeps a button's position and flag bits in its SysButton record and backs it with one window.
 * Opening copies the stored position into the window's descriptor, so wndButtonSetPos has to come
 * before wndButtonOpen. Moving and closing then act on the window kept in the record.
 */
#include "ApplicationLayer/Win32/stubs/WindowSystemStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

void wndButtonSetPos(SysButton* button, float x, float y) {
    button->x = x;
    button->y = y;
}
void wndButtonOpen(SysButton* button, int32_t id, WindowAnimProc animProc, uint32_t style,
                   const char*) {
    char line[64];
    std::snprintf(line, sizeof line, "wndButtonOpen %d", id);
    // A true answer leaves the button's id and window as they were.
    if (StubCall(line)) return;
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "sys_btn_win";
    descriptor.style = style;
    descriptor.x = button->x;
    descriptor.y = button->y;
    descriptor.animProc = animProc;
    button->id = id;
    button->window = wndCreate(&descriptor);
    wndSetResult(button->window, id);
}
void wndButtonMoveAfter(SysButton* button, WindowRecord* window) {
    wndMoveAfter(button->window, window);
}
void wndButtonSetMark(SysButton* button, bool on) {
    // Flags 1 become 33 with the mark on and 1 again with it off.
    button->flags = on ? button->flags | kSysButtonMark : button->flags & ~kSysButtonMark;
}
void wndButtonSetSelect(SysButton* button, bool on) {
    button->flags = on ? button->flags | kSysButtonSelected : button->flags & ~kSysButtonSelected;
}
void wndButtonClose(SysButton* button) {
    button->window = wndClose(button->window);
}

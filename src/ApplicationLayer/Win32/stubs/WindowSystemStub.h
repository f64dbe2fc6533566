// Stand-in for the part of the window system that has not landed: the image buttons.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowSystem.h"

// The image-button record of the system message box.
struct SysButton {
    uint32_t flags;  // 1 selected, 2, 4 and 8 dimmed, 16 hidden, 32 mark, 64 alternate image
    WindowRecord* window;
    float x;
    float y;
    float w;
    float h;
    int32_t id;
    int16_t imageRect[2][4];
    int16_t fontSlot;
    int16_t fontSize;
    float labelX;
    float labelY;
    void (*draw)(SysButton* button, uintptr_t user);
};
inline constexpr uint32_t kSysButtonSelected = 1;
inline constexpr uint32_t kSysButtonMark = 32;

void wndButtonSetPos(SysButton* button, float x, float y);
// Opens the button's "sys_btn_win" window, whose result value is the id.
void wndButtonOpen(SysButton* button, int32_t id, WindowAnimProc animProc, uint32_t style,
                   const char* label);
void wndButtonMoveAfter(SysButton* button, WindowRecord* window);
void wndButtonSetMark(SysButton* button, bool on);
void wndButtonSetSelect(SysButton* button, bool on);
void wndButtonClose(SysButton* button);


// Image buttons: a caller-owned record describes a button's rectangle, its image (and
// an alternate image for the dimmed look) cut from a texture, an optional label and an
// optional draw callback; the button shows as a window of its own ("sys_btn_win")
// whose procedure draws the image.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

struct GptTexture;
struct SysButton;

// SysButton::flags. Selected and marked are kept for the owner; drawing reads the rest.
enum SysButtonFlags : uint32_t {
    kSysButtonSelected = 0x1,
    kSysButtonDimPartA = 0x2,  // dimmed together with 0x4
    kSysButtonDimPartB = 0x4,
    kSysButtonDimmed = 0x8,
    kSysButtonHidden = 0x10,  // not drawn, nor its callback
    kSysButtonMark = 0x20,
    kSysButtonAltImage = 0x40,  // dimmed: the alternate image at full brightness
};

// Called after the image: (x, y, z, width, height, brightness, argument, texture).
using SysButtonDrawFn = void (*)(float x, float y, float z, float width, float height,
                                 float brightness, uintptr_t argument, GptTexture* texture);

struct SysButton {
    uint32_t flags;
    WindowRecord* window;         // the button's window, or null
    int32_t x, y, width, height;  // the rectangle, and the size of the image
    SysButtonDrawFn drawCallback;
    uintptr_t callbackArg;
    int32_t id;  // the window's result while it is open
    GptTexture* texture;
    int32_t imageX, imageY;  // texels of the normal image
    int32_t altImageX, altImageY;
    int32_t activeIndex;  // -2 after opening; 0 or more draws the button dimmed
    uint32_t fontSlot, fontHeight;
    float labelX, labelY;  // the label's place in the client area
};

// Opens the button's window (closing an open one first) with the style, the animation
// (null: none) and the label (null: none).
void wndButtonOpen(SysButton* button, int32_t id, WindowAnimProc animProc, uint32_t style,
                   const char* label);
// Closes the window; the record keeps no window.
void wndButtonClose(SysButton* button);
// The procedure of button windows: message 0 draws the image of a button not hidden.
uint32_t wndButtonDraw(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);
// The button's image in the rectangle: nothing at all while its texture is loading.
void wndButtonDrawImage(float x, float y, float z, float width, float height, float alpha,
                        const SysButton* button, bool dim);
void wndButtonSetSelect(SysButton* button, bool on);
void wndButtonSetMark(SysButton* button, bool on);
// The button is drawn just above that window.
void wndButtonMoveAfter(SysButton* button, WindowRecord* after);
// The record's position only; an open window stays where it is.
void wndButtonSetPos(SysButton* button, int32_t x, int32_t y);

// The drawing side of the window walk: one window's draw sequence and its list rows,
// the backgrounds and borders of the built-in types and of the skins, the list cursor
// and the list scroll bars. Everything is drawn as untextured or textured quads in the
// virtual screen the walk has set for the window.
#pragma once

#include "SystemLayer/highend/zel/window/WindowSystem.h"

// Messages 2 and 7, the background, messages 0 and 6, the cursor bar, the text, the
// rows, the border, the scroll bars, the cursor sprite and message 1, in that order.
void wndDrawWindow(WindowRecord* window, float framesPerSecond);
// List windows: message 3, message 4 for each visible row with an item (or once for
// the empty list, with the window's own entry), message 5.
void wndDrawRows(WindowRecord* window);

// Backgrounds and borders of the built-in types, from the frame (the window's own, or
// the moved and faded copy of the open and close animation): type 1 and 2 fill the
// client area, type 3 fills it with a gradient of the frame colour's shades, type 2
// fades a halo out over its margins and type 3 shades its top and bottom margins.
void wndDrawFill(WindowRecord* window, const WindowFrame* frame);
void wndDrawFillGradient(WindowRecord* window, const WindowFrame* frame);
void wndDrawHalo(WindowRecord* window, const WindowFrame* frame);
void wndDrawBevel(WindowRecord* window, const WindowFrame* frame);
// The skin's centre piece (over its background pattern when that is on) and its
// nine-slice border of four corners and four edges. Only windows of the 960x540 space
// whose skin has a usable frame texture show them.
void wndDrawSkinBack(WindowRecord* window, const WindowFrame* frame, const WindowSkin* skin);
void wndDrawSkinBorder(WindowRecord* window, const WindowFrame* frame, const WindowSkin* skin);

// The list cursor over the cursor row: the skin's (or the built-in) cursor drawer, or
// the plain blinking bar when there is none or it declines. The bar's offset eases to
// the cursor row with smooth scrolling.
void wndDrawCursorBar(WindowRecord* window, float framesPerSecond);
void wndDrawCursorSprite(WindowRecord* window, float framesPerSecond);
// The cursor drawer of the system skins: a nine-slice of the cursor-bar texture; 0
// (declined) while that texture is missing or loading.
uint8_t wndDrawSystemCursor(WindowRecord* window, float x, float y, float z, float width,
                            float height, float alpha);

// The scroll bar of lists with style 8 whose rows do not all show: the skin's when it
// has a scroll texture, else the plain one.
void wndDrawListScrollBar(WindowRecord* window);
void wndDrawScrollBar(WindowRecord* window);
void wndDrawSkinScrollBar(WindowRecord* window, const WindowSkin* skin);

// The scroll bar of scrolled paged text (styles 1 and 8) taller than its page: the
// skin's when it has a scroll texture, else the plain one. Position runs from 0 at the
// start of the text; range is what the page shows of the total height.
void wndDrawTextScrollBar(WindowRecord* window);
void wndDrawTextScrollBarPlain(WindowRecord* window, float position, float range, float total);
void wndDrawTextScrollBarSkin(WindowRecord* window, const WindowSkin* skin, float position,
                              float range, float total);

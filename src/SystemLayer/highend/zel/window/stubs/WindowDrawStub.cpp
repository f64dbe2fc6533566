/*
 * Lets the draw pass run its whole sequence of background, border, cursor and scroll bar calls.
 * Each body is empty, so neither the window record nor the frame or skin is read.
 */
#include "SystemLayer/highend/zel/window/stubs/WindowDrawStub.h"

void wndDrawFill(WindowRecord*, const WindowFrame*) {}
void wndDrawFillGradient(WindowRecord*, const WindowFrame*) {}
void wndDrawHalo(WindowRecord*, const WindowFrame*) {}
void wndDrawBevel(WindowRecord*, const WindowFrame*) {}
void wndDrawSkinBack(WindowRecord*, const WindowFrame*, const WindowSkin*) {}
void wndDrawSkinBorder(WindowRecord*, const WindowFrame*, const WindowSkin*) {}
void wndDrawCursorBar(WindowRecord*, float) {}
void wndDrawCursorSprite(WindowRecord*, float) {}
void wndDrawListScrollBar(WindowRecord*) {}
void wndDrawTextScrollBar(WindowRecord*) {}

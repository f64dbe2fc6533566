// Stand-in for the window drawers that have not landed: the backgrounds and borders of
// the built-in types and the skins, the cursor bar and sprite and the scroll bars. The
// draw pass calls them in their final order; they draw nothing yet.
#pragma once

#include "SystemLayer/highend/zel/window/WindowSystem.h"

void wndDrawFill(WindowRecord* window, const WindowFrame* frame);
void wndDrawFillGradient(WindowRecord* window, const WindowFrame* frame);
void wndDrawHalo(WindowRecord* window, const WindowFrame* frame);
void wndDrawBevel(WindowRecord* window, const WindowFrame* frame);
void wndDrawSkinBack(WindowRecord* window, const WindowFrame* frame, const WindowSkin* skin);
void wndDrawSkinBorder(WindowRecord* window, const WindowFrame* frame, const WindowSkin* skin);
void wndDrawCursorBar(WindowRecord* window, float framesPerSecond);
void wndDrawCursorSprite(WindowRecord* window, float framesPerSecond);
void wndDrawListScrollBar(WindowRecord* window);
void wndDrawTextScrollBar(WindowRecord* window);

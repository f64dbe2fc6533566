// The drawing of a window's laid-out text, called by every window's draw sequence
// between the list cursor bar and the list rows.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

// Draws the window's revealed elements in list order, and the caret (50 ticks shown,
// 50 hidden). Nothing while the state holds 0x400 or 0x2000.
void wndTextDraw(WindowRecord* window, float framesPerSecond);
// The draw of glyph and blank elements.
void wndTextDrawGlyph(WindowRecord* window, GlyphElement* element);
// The draw of custom elements: their customDraw at the element's place.
void wndTextDrawCustom(WindowRecord* window, GlyphElement* element);
// A glyph's quad with its shadow, edging and reflection, centred in or squeezed to its
// advance, clipped to the client area with text flag 64.
void wndTextDrawQuad(WindowRecord* window, GlyphElement* element, float x, float y, float alpha);
// A rule across the client area that grows with the element's alpha.
void wndTextDrawRule(WindowRecord* window, GlyphElement* element, float x, float y, float alpha,
                     uint32_t argument);
// An inline icon centred on its element.
void wndTextDrawIcon(WindowRecord* window, GlyphElement* element, float x, float y, float alpha,
                     uint32_t id);

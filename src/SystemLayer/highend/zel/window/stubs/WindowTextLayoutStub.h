// Stand-in for the window-text layout until it lands: the steps that the layout-bound
// tags call. Each does nothing.
#pragma once

#include <cstdint>

struct WindowRecord;
struct WindowTextState;

void wndTextNewLine(WindowTextState* state);
void wndTextAddRule(WindowRecord* window, WindowTextState* state);
// Lays out the character's bytes (one to four) as a glyph at the pen.
void wndTextPlaceGlyph(WindowRecord* window, WindowTextState* state, const uint8_t* bytes);
// An inline icon element for icon id (1..511, with a texture).
void wndTextAddIcon(WindowRecord* window, WindowTextState* state, uint32_t id);
// The digits of n ending at the pen; the pen stays.
void wndTextPlaceNumber(WindowRecord* window, WindowTextState* state, int64_t n);

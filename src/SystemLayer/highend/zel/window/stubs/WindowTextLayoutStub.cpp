/*
 * Empty layout steps: the text state, pen included, is the same after each call as before it.
 */
#include "SystemLayer/highend/zel/window/stubs/WindowTextLayoutStub.h"

void wndTextNewLine(WindowTextState*) {}
void wndTextAddRule(WindowRecord*, WindowTextState*) {}
void wndTextPlaceGlyph(WindowRecord*, WindowTextState*, const uint8_t*) {}
void wndTextAddIcon(WindowRecord*, WindowTextState*, uint32_t) {}
void wndTextPlaceNumber(WindowRecord*, WindowTextState*, int64_t) {}

// Stand-in for the scroll bar of scrolled text until it lands: the draw pass calls it
// in its final place; it draws nothing yet.
#pragma once

#include "SystemLayer/highend/zel/window/WindowRecord.h"

void wndDrawTextScrollBar(WindowRecord* window);

/*
 * Gives the draw pass's scroll bar call an empty body.
 */
#include "SystemLayer/highend/zel/window/stubs/TextScrollBarStub.h"

void wndDrawTextScrollBar(WindowRecord*) {}

// The save layer as the start-up tests see it: it fills no service, so the game's
// save calls do nothing. Linked into the start-up suite in place of the real layer,
// whose object file (and the dialog and utility it calls) the linker then never takes.
#include "ApplicationLayer/Win32/SaveLayer.h"

void SlFillServices(AppServices*) {}

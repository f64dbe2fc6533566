/*
 * Passes the centred form's arguments unchanged to confOpenWindowAltOnce, which handles the slot.
 */
#include "Game/screens/ui/stubs/UiConfStub.h"

void confOpenWindowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    confOpenWindowAltOnce(slot, message, param);
}

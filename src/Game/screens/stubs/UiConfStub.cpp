/*
 * Sends both opening calls to confOpenWindowAltOnce, so they share its handling of the slot, and
 * the button labels are dropped.
 */
#include "Game/screens/stubs/UiConfStub.h"

void confOpenWindowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    confOpenWindowAltOnce(slot, message, param);
}

void confOpenWindowLabelsOnce(WindowRecord** slot, const char* message, const ConfParam* param,
                              const char*, const char*) {
    confOpenWindowAltOnce(slot, message, param);
}

/*
 * Writes no settings; the save only reaches StubCall by name.
 */
#include "ApplicationLayer/Win32/stubs/KeyConfigStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void KeyConfigSave() {
    StubCall("KeyConfigSave");
}

// Stand-in for the centred yes/no window until it lands; it is the stand-in window of
// the other yes/no forms (its answer is StubConfSetAnswer's).
#pragma once

#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

// Opens the centred yes/no window into the slot unless it holds one.
void confOpenWindowOnce(WindowRecord** slot, const char* message, const ConfParam* param);

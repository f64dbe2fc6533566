// Stand-in for the opening calls of the yes/no dialog until the dialog lands: the
// window comes from the stand-in's fake windows (answered by confGetResult with the
// answer a test sets), recorded as the last block and message opened.
#pragma once

#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

// Opens the centred yes/no window into the slot unless it holds one.
void confOpenWindowOnce(WindowRecord** slot, const char* message, const ConfParam* param);
// The same with the two button labels.
void confOpenWindowLabelsOnce(WindowRecord** slot, const char* message, const ConfParam* param,
                              const char* first, const char* second);

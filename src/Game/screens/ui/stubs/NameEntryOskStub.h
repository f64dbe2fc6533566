// Stand-in for the on-screen-keyboard name entry until it lands: a plain window whose
// result a test sets; it confirms the name (2) unless told otherwise.
#pragma once

#include <cstdint>

struct WindowRecord;

// The window "UiNameEntryOsk" with the argument; null when it cannot be made.
WindowRecord* nameEntryOskOpenWindow(int32_t argument);
// 0 while open, 1 back, 2 confirmed; 1 without a window.
int32_t nameEntryOskResult(WindowRecord* window);

// Test hook: the result every open window gives from now on.
void StubNameEntrySetResult(int32_t result);

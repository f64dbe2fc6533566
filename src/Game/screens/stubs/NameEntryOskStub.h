// Stand-in for the name-entry screen until it lands: the calls its owners make, with
// their final signatures. No window is opened, so an owner reads "back" (1) at once;
// the task form lives until a decide or cancel press, as if the player had left.
#pragma once

#include <cstdint>

struct Task;
struct WindowRecord;

// The window "UiNameEntryOsk", or null (always null here).
WindowRecord* nameEntryOskOpenWindow(int32_t argument);
// 0 while running, 1 back, 2 confirmed; 1 without a window.
int32_t nameEntryOskResult(WindowRecord* window);
// The task "UiNameEntryOsk" of the kind under the parent, or null.
Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t argument);

// Test hook: from now on the window opens (a plain window) and answers `result`; a
// negative result goes back to opening none.
void StubNameEntrySetResult(int32_t result);

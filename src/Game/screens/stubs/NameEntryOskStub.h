// Stand-in for the name-entry screen until it lands: the calls its owners make, with
// their final signatures. The window form opens a plain window that confirms the stored
// name (2) at once; the task form lives until a decide or cancel press, as if the
// player had left.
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

// Test hook: from now on the window answers `result` (2 at start-up); a negative
// result opens none (the owner reads "back", 1).
void StubNameEntrySetResult(int32_t result);

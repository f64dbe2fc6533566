// Per-frame callbacks of the platform services that are not tasks (the
// save-data utility, the achievements): the frame loop polls them once per
// frame after the task walk, on the main thread, until each reports it is done.
#pragma once

#include <cstddef>
#include <cstdint>

// A result that asks for the callback's removal.
constexpr int32_t kSystemCallbackDone = -1;
// Longer names are cut.
constexpr size_t kSystemCallbackNameSize = 256;

using SystemCallbackFunc = int32_t (*)(uintptr_t argument);

// Appends a callback at the end of the list; false when no node can be allocated.
bool AddSystemCallback(const char* name, SystemCallbackFunc callback, uintptr_t argument);
// Calls every callback in the order they were added; one that returns
// kSystemCallbackDone is removed and freed at once.
void PollSystemCallbacks();

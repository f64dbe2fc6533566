// Stand-in for the name entry with the on-screen keyboard until it lands: a task
// "UiNameEntryOsk" with the caller's kind that ends at its first step.
#pragma once

#include <cstdint>

struct Task;

Task* nameEntryOskTaskCreate(Task* parent, uint32_t kind, int32_t argument);

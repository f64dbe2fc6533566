// Stand-in for the dictionary screen until it lands: the task "AdvUiDictionary" with
// its final signature, which closes at its first update as if the player had left.
#pragma once

#include <cstdint>

struct Task;

// Creates "AdvUiDictionary" under the parent (the work root when null); null on failure.
Task* AdvUiDictionary(Task* parent, uint32_t kind, int32_t drawPriority);

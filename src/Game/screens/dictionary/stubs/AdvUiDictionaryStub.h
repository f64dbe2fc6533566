// Stand-in for the glossary screen until it lands: a task of the glossary's kind that
// ends at once, so the menu that opened it comes back.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// The root "AdvUiDictionary" under the parent (the work root when null) with the kind;
// the draw priority is the screen's.
void AdvUiDictionary(Task* parent, uint32_t kind, int32_t drawPriority);

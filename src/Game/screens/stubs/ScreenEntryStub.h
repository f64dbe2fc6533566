// Stand-ins for the entry points of screens still to come, one section a screen, each
// with its final signature; a section goes when its screen lands.
#pragma once

#include <cstdint>

struct Task;

// ---- Options (the options controller) ----
// Creates "UiOption" under the parent (the root group for null) with the kind word;
// the stand-in has nothing to show and ends at its first update, so the caller sees
// the options closed. Null when the task cannot be made.
Task* UiOptionCreate(Task* parent, uint32_t kind);

// ---- Downloadable scenarios (their part) ----
// Creates "PartDlcScript" under the work root; the stand-in goes back to the title
// (argument 1) at its first update. True when the task was created.
bool partDlcScriptStart();

// Scene suites press the novel's actions through the pad state of port 0, as the
// player does: Press sets the button of the action's binding as newly pressed, and it
// stays pressed until Release (a suite releases after the frame that should see it).
#pragma once

#include <cstring>

#include "DeviceLayer/MkPad.h"
#include "Game/scene/AdvInput.h"

namespace advinput {

// The binding entry of an action named as its query ("advInputAdvance"), or -1.
inline int32_t EntryOf(const char* action) {
    static const char* const kNames[kAdvKeyBindingCount] = {
        "advInputAdvance",        "advInputCancel",   "advInputToggleAuto",
        "advInputToggleSkip",     "advInputToggleSkipMode", "advInputOpenMenu",
        "advInputOpenBacklog",    "advInputQuickLoad", "advInputQuickSave"};
    for (uint32_t i = 0; i < kAdvKeyBindingCount; ++i)
        if (std::strcmp(kNames[i], action) == 0) return static_cast<int32_t>(i);
    return -1;
}

inline MkPadState* Pad() {
    if (MkPadGetState(0) == nullptr) MkPadInitialize();
    return MkPadGetState(0);
}

// Presses the action's button (the table's start values fill a table made before the
// pad had its masks).
inline void Press(const char* action) {
    MkPadState* pad = Pad();
    AdvKeyBinding* table = advKeyBindGetTable();
    if (table[kAdvBindAdvance].value == 0) advKeyBindInit();
    const int32_t entry = EntryOf(action);
    if (entry < 0 || pad == nullptr) return;
    const AdvKeyBinding& binding = table[entry];
    if (binding.mode == kAdvBindButton) {
        pad->pressed |= binding.value;
        pad->held |= binding.value;
    }
}

// Presses pad buttons directly, as a fresh press that also counts as a repeat.
inline void PressButton(uint32_t mask) {
    if (MkPadState* pad = Pad()) {
        pad->pressed |= mask;
        pad->held |= mask;
        pad->repeat |= mask;
    }
}

inline void Release() {
    if (MkPadState* pad = MkPadGetState(0)) {
        pad->pressed = 0;
        pad->held = 0;
        pad->repeat = 0;
    }
}

}  // namespace advinput

// Stand-in for the novel's input bindings until they land: the nine actions a page
// reacts to (none is pressed unless a test says so, but a new press of the pad's decide
// button advances) and the key-binding table that the configuration fills.
#pragma once

#include <cstddef>
#include <cstdint>

// One entry of the key-binding table.
struct AdvKeyBinding {
    uint32_t mode;   // 0 a button, 1 an analog direction
    uint32_t value;  // the button mask or the direction
    float factor;    // the analog threshold
};

constexpr uint32_t kAdvKeyBindingCount = 9;

// Entries of the table.
enum : uint32_t {
    kAdvBindAdvance = 0,
    kAdvBindCancel = 1,
    kAdvBindAuto = 2,
    kAdvBindSkip = 3,
    kAdvBindSkipMode = 4,
    kAdvBindMenu = 5,
    kAdvBindBacklog = 6,
    kAdvBindQuickLoad = 7,
    kAdvBindQuickSave = 8,
};

bool advInputAdvance();
bool advInputCancel();
bool advInputOpenBacklog();
bool advInputOpenMenu();
bool advInputQuickLoad();
bool advInputQuickSave();
bool advInputToggleAuto();
bool advInputToggleSkip();
bool advInputToggleSkipMode();
// The 9-entry table, or null.
AdvKeyBinding* advKeyBindGetTable();
// Clears the table and fills its defaults.
void advKeyBindInit();

// Stand-in for the key configuration until the input bindings land: the save
// layer's first-run question writes the active set's bindings.
#pragma once

// Writes the active binding set to the settings file (recorded).
void KeyConfigSave();

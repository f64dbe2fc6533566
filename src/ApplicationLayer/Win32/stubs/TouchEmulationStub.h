// Stand-in for the mouse pointer's per-frame update until that module lands; the
// pad read calls it right after the pad sample is built.
#pragma once

void TouchEmulationUpdate();

// Stand-in for the novel engine's start-up on the game side until it lands: what
// the rest of the game already needs of it, the two save images of this game's
// sizes, handed to the save layer, and the load of the start-up container.
#pragma once

#include <cstdint>

struct SclScript;

constexpr int32_t kNovelStoryVolume = 5;
constexpr char kNovelStartUpContainer[] = "/system/startup.cl3";

// Records the call, creates the save images with this game's counts, installs
// them in the save layer and queues the load of the start-up container (the
// "ScriptLoader" task makes it ready), the way the novel engine loads its scripts.
void AdvGameInit();
// The start-up container's script entry, or null when it could not be queued.
SclScript* AdvStartUpContainer();
// True while the start-up scripts still load or run; neutral answer false (a test sets
// another through AdvStubSetAnswer).
bool advEngineIsStartupRunning();

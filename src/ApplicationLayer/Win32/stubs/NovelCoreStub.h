// Stand-in for the novel engine's core until it lands.
#pragma once

#include <cstdint>

struct SclScript;

constexpr int32_t kNovelStoryVolume = 5;
constexpr char kNovelStartUpContainer[] = "/system/startup.cl3";

// Starts the novel engine's runtime on the game side; the stand-in queues the load
// of the start-up container.
void AdvGameInit();
// The start-up container's script entry, or null when it could not be queued.
SclScript* AdvStartUpContainer();

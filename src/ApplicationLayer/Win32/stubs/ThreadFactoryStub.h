// Stand-in for the thread factory until the threads module lands.
#pragma once

#include <cstdint>

bool InitThreadFactory();
// Sleeps microseconds / 1000 milliseconds, at least 1.
void stmKernelDelayThread(uint32_t microseconds);

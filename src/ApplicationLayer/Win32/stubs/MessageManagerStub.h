// Stand-in for the per-frame callbacks and the message queue until they land.
#pragma once

#include <cstdint>

bool CreateMessageManager(uint32_t capacity);
void PollSystemCallbacks();
void DispatchMessageManager();

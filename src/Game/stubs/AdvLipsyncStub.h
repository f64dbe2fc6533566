// Stand-in for lip-sync until it lands: the manager and one task per voiced line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// An AdvLipsync task for the voice and the character, reading its lip file.
Task* advLipsyncCreate(int32_t voiceId, const char* chara);
Task* advLipsyncManageCreate(Task* parent, uint32_t id);
// Kills every AdvLipsync task.
void advLipsyncKillAll();
// The manager's work, or null.
void* advLipsyncManageGetWork();

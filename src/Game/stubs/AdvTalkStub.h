// Stand-in for the game's talk windows and the message-window shake until they land:
// the installation of the game's framed windows over the talk manager's defaults, and
// the shake that the talk-shake executor and the flush drive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

Task* advTalkShakeManageCreate(Task* parent, uint32_t id);
// Both axes' decay time (value x 0.01 s).
void advTalkShakeSetTime(int32_t windowId, int32_t time);
void advTalkShakeSetX(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude);
void advTalkShakeSetY(int32_t windowId, int32_t wave, int32_t mode, int32_t period,
                      int32_t amplitude);
void advTalkShakeStartAll();

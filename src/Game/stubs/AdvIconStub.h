// Stand-in for the novel's mode icon (auto and skip) until it lands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// Event 2 to the current process's icon task.
void advIconHide();
Task* advIconManageCreate(Task* parent, uint32_t id);
void advIconShowAuto();
void advIconShowSkip();
void advIconShowSkipAtOnce();
// Registers the icon's draw hook and creates the AdvIcon task.
bool advIconTaskCreate();

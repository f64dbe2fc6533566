// Stand-in for the novel's touch tasks until they land.
#pragma once

#include <cstddef>
#include <cstdint>

// The AdvTouch-Start (priority 100) and AdvTouch-End (priority -1) root tasks.
void advTouchCreateTasks();

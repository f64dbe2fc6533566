// Stand-in for the novel's touch tasks until they land: the two root tasks exist with
// their names and priorities and do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// The AdvTouch-Start (priority 100) and AdvTouch-End (priority -1) root tasks, once.
void advTouchCreateTasks();

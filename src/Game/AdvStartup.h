// The start-up scripts: scripts that run once, before any scene, to fill the novel
// database. Each is one "AdvStartup" loader task under the manager "AdvStartupManage"
// (a child of the engine task); the manager steps only its first loader each frame, so
// the scripts load and run strictly one after another in the order they were asked
// for, and once the last has ended it tells the game (host event 0: the system
// variables take their defaults) and goes. A novel process waits in its first phase
// while the manager exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct SclScript;

constexpr size_t kAdvStartupPathSize = 256;   // 255 characters and a terminator
constexpr size_t kAdvStartupLabelSize = 128;  // 127 characters and a terminator

// Steps of a loader.
enum : uint32_t {
    kAdvStartupLoad = 0,  // 0 and 1: ask for the script
    kAdvStartupPlay = 2,  // wait for the load, then start the thread at the label
    kAdvStartupWait = 3,  // wait for the thread's end
    kAdvStartupDone = 4,
};

// The work record of one "AdvStartup" loader.
struct AdvStartupWork {
    SclScript* script;  // null when none was loaded
    uint32_t archive;
    char path[kAdvStartupPathSize];
    char label[kAdvStartupLabelSize];
    uint32_t step;   // kAdvStartup*
    uint32_t order;  // 0 for the manager's first loader, 1 for the next...
};

// One loader for the script at the path in the archive, played at the label once it
// has loaded; the manager is made first when absent (under the engine task, at the work
// root without one). The loader task, or null when it cannot be made.
Task* advStartupCreate(uint32_t archive, const char* path, const char* label);
// The manager task while it exists, or null.
Task* advStartupGetManager();
// The loaders of the manager's latest run whose script did not run (its file absent, the
// file or container refused, or no thread at its label), one bit each in the order they
// were asked for (bit 0 the first; loaders past the 32nd are not told apart). Each such
// loader says on standard error, once, which file it could not run.
uint32_t advStartupFailedLoaders();

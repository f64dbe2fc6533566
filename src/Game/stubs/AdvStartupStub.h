// Stand-in for the novel engine's start-up script loaders until the engine's start-up
// lands: `advStartupCreate` with its final signature. It records the call and keeps
// what the last call asked for, so the commands that start a start-up script can be
// checked before the loaders run.
#pragma once

#include <cstdint>
#include <string>

// One start-up script loader for the script at the path in the archive, started at
// the label once it has loaded.
void advStartupCreate(uint32_t archive, const char* path, const char* label);

// Tests: the last request (path cut to 255 characters, label to 127).
struct AdvStartupRequest {
    uint32_t archive = 0;
    std::string path;
    std::string label;
};
const AdvStartupRequest& AdvStartupStubLast();

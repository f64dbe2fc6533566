// Stand-in for the script loader's load and play calls until the loader lands, with
// its final signatures. Each call is recorded; the answers are the test's to set.
#pragma once

#include <cstdint>
#include <string>

struct SclScript;

// Queues the load of a script or container: the entry, or null when the file is
// absent or empty, no entry is free, or the load cannot be queued.
SclScript* sclLoadScript(int32_t volumeId, const char* path, int32_t priority, uint32_t loadFlags);
// True when the entry is null, failed, or ready.
bool sclCheckLoad(const SclScript* entry);
// Starts a VM thread of the entry's image at the export label: the thread's index,
// -1 when the entry failed, has no script or the thread cannot start; 0 for null.
int32_t sclPlayScript(SclScript* entry, const char* label, int32_t priority);
// True when the entry is null, not ready, failed, or its play has ended or failed
// to start.
bool sclCheckPlayEnd(SclScript* entry);
// Stops a pending load, takes the entry off its list and queues it for release;
// false for null or a free entry.
bool sclUnloadScript(SclScript* entry, uint32_t ignored);

// Tests: what the last sclLoadScript and sclPlayScript were given, and the answers of
// the stand-in (sclLoadScript answers null while StubFailCall("sclLoadScript") holds).
struct SclStubState {
    int32_t volumeId = -1;
    std::string path;
    int32_t priority = -1;
    uint32_t loadFlags = 0;
    std::string label;
    bool loaded = true;       // sclCheckLoad
    int32_t thread = 1;       // sclPlayScript
    bool playEnded = false;   // sclCheckPlayEnd
};
SclStubState& SclStub();

/*
 * Answers the loader calls from one shared state: a load stores its arguments there, and the later
 * polls return the fields a test has set, so a load or play finishes only when the test says so.
 */
#include "SystemLayer/highend/loader/stubs/ScriptLoaderCallsStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {

// What the stand-in hands out as the loaded entry.
unsigned char gEntry;

// The address serves only as a non-null token: one byte lies behind it, so no SclScript field may
// be read.
SclScript* Entry() {
    return reinterpret_cast<SclScript*>(&gEntry);
}

}  // namespace

SclStubState& SclStub() {
    static SclStubState state;
    return state;
}

SclScript* sclLoadScript(int32_t volumeId, const char* path, int32_t priority, uint32_t loadFlags) {
    SclStubState& state = SclStub();
    state.volumeId = volumeId;
    state.path = path ? path : "";
    state.priority = priority;
    state.loadFlags = loadFlags;
    // The arguments are already stored here, even when the load answers null.
    return StubCall("sclLoadScript") ? nullptr : Entry();
}

bool sclCheckLoad(const SclScript* entry) {
    StubCall("sclCheckLoad");
    return !entry || SclStub().loaded;
}

int32_t sclPlayScript(SclScript* entry, const char* label, int32_t) {
    StubCall("sclPlayScript");
    if (!entry) return 0;
    SclStub().label = label ? label : "";
    return SclStub().thread;
}

bool sclCheckPlayEnd(SclScript* entry) {
    StubCall("sclCheckPlayEnd");
    return !entry || SclStub().playEnded;
}

bool sclUnloadScript(SclScript* entry, uint32_t) {
    StubCall("sclUnloadScript");
    return entry != nullptr;
}

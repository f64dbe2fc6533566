#include "support/StubLog.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex gLock;
std::vector<std::string> gCalls;
std::vector<std::string> gFailing;
StubCallHook gHook = nullptr;
bool gRecording = false;

}  // namespace

bool StubCall(const char* name) {
    bool fail;
    StubCallHook hook;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (gRecording) gCalls.emplace_back(name);
        fail = std::find(gFailing.begin(), gFailing.end(), name) != gFailing.end();
        hook = gHook;
    }
    // The hook runs after the lock is released, because it may call back into these functions and
    // std::mutex is not recursive.
    if (hook) hook(name);
    return fail;
}

void StubRecordCalls(bool on) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecording = on;
}

const std::vector<std::string>& StubCalls() {
    // This is the live log, not a copy: later recording or clearing changes what the caller sees.
    return gCalls;
}

void StubClearCalls() {
    std::lock_guard<std::mutex> guard(gLock);
    gCalls.clear();
}

void StubFailCall(const char* name) {
    std::lock_guard<std::mutex> guard(gLock);
    gFailing.emplace_back(name);
}

void StubClearFailures() {
    std::lock_guard<std::mutex> guard(gLock);
    gFailing.clear();
}

void StubSetCallHook(StubCallHook hook) {
    std::lock_guard<std::mutex> guard(gLock);
    gHook = hook;
}

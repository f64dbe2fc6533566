/*
 * Keeps the quit request, the pause and a resume countdown in file-level variables, with no window
 * behind them. Leaving a pause arms the countdown, each libWinResumeWaitTick takes one off, and
 * libWinSetAppParams resets all three.
 */
#include "ApplicationLayer/Win32/stubs/LibWinStub.h"

#include <atomic>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "platform/win32/Win32Thread.h"

namespace {

std::atomic<bool> gQuit{false};
// Stops the build where the store would need a lock, which a signal handler could deadlock on.
static_assert(std::atomic<bool>::is_always_lock_free);
bool gPaused = false;
uint32_t gResumeWait = 0;

}  // namespace

bool libWinSetAppParams(HINSTANCE, LPSTR, int, int, const char16_t*) {
    gQuit.store(false);
    gPaused = false;
    gResumeWait = 0;
    return !StubCall("libWinSetAppParams");
}

bool libWinInitialize(float, float, float, float) {
    return !StubCall("libWinInitialize");
}
void libWinPumpMessages() {
    StubCall("libWinPumpMessages");
}
bool libWinIsQuitRequested() {
    return gQuit.load();
}
void libWinRequestQuit() {
    gQuit.store(true);
}
bool libWinIsPaused() {
    return gPaused;
}
uint32_t libWinGetResumeWait() {
    return gResumeWait;
}

void libWinResumeWaitTick() {
    StubCall("libWinResumeWaitTick");
    if (gResumeWait > 0) --gResumeWait;
    Sleep(1);
}

void libWinIdleSleep() {
    StubCall("libWinIdleSleep");
    Sleep(1);
}

void libWinSetPause(bool pause) {
    if (pause) {
        gPaused = true;
        return;
    }
    // Only leaving a real pause arms the wait of 10 ticks; a repeated false doesn't restart it.
    if (gPaused) gResumeWait = 10;
    gPaused = false;
}

float libWinGetDisplayScale() {
    return 1.0f;
}
void libWinPresent() {
    StubCall("libWinPresent");
}
void libWinMemoryReport() {
    StubCall("libWinMemoryReport");
}

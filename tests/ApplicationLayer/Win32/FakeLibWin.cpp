// The window layer as the start-up tests see it: no window; the quit request, the
// pause and the resume wait behave as the real layer's, and the calls are logged.
// It is linked into the start-up suite in place of the real window layer, whose
// object file the linker then never takes from the library.
#include "DeviceLayer/LibWin.h"

#include <atomic>

#include "platform/win32/Win32Thread.h"
#include "support/StubLog.h"

namespace {

std::atomic<bool> gQuit{false};
static_assert(std::atomic<bool>::is_always_lock_free);
bool gPaused = false;
int32_t gResumeWait = 0;

}  // namespace

bool libWinSetAppParams(HINSTANCE, const char*, int, uint32_t, const char16_t*) {
    gQuit.store(false);
    gPaused = false;
    gResumeWait = 0;
    return !StubCall("libWinSetAppParams");
}

bool libWinInitialize(float, float, float, float) {
    return !StubCall("libWinInitialize");
}
const char* libWinGetGlRenderer() {
    return "fake renderer";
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
int32_t libWinGetResumeWait() {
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

#include <time.h>

#include "platform/win32/Win32Time.h"

namespace {
bool gClockOverridden = false;
uint64_t gClockOverride = 0;
}  // namespace

uint64_t GetTickCount64() {
    if (gClockOverridden) return gClockOverride;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

DWORD timeGetTime() {
    return static_cast<DWORD>(GetTickCount64());
}

DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

void Win32SetClockOverride(bool on, uint64_t milliseconds) {
    gClockOverridden = on;
    gClockOverride = milliseconds;
}

/*
 * Supplies millisecond ticks from the monotonic clock or, while one is set, from an override
 * variable. The override is read again at every call, so the variable must outlive it.
 */
#include <time.h>

#include <atomic>

#include "platform/win32/Win32Time.h"

namespace {

std::atomic<const uint64_t*> gTickOverride{nullptr};

}  // namespace

void Win32SetTickOverride(const uint64_t* milliseconds) {
    gTickOverride.store(milliseconds);
}

void Win32SetClockOverride(bool on, uint64_t milliseconds) {
    // The clock then reads this one value until the next call.
    static uint64_t fixed = 0;
    fixed = milliseconds;
    Win32SetTickOverride(on ? &fixed : nullptr);
}

uint64_t GetTickCount64() {
    if (const uint64_t* fixed = gTickOverride.load()) return *fixed;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

DWORD timeGetTime() {
    // Keeps the low 32 bits, which wrap after about 49.7 days; subtract ticks as unsigned values.
    return static_cast<DWORD>(GetTickCount64());
}

DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

#include <time.h>

#include "platform/win32/Win32Time.h"

uint64_t GetTickCount64() {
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

// Clocks and sleeping of the Win32 stand-in. Both clocks read one monotonic source in
// milliseconds; the 64-bit one never wraps, timeGetTime is its low 32 bits.
#pragma once

#include <cstdint>

#include "platform/win32/Win32.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;

uint64_t GetTickCount64();
DWORD timeGetTime();
void Sleep(DWORD milliseconds);

// Clocks of the Win32 stand-in. Both read one monotonic source in milliseconds;
// the 64-bit one never wraps, timeGetTime is its low 32 bits.
#pragma once

#include <cstdint>

#include "platform/win32/Win32.h"

uint64_t GetTickCount64();
DWORD timeGetTime();
// The same clock's low 32 bits, as the input layer reads it.
DWORD GetTickCount();

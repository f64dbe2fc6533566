// Clocks of the Win32 stand-in. Both read one monotonic source in milliseconds;
// the 64-bit one never wraps, timeGetTime is its low 32 bits.
#pragma once

#include <cstdint>

#include "platform/win32/Win32.h"

uint64_t GetTickCount64();
DWORD timeGetTime();
// The same clock's low 32 bits, as the input layer reads it.
DWORD GetTickCount();

// Test hooks: while set, every clock reads *milliseconds instead of the system's
// clock (the test moves it); null puts the system's clock back. The second form
// fixes the clocks at one value while on.
void Win32SetTickOverride(const uint64_t* milliseconds);
void Win32SetClockOverride(bool on, uint64_t milliseconds);

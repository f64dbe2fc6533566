// The memory figures of the Win32 stand-in, from the kernel's own counts.
#pragma once

#include <cstdint>

#include "platform/win32/Win32.h"

using DWORDLONG = uint64_t;

struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;  // percent of physical memory in use
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};

// dwLength must be sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include "platform/win32/Win32MemoryStatus.h"

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return FALSE;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status->ullTotalPhys = uint64_t{info.totalram} * unit;
    status->ullAvailPhys = (uint64_t{info.freeram} + info.bufferram) * unit;
    status->ullTotalPageFile = status->ullTotalPhys + uint64_t{info.totalswap} * unit;
    status->ullAvailPageFile = status->ullAvailPhys + uint64_t{info.freeswap} * unit;
    struct rlimit limit {};
    const uint64_t addressSpace = uint64_t{1} << 47;
    status->ullTotalVirtual = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                  ? limit.rlim_cur
                                  : addressSpace;
    status->ullAvailVirtual = status->ullTotalVirtual;
    status->ullAvailExtendedVirtual = 0;
    status->dwMemoryLoad =
        status->ullTotalPhys
            ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys)
            : 0;
    return TRUE;
}

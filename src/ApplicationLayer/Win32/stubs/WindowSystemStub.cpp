#include "ApplicationLayer/Win32/stubs/WindowSystemStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
constexpr uint32_t kWorkSize = 1873556;
void* gWork = nullptr;  // kept for the life of the process, as the window system does
}  // namespace

uint32_t wndWorkSize(const WndInitParam*) {
    StubCall("wndWorkSize");
    return kWorkSize;
}

bool wndInit(const WndInitParam* param) {
    if (StubCall("wndInit")) return false;
    if (gWork || !param || !param->work || param->workSize < kWorkSize) return false;
    gWork = param->work;
    return true;
}

#include "DeviceLayer/SaveLanguage.h"

#include <atomic>

namespace {
// Set on the main thread before the archive thread starts, read on both.
std::atomic<int32_t> gLanguage{1};
std::atomic<uint8_t> gDlcScriptActive{0};
}  // namespace

int32_t SlGetLanguage() {
    return gLanguage.load();
}

void SlSetLanguage(int32_t code) {
    gLanguage.store(code);
}

bool SlGetDlcScriptActive() {
    return gDlcScriptActive.load() != 0;
}

void SlSetDlcScriptActive(bool active) {
    gDlcScriptActive.store(active ? 1 : 0);
}

#include "ApplicationLayer/Win32/stubs/SaveLayerStub.h"

#include <atomic>

namespace {
// Set on the main thread before the archive thread starts, read on both.
std::atomic<int32_t> gLanguage{1};
}  // namespace

int32_t SlGetLanguage() {
    return gLanguage.load();
}

void SlSetLanguage(int32_t code) {
    gLanguage.store(code);
}

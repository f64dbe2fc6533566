/*
 * Tags a work's first bytes on creation and counts the tagged works, so that a release takes
 * effect once per creation.
 */
#include "SystemLayer/highend/zel/stubs/CueSheetStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
uint32_t gLive = 0;
constexpr char kMark[] = "acb";  // what a created work holds
}  // namespace

bool mmCreateMemoryACB(void* work, const void*, size_t) {
    if (StubCall("mmCreateMemoryACB") || work == nullptr) return false;
    std::memcpy(work, kMark, sizeof kMark);
    ++gLive;
    return true;
}

void mmReleaseMemoryACB(void* work) {
    StubCall("mmReleaseMemoryACB");
    // A work without the mark, such as one already released, leaves the count alone.
    if (work == nullptr || std::memcmp(work, kMark, sizeof kMark) != 0) return;
    std::memset(work, 0, sizeof kMark);
    --gLive;
}

uint32_t StubLiveCueSheetCount() {
    return gLive;
}

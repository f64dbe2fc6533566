/*
 * Remembers the latest start-up request in gLast, which the next request overwrites.
 */
#include "Game/stubs/AdvStartupStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {

AdvStartupRequest gLast;

// Null text becomes an empty string. Longer text is cut, so a path of 300 characters keeps its
// first 255.
std::string Cut(const char* text, size_t limit) {
    return text ? std::string(text, strnlen(text, limit)) : std::string();
}

}  // namespace

void advStartupCreate(uint32_t archive, const char* path, const char* label) {
    StubCall("advStartupCreate");
    gLast.archive = archive;
    gLast.path = Cut(path, 255);
    gLast.label = Cut(label, 127);
}

const AdvStartupRequest& AdvStartupStubLast() {
    return gLast;
}

/*
 * Tracks only whether a core exists, so creation and destruction succeed in strict alternation,
 * and refused calls are recorded too.
 */
#include "ApplicationLayer/Win32/stubs/DatabaseStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
bool gCore = false;
}  // namespace

bool dbCoreCreate() {
    StubCall("dbCoreCreate");
    if (gCore) return false;
    gCore = true;
    return true;
}

bool dbCoreDestroy() {
    StubCall("dbCoreDestroy");
    if (!gCore) return false;
    gCore = false;
    return true;
}

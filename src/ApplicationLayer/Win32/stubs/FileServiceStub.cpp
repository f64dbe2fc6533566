/*
 * Records both calls through StubCall and reports failure whenever it answers true.
 */
#include "ApplicationLayer/Win32/stubs/FileServiceStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool fsoInit(const FsoThreadParam*, uint32_t) {
    return !StubCall("fsoInit");
}
bool fsoUpdate() {
    return !StubCall("fsoUpdate");
}

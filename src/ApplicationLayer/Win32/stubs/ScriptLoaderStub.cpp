#include "ApplicationLayer/Win32/stubs/ScriptLoaderStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool sclInit(uint32_t, uint32_t) {
    return !StubCall("sclInit");
}

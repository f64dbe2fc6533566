#include "ApplicationLayer/Win32/stubs/LumenreelLoaderStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool lrlInit(uint32_t) {
    return !StubCall("lrlInit");
}

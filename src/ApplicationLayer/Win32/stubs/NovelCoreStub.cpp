#include "ApplicationLayer/Win32/stubs/NovelCoreStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void AdvGameInit() {
    StubCall("AdvGameInit");
}

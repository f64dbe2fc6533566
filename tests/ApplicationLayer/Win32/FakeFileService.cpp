// The file service as the start-up tests see it: the two calls the frame loop makes,
// logged and able to fail. Linked into the start-up suite in place of the real service,
// whose object file the linker then never takes from the library.
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/loader/FileService.h"

bool fsoInit(const FsoThreadParam*, uint32_t) {
    return !StubCall("fsoInit");
}

bool fsoUpdate() {
    return !StubCall("fsoUpdate");
}

/*
 * Hands one shared text system pointer from a setter to a getter through a file-local global.
 */
#include "SystemLayer/highend/zel/stubs/TiLibStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {
// Borrowed, never freed here; setting null clears it.
TextSystem* gTextSystem = nullptr;
}  // namespace

void TI_SetTextSystem(TextSystem* system) {
    StubCall("TI_SetTextSystem");
    gTextSystem = system;
}

TextSystem* TI_GetTextSystem() {
    return gTextSystem;
}

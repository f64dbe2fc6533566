// The window system's start-up as the start-up tests see it: logged and able to fail.
// Linked into the start-up suite in place of the real start-up, whose object file the
// linker then never takes from the library.
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/StubLog.h"

uint32_t wndWorkSize(const WindowSystemInit*) {
    StubCall("wndWorkSize");
    return static_cast<uint32_t>(sizeof(wndSystemWork));
}

bool wndInit(const WindowSystemInit* init) {
    return !StubCall("wndInit") && init != nullptr && init->work != nullptr;
}

// The input device object as the start-up tests see it: its calls are logged, and
// the one a test names fails. It is linked into the start-up suite in place of the
// real object, whose object file the linker then never takes from the library.
#include "DeviceLayer/HumanInterface/HumanInterfaceDevice.h"

#include "support/StubLog.h"

bool HIDInitialize(const HIDDesc* desc) {
    return !StubCall("HIDInitialize") && desc;
}

void HIDUpdate() {
    StubCall("HIDUpdate");
}

HIDCallback HIDSetCallback(HIDCallback, uintptr_t) {
    return nullptr;
}

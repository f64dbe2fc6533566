/*
 * Records both calls; initialising fails on a null description or a true StubCall.
 */
#include "ApplicationLayer/Win32/stubs/HumanInterfaceDeviceStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool HIDInitialize(const HIDDesc* desc) {
    return !StubCall("HIDInitialize") && desc;
}
void HIDUpdate() {
    StubCall("HIDUpdate");
}

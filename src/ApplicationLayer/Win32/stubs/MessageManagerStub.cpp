/*
 * Logs each call by name through StubCall; creation succeeds unless StubCall returns true, and the
 * capacity is ignored.
 */
#include "ApplicationLayer/Win32/stubs/MessageManagerStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool CreateMessageManager(uint32_t) {
    return !StubCall("CreateMessageManager");
}
void PollSystemCallbacks() {
    StubCall("PollSystemCallbacks");
}
void DispatchMessageManager() {
    StubCall("DispatchMessageManager");
}

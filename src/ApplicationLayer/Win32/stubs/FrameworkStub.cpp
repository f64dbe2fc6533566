/*
 * Passes each operation's name to StubCall. KeepRunning alone returns the answer, inverted, so
 * true there means stop; Initialize succeeds whatever it is.
 */
#include "ApplicationLayer/Win32/stubs/FrameworkStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool CFramework::Initialize() {
    StubCall("CFramework::Initialize");
    return true;
}
void CFramework::Finalize() {
    StubCall("CFramework::Finalize");
}
void CFramework::BeginFrame() {
    StubCall("CFramework::BeginFrame");
}
void CFramework::PadUpdate() {
    StubCall("CFramework::PadUpdate");
}
bool CFramework::KeepRunning() {
    return !StubCall("CFramework::KeepRunning");
}

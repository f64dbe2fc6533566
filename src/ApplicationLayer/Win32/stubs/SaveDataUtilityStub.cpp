/*
 * Logs the set-up and the release of the save-data lock; no lock is created or held.
 */
#include "ApplicationLayer/Win32/stubs/SaveDataUtilityStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void SaveDataUtilityLockInit() {
    StubCall("SaveDataUtilityLockInit");
}
void SaveDataUtilityLockTerm() {
    StubCall("SaveDataUtilityLockTerm");
}

// The save-data utility's lock as the start-up tests see it: the two calls that
// start-up and shutdown make, logged. Linked into the start-up suite in place of
// the real utility, whose object file the linker then never takes from the library.
#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "support/StubLog.h"

void SaveDataUtilityLockInit() {
    StubCall("SaveDataUtilityLockInit");
}

void SaveDataUtilityLockTerm() {
    StubCall("SaveDataUtilityLockTerm");
}

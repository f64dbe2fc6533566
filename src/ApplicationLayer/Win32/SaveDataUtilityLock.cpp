/*
 * Passes the lock's start-up and shutdown calls on to their implementations.
 */
#include "ApplicationLayer/Win32/SaveDataUtility.h"

void SaveDataUtilityLockInit() {
    SaveDataUtilityCreateLock();
}

void SaveDataUtilityLockTerm() {
    SaveDataUtilityDeleteLock();
}

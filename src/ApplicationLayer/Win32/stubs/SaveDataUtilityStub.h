// Stand-in for the save-data utility's lock until it lands.
#pragma once

void SaveDataUtilityLockInit();
void SaveDataUtilityLockTerm();

// Stand-in for the save layer until it lands: its language code, which picks the
// archives, fonts and save folders (0 Japanese, 1 English, 4 Chinese).
#pragma once

#include <cstdint>

// 1 until start-up sets it.
int32_t SlGetLanguage();
void SlSetLanguage(int32_t code);

// Stand-in for the file service until it lands.
#pragma once

#include <cstdint>

// The worker thread's parameters: four words.
struct FsoThreadParam {
    uint32_t words[4];
};

bool fsoInit(const FsoThreadParam* thread, uint32_t word);
bool fsoUpdate();

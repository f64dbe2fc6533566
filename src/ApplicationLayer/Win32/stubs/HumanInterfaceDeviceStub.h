// Stand-in for the human-interface device object until it lands.
#pragma once

#include <cstdint>

// The description given at creation; only its first word is kept.
struct HIDDesc {
    uint32_t word;
    uint32_t count;
};

bool HIDInitialize(const HIDDesc* desc);
void HIDUpdate();

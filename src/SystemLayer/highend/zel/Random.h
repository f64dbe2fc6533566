// Random numbers: one generator of our own with the runtime's rand() range
// (0 to 32767), so every platform draws the same sequence from the same seed.
#pragma once

#include <cstdint>

constexpr int32_t kRandomMax = 32767;

// The next number of the process-wide sequence, 0 to kRandomMax.
int32_t RandomNext();
// Restarts the sequence; the process starts as if seeded with 1.
void RandomSeed(uint32_t seed);

// A random integer between a and b, both included, in either order.
int32_t RandomIntRange(int32_t a, int32_t b);
// (1 - t) * b + t * a with t uniform on [0, 1) in steps of 1/65535: b itself
// is a possible result, a is only approached.
float RandomFloatRange(float a, float b);

#include "SystemLayer/highend/zel/Random.h"

#include <atomic>

namespace {

std::atomic<uint32_t> gRandomState{1};

// A linear congruential step; the result is bits 16 to 30 of the new state.
uint32_t Step(uint32_t state) {
    return state * 214013u + 2531011u;
}

}  // namespace

int32_t RandomNext() {
    uint32_t state = gRandomState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = Step(state);
    } while (!gRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int32_t>((next >> 16) & kRandomMax);
}

void RandomSeed(uint32_t seed) {
    gRandomState.store(seed, std::memory_order_relaxed);
}

int32_t RandomIntRange(int32_t a, int32_t b) {
    int64_t low = a <= b ? a : b;
    int64_t high = a <= b ? b : a;
    // The span of the widest range is 2^32: computed in 64 bits it never wraps to 0.
    int64_t span = high - low + 1;
    return static_cast<int32_t>(low + RandomNext() % span);
}

float RandomFloatRange(float a, float b) {
    // One draw covers only 0 to 32767; two draws give the whole grid 0 to 65534.
    uint32_t wide = static_cast<uint32_t>(RandomNext()) << 15 | static_cast<uint32_t>(RandomNext());
    float t = static_cast<float>(wide % 65535u) / 65535.0f;
    return (1.0f - t) * b + t * a;
}

// The frame limiter of the main loop: sleeps the rest of each frame period, and
// takes the target time, not a new reading, as the next base, so the pace does not
// drift by the sleep's overshoot.
#pragma once

#include <cstdint>

class CTimeFPS {
public:
    // The clock answers microseconds; the sleep takes microseconds.
    using Clock = uint64_t (*)();
    using Delay = void (*)(uint32_t microseconds);

    CTimeFPS();
    virtual ~CTimeFPS() = default;

    // Paces one frame: with sleep set and a period, waits for the next tick.
    void Wait(bool sleep);
    // Period = 1,000,000 / fps microseconds (16666 for 60); 0 for fps <= 0.
    void SetFPS(float fps);

    // Tests give their own clock and sleep; null restores the system's.
    void SetClock(Clock clock, Delay delay);

    uint32_t Period() const { return period_; }
    uint64_t LastTime() const { return lastTime_; }

private:
    uint32_t period_;
    uint64_t lastTime_;
    Clock clock_;
    Delay delay_;
};

// The process-wide limiter of the main loop.
extern CTimeFPS gTimeFPS;

// The application's times, kept by the frame loop (a stamp at start-up, then each pass
// adds its time to the active or the paused total).
void StampAppTime();
void AddActiveTime();
void AddPausedTime();
// Milliseconds spent in passes that were not paused; the sound emulation's clock.
uint32_t GetActiveTimeMs();

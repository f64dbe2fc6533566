#include "DeviceLayer/TimeFPS.h"

#include <algorithm>
#include <atomic>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/ThreadFactory.h"
#include "platform/win32/Win32Time.h"

namespace {

// The millisecond timer in microseconds, on the 64-bit clock so that it never wraps.
uint64_t SystemMicroseconds() {
    return GetTickCount64() * 1000u;
}

std::atomic<uint32_t> gAppTimeBase{0};
std::atomic<uint32_t> gActiveTime{0};
std::atomic<uint32_t> gPausedTime{0};

}  // namespace

CTimeFPS gTimeFPS;

CTimeFPS::CTimeFPS()
    : period_(0), lastTime_(0), clock_(SystemMicroseconds), delay_(stmKernelDelayThread) {}

void CTimeFPS::SetClock(Clock clock, Delay delay) {
    clock_ = clock ? clock : SystemMicroseconds;
    delay_ = delay ? delay : stmKernelDelayThread;
}

void CTimeFPS::Wait(bool sleep) {
    uint64_t now = clock_();
    // The base is a target time, so it may lie up to one timer step ahead of the clock.
    // A clock behind the base by more than a period has gone back: waiting for the
    // next tick would last as long as it went back, so start the pace again from now.
    const bool wentBack = now + period_ < lastTime_;
    if (sleep && period_ != 0 && !wentBack) {
        const int64_t remaining = static_cast<int64_t>(lastTime_ + period_ - now);
        if (remaining > 0) {
            delay_(static_cast<uint32_t>(std::min<int64_t>(remaining, UINT32_MAX)));
            now += static_cast<uint64_t>(remaining);
        }
    }
    lastTime_ = now;
}

void CTimeFPS::SetFPS(float fps) {
    if (!(fps > 0.0f)) {
        period_ = 0;
        return;
    }
    // A rate so low that its period does not fit the word waits the longest period.
    const float period = 1000000.0f / fps;
    period_ = period < 4294967295.0f ? static_cast<uint32_t>(period) : 0xFFFFFFFFu;
}

// The application's times run on the frame clock, which is the system's millisecond
// clock unless a test has fixed it; sound positions measured against the active time
// then keep step with the frames that a test's clock drives.
void StampAppTime() {
    gAppTimeBase = gfxReadFrameClock();
}

void AddActiveTime() {
    const uint32_t now = gfxReadFrameClock();
    gActiveTime += now - gAppTimeBase;
    gAppTimeBase = now;
}

void AddPausedTime() {
    const uint32_t now = gfxReadFrameClock();
    gPausedTime += now - gAppTimeBase;
    gAppTimeBase = now;
}

uint32_t GetActiveTimeMs() {
    return gActiveTime;
}

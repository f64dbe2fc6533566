#include "DeviceLayer/TimeFPS.h"

#include <gtest/gtest.h>

#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "platform/win32/Win32Time.h"

namespace {

// A clock that moves only when the test or a sleep moves it.
uint64_t gNow = 0;
std::vector<uint32_t> gSleeps;

uint64_t FakeClock() {
    return gNow;
}
void FakeSleep(uint32_t microseconds) {
    gSleeps.push_back(microseconds);
    // The timer sleeps whole milliseconds.
    gNow += microseconds / 1000 * 1000;
}

class TimeFPSTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 0;
        gSleeps.clear();
        fps_.SetClock(FakeClock, FakeSleep);
    }
    CTimeFPS fps_;
};

TEST_F(TimeFPSTest, PeriodFromRate) {
    struct Case {
        float fps;
        uint32_t period;
    };
    for (const Case c : {Case{60.0f, 16666}, Case{30.0f, 33333}, Case{0.0f, 0}, Case{-5.0f, 0},
                         Case{1e-6f, 0xFFFFFFFFu}}) {
        fps_.SetFPS(c.fps);
        EXPECT_EQ(fps_.Period(), c.period) << c.fps;
    }
}

TEST_F(TimeFPSTest, FirstWaitOnlySetsTheBase) {
    fps_.SetFPS(60.0f);
    gNow = 5'000'000;
    fps_.Wait(false);
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(fps_.LastTime(), 5'000'000u);
}

TEST_F(TimeFPSTest, SleepsTheRestOfThePeriodAndTakesTheTargetAsBase) {
    fps_.Wait(false);
    fps_.SetFPS(60.0f);
    gNow = 5000;
    fps_.Wait(true);
    ASSERT_EQ(gSleeps, std::vector<uint32_t>{11666});
    // The target, not the clock after the sleep (16000), is the new base.
    EXPECT_EQ(fps_.LastTime(), 16666u);

    // The clock trailing the target by less than a step is no going back.
    fps_.Wait(true);
    EXPECT_EQ(gSleeps.back(), 33332u - 16000u);
    EXPECT_EQ(fps_.LastTime(), 33332u);

    // Sixty frames of work-free passes take one second of clock, without drift.
    for (int i = 0; i < 58; ++i)
        fps_.Wait(true);
    EXPECT_EQ(fps_.LastTime(), 60u * 16666u);
}

TEST_F(TimeFPSTest, LateFrameDoesNotSleepAndRestartsFromNow) {
    fps_.SetFPS(60.0f);
    fps_.Wait(false);
    gNow = 40000;
    fps_.Wait(true);
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(fps_.LastTime(), 40000u);
}

TEST_F(TimeFPSTest, NoPeriodNeverSleeps) {
    for (float fps : {0.0f, -60.0f}) {
        fps_.SetFPS(fps);
        fps_.Wait(false);
        gNow += 1000;
        fps_.Wait(true);
        EXPECT_TRUE(gSleeps.empty());
        EXPECT_EQ(fps_.LastTime(), gNow);
    }
}

TEST_F(TimeFPSTest, ClockGoingBackTakesNowAsTheBase) {
    fps_.SetFPS(60.0f);
    gNow = 10'000'000;
    fps_.Wait(false);
    gNow = 2'000'000;
    fps_.Wait(true);
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(fps_.LastTime(), 2'000'000u);
    // And the pace goes on from there.
    gNow += 6000;
    fps_.Wait(true);
    EXPECT_EQ(gSleeps, std::vector<uint32_t>{10666});
}

// The system clock under the limiter, its millisecond timer set just below the
// point where a 32-bit timer wraps to 0: a limiter that read the 32-bit timer
// would take the wrap for the clock going back and not sleep.
uint64_t gTicks = 0;
void TickingSleep(uint32_t microseconds) {
    gSleeps.push_back(microseconds);
    gTicks += microseconds / 1000;
}

TEST_F(TimeFPSTest, PaceHoldsAcrossTheWrapOfThe32BitMillisecondTimer) {
    gTicks = 0xFFFFFFFFull - 4;
    Win32SetTickOverride(&gTicks);
    fps_.SetClock(nullptr, TickingSleep);
    fps_.SetFPS(60.0f);
    fps_.Wait(false);
    gTicks += 8;  // past the wrap
    fps_.Wait(true);
    gTicks += 20;  // a late frame: no sleep, the pace starts again from now
    fps_.Wait(true);
    gTicks += 6;
    fps_.Wait(true);
    Win32SetTickOverride(nullptr);
    EXPECT_EQ(gSleeps, (std::vector<uint32_t>{8666, 10666}));
}

// The active and paused counters add up the time of their passes, also across
// the wrap of the 32-bit timer.
TEST(AppTimeTest, ActiveAndPausedPassesCountTheirOwnTime) {
    gTicks = 0xFFFFFFFFull - 30;
    Win32SetTickOverride(&gTicks);
    const uint32_t active = GetActiveTimeMs();
    StampAppTime();
    gTicks += 16;
    AddActiveTime();
    gTicks += 40;  // a paused pass, past the wrap
    AddPausedTime();
    gTicks += 17;
    AddActiveTime();
    Win32SetTickOverride(nullptr);
    EXPECT_EQ(GetActiveTimeMs() - active, 33u);
}

}  // namespace

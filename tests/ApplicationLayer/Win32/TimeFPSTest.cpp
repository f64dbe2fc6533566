#include "ApplicationLayer/Win32/TimeFPS.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST_F(TimeFPSTest, PaceHoldsAcrossTheWrapOfThe32BitMillisecondTimer) {
    fps_.SetFPS(60.0f);
    gNow = 0xFFFFFFFFull * 1000 - 4000;
    fps_.Wait(false);
    gNow += 8000;  // past the point where a 32-bit timer wraps to 0
    fps_.Wait(true);
    EXPECT_EQ(gSleeps, std::vector<uint32_t>{8666});
}

}  // namespace

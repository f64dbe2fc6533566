// The shake record stepped tick by tick, alone and tied to a joint of the real pool.
#include "SystemLayer/highend/zel/Shake.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointSystem.h"

namespace {

// Half of pi, the factor between a speed given to ShakeStart and the stored one in radians per
// tick: speed 1 turns a phase by a quarter circle each tick.
constexpr float kQuarter = 1.570795f;

// Each test gets a fresh joint system and takes the record from GetJointShake after it is up. Game
// speed is set to 1.0, so the frame counts below are reached in as many ticks.
class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitJointSystem({kActorJointCount, kActorControllerCount}));
        InitGameSpeed(1.0f);
        shake = GetJointShake();
    }
    void TearDown() override { ShutdownJointSystem(); }
    void Ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            ShakeTick(shake);
    }
    ShakeEffect* shake = nullptr;
};

// The first start takes 0 frames and sets the values at once, which gives the second one a known
// origin. Halfway through its 30 frames, speed x is 0.2 + (0.8 - 0.2) / 2 = 0.5 and amplitude x is
// 1 + (4 - 1) / 2 = 2.5.
TEST_F(ShakeTest, ATimedTransitionMovesLinearlyAndAZeroFrameOneJumps) {
    ShakeStart(shake, 0, 0, 0.2f, 0.2f, 0.2f, 1, 1, 1, 0, 0, -1);
    ShakeStart(shake, 0, 30, 0.8f, 0.5f, 0.2f, 4, 2, 1, 0, 0, -1);
    EXPECT_FLOAT_EQ(shake->speed[0], 0.2f * kQuarter);  // nothing moves before the first tick
    Ticks(15);
    EXPECT_FLOAT_EQ(shake->speed[0], 0.5f * kQuarter);
    EXPECT_FLOAT_EQ(shake->speed[1], 0.35f * kQuarter);
    EXPECT_FLOAT_EQ(shake->amplitude[0], 2.5f);
    Ticks(15);
    EXPECT_FLOAT_EQ(shake->speed[0], 0.8f * kQuarter);
    EXPECT_FLOAT_EQ(shake->amplitude[1], 2.0f);
    Ticks(5);  // held at the targets, still active
    EXPECT_FLOAT_EQ(shake->amplitude[0], 4.0f);
    EXPECT_NE(shake->flags & kShakeActive, 0u);

    ShakeStart(shake, 0, 0, 1, 1, 1, 7, 7, 7, 0, 0, -1);
    EXPECT_FLOAT_EQ(shake->speed[2], kQuarter);
    EXPECT_EQ(shake->amplitude[2], 7.0f);
}

// In the recycled round index 5 is live again when the shake ticks, so a check of the index alone
// would keep the shake running. The last DestroyJoint frees index 5 for the next round.
TEST_F(ShakeTest, AShakeTiedToAJointEndsAtTheTickAfterTheJointIsDestroyedOrRecycled) {
    for (bool recycle : {false, true}) {
        SCOPED_TRACE(recycle);
        ASSERT_EQ(CreateJoint(5, 0, nullptr), 5);
        ShakeStart(shake, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 5);
        Ticks(2);
        EXPECT_NE(shake->flags, 0u);
        DestroyJoint(5);
        if (recycle) {
            ASSERT_EQ(CreateJoint(5, 0, nullptr), 5);
        }
        Ticks(1);
        EXPECT_EQ(shake->flags, 0u);
        EXPECT_EQ(shake->joint, -1);
        EXPECT_EQ(shake->amplitude[0], 0.0f);
        DestroyJoint(5);
    }
}

// The buffer starts at 9 to show that a shake at rest still writes zeros. Channel 2 is read before
// any tick and already gives its level, capped at 1.0, while channel 0 needs a tick to move its
// phase: sin(0.785) * 2 is about 1.41. Channel 3 answers 0.
TEST_F(ShakeTest, OffsetsFollowThePhasesAndChannelTwoIsTheClampedLevel) {
    float out[3] = {9, 9, 9};
    EXPECT_EQ(ShakeGetOffset(shake, 0, out), 0);  // at rest
    EXPECT_EQ(out[0], 0.0f);
    ShakeStart(shake, 0, 0, 0.5f, 0, 0, 2, 0.0005f, 1.7f, 0, 0, -1);
    EXPECT_EQ(ShakeGetOffset(shake, 2, out), 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(ShakeGetOffset(shake, 1, out), 0);  // below 0.001 on every axis
    Ticks(1);
    EXPECT_EQ(ShakeGetOffset(shake, 0, out), 1);
    EXPECT_FLOAT_EQ(out[0], std::sin(0.5f * kQuarter) * 2.0f);
    EXPECT_EQ(out[1], 0.0f);  // the y oscillator has no speed
    EXPECT_EQ(ShakeGetOffset(shake, 3, out), 0);
}

// The whole run takes 82 ticks: 20 to the targets, one that starts the fade with the amplitude
// still 3, 60 to fall to 0 and one more that clears the flags.
TEST_F(ShakeTest, FadeWhenDoneReachesTheTargetsThenFadesToRestOverSixtyFramesAndStops) {
    ShakeStart(shake, kShakeFadeAtEnd, 20, 1, 1, 1, 3, 3, 3, 0, 0, -1);
    Ticks(20);
    EXPECT_FLOAT_EQ(shake->amplitude[0], 3.0f);
    Ticks(1);  // the fade begins from the targets
    EXPECT_FLOAT_EQ(shake->amplitude[0], 3.0f);
    Ticks(30);
    EXPECT_FLOAT_EQ(shake->amplitude[0], 1.5f);
    Ticks(30);
    EXPECT_EQ(shake->amplitude[0], 0.0f);
    EXPECT_NE(shake->flags & kShakeActive, 0u);
    Ticks(1);
    EXPECT_EQ(shake->flags, 0u);
    float out[3];
    EXPECT_EQ(ShakeGetOffset(shake, 0, out), 0);
}

// Speed 1e7 adds about 1.6e7 radians a tick, so taking off a single turn would not bring the phase
// back into range. The random bounds are passed upper first, 0.9 then 0.4.
TEST_F(ShakeTest, PhasesStayWrappedAtAnySpeedAndRandomFactorsStayInTheirRange) {
    ShakeStart(shake, kShakeRandomAxes, 0, 1e7f, -3e6f, 2.5f, 1, 1, 1, 0.9f, 0.4f, -1);
    for (int32_t i = 0; i < 50; ++i) {
        ShakeTick(shake);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_LE(std::fabs(shake->phase[k]), 3.14159f) << k;
            EXPECT_GE(shake->randomFactor[k], 0.4f);
            EXPECT_LE(shake->randomFactor[k], 0.9f);
        }
    }
    float out[3];
    ASSERT_EQ(ShakeGetOffset(shake, 0, out), 1);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(out[k], std::sin(shake->phase[k]) * shake->randomFactor[k]);
}

// The fourth tick brings amplitude and speed to 0, and the flags are checked only after one
// further step, made here through ShakeUpdate.
TEST_F(ShakeTest, AFadeOutStopsAtItsEnd) {
    ShakeStart(shake, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, -1);
    ShakeFadeOut(shake, 4);
    Ticks(4);
    EXPECT_EQ(shake->amplitude[0], 0.0f);
    EXPECT_EQ(shake->speed[0], 0.0f);
    ShakeUpdate(shake);
    EXPECT_EQ(shake->flags, 0u);
}

// Does not use the fixture, so it sets the process-wide speed record itself at the start and
// resets it at the end. A change is requested by writing the factor and the due bit, and the next
// UpdateGameSpeed applies it.
TEST(GameSpeedTest, ADueChangeTakesEffectAtTheNextStepWithItsStateBits) {
    InitGameSpeed(1.0f);
    GameSpeed* speed = GetGameSpeed();
    UpdateGameSpeed();
    EXPECT_EQ(speed->factor, 1.0f);
    EXPECT_EQ(speed->state, 0u);
    speed->requested = 0.0f;
    speed->state = kGameSpeedChangeDue;
    UpdateGameSpeed();
    EXPECT_EQ(speed->factor, 0.0f);
    EXPECT_EQ(speed->previous, 1.0f);
    EXPECT_EQ(speed->state, kGameSpeedChanged | kGameSpeedNowZero);
    // Leaving 0 keeps the previous factor; a countdown then restores 1.0 (above the limit).
    speed->requested = 0.5f;
    speed->state = kGameSpeedChangeDue;
    speed->countdown = 2;
    UpdateGameSpeed();
    EXPECT_EQ(speed->factor, 0.5f);
    EXPECT_EQ(speed->previous, 1.0f);
    EXPECT_EQ(speed->state, kGameSpeedChanged | kGameSpeedLeftZero);
    // The countdown of 2 runs out in this second update, which only posts a request for 1.0; the
    // factor follows in the third.
    UpdateGameSpeed();
    EXPECT_EQ(speed->state, kGameSpeedChangeDue);
    EXPECT_EQ(speed->requested, 1.0f);
    UpdateGameSpeed();
    EXPECT_EQ(speed->factor, 1.0f);
    EXPECT_EQ(speed->previous, 0.5f);
    InitGameSpeed(1.0f);
}

}  // namespace

// The updater controllers run by the real joint update, frame by frame, on joint 1.
#include "SystemLayer/highend/zel/Updaters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SystemLayer/highend/zel/GameSpeed.h"

namespace {

constexpr int32_t kJoint = 1;

class UpdatersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitJointSystem({kActorJointCount, kActorControllerCount}));
        ASSERT_EQ(CreateJoint(kJoint, 0, nullptr), kJoint);
        InitGameSpeed(1.0f);
    }
    void TearDown() override {
        ShutdownJointSystem();
        InitGameSpeed(1.0f);
    }

    JointLayer* Layer(int32_t layer = 0) { return GetJointLayer(kJoint, layer); }
    bool Holds(int32_t slot, int32_t layer = 0) { return HasJointController(kJoint, layer, slot); }
    // The channel after each of count updates of the joint.
    std::vector<std::vector<float>> Run(int32_t count, int32_t channel, int32_t layer = 0) {
        std::vector<std::vector<float>> values;
        for (int32_t i = 0; i < count; ++i) {
            UpdateJoint(kJoint);
            float v[3];
            GetLayerChannel(Layer(layer), channel, v);
            values.push_back({v[0], v[1], v[2]});
        }
        return values;
    }
};

TEST_F(UpdatersTest, ATenFrameTweenMovesItsClockFirstAndReachesItsTargetOnTheEleventhUpdate) {
    ASSERT_EQ(AttachTweenController(kJoint, 0, kJointChannelPosition, 0, kEaseCodeLinear, 1, 10, 20,
                                    30, 10),
              1);
    Layer()->position[0] = 5.0f;  // the first update writes nothing, so this stays
    UpdateJoint(kJoint);
    EXPECT_EQ(Layer()->position[0], 5.0f);
    for (int32_t update = 2; update <= 10; ++update) {
        UpdateJoint(kJoint);
        EXPECT_FLOAT_EQ(Layer()->position[1], 20.0f * static_cast<float>(update - 1) / 10.0f);
        EXPECT_TRUE(Holds(kJointChannelPosition));
    }
    UpdateJoint(kJoint);
    EXPECT_EQ(Layer()->position[0], 10.0f);
    EXPECT_EQ(Layer()->position[1], 20.0f);
    EXPECT_EQ(Layer()->position[2], 30.0f);
    EXPECT_FALSE(Holds(kJointChannelPosition));
}

TEST_F(UpdatersTest, KeptTargetComponentsLeaveWhatTheLayerHolds) {
    // Relative: y of 900000 is kept; absolute: a component at or above 899990 is kept.
    SetLayerChannel(Layer(), kJointChannelPosition, 1, 2, 3);
    ASSERT_EQ(AttachTweenController(kJoint, 0, kJointChannelPosition, 0, 0, 0, 10, 900000, 10, 4),
              1);
    SetLayerChannel(Layer(), kJointChannelScale, 1, 1, 1);
    ASSERT_EQ(AttachArcTweenController(kJoint, 0, kJointChannelScale, 0, 0, 1, 3, 3, 899990, 0, 4),
              1);
    Run(3, kJointChannelPosition);
    Layer()->position[1] = 7.0f;  // written by other code meanwhile
    Run(2, kJointChannelPosition);
    EXPECT_EQ(Layer()->position[0], 11.0f);
    EXPECT_EQ(Layer()->position[1], 7.0f);
    EXPECT_EQ(Layer()->position[2], 13.0f);
    EXPECT_EQ(Layer()->scale[0], 3.0f);
    EXPECT_EQ(Layer()->scale[2], 1.0f);
    EXPECT_FALSE(Holds(kJointChannelPosition));
    EXPECT_FALSE(Holds(kJointChannelScale));
}

TEST_F(UpdatersTest, ANineFrameInOutSplitTweenEasesInToTheMidpointHoldsAndEasesOut) {
    ASSERT_EQ(
        AttachTweenController(kJoint, 0, kJointChannelPosition, 0, kEaseCodeInOut, 1, 90, 0, 0, 9),
        1);
    Layer()->position[0] = -1.0f;
    UpdateJoint(kJoint);
    EXPECT_EQ(Layer()->position[0], -1.0f);  // update 1 writes nothing
    Layer()->position[0] = 0.0f;
    std::vector<float> x = {0.0f};  // x[u] after update u
    for (int32_t update = 2; update <= 10; ++update) {
        UpdateJoint(kJoint);
        x.push_back(Layer()->position[0]);
        EXPECT_EQ(Holds(kJointChannelPosition), update < 10) << update;
    }
    // First half: ease in over 4 frames to 45 (the steps grow).
    const auto in = [](float t) { return 45.0f * (1.0f - std::sin(t * 1.570795f + 1.570795f)); };
    for (int32_t update = 2; update <= 4; ++update)
        EXPECT_NEAR(x[update - 1], in(static_cast<float>(update - 1) / 4.0f), 1e-4f) << update;
    EXPECT_LT(x[1] - x[0], x[4] - x[3]);
    EXPECT_EQ(x[4], 45.0f);  // update 5
    EXPECT_EQ(x[5], 45.0f);  // update 6 holds
    // Second half: ease out over 5 frames from 45 to 90 (the steps shrink).
    const auto out = [](float t) { return 45.0f + 45.0f * std::sin(t * 1.570795f); };
    for (int32_t update = 7; update <= 9; ++update)
        EXPECT_NEAR(x[update - 1], out(static_cast<float>(update - 5) / 5.0f), 1e-4f) << update;
    EXPECT_GT(x[6] - x[5], x[8] - x[7]);
    EXPECT_EQ(x[9], 90.0f);  // update 10
}

TEST_F(UpdatersTest, AnArcTweenRisesByItsArcAtHalfTimeAndCornersThereWithInOut) {
    ASSERT_EQ(AttachArcTweenController(kJoint, 0, kJointChannelPosition, 0, kEaseCodeLinear, 1, 100,
                                       0, 0, 50, 10),
              1);
    const auto linear = Run(11, kJointChannelPosition);
    EXPECT_NEAR(linear[5][0], 50.0f, 1e-3f);  // update 6: elapsed 5 of 10
    EXPECT_NEAR(linear[5][1], 50.0f, 1e-3f);
    EXPECT_EQ(linear[10][1], 0.0f);
    EXPECT_FALSE(Holds(kJointChannelPosition));

    SetLayerChannel(Layer(), kJointChannelPosition, 0, 0, 0);
    ASSERT_EQ(AttachArcTweenController(kJoint, 0, kJointChannelPosition, 0, kEaseCodeInOut, 1, 100,
                                       0, 0, 50, 10),
              1);
    const auto inOut = Run(11, kJointChannelPosition);
    EXPECT_NEAR(inOut[5][1], 50.0f, 1e-3f);
    // Into the corner the rise is the steepest of the first half, out of it the fall the
    // steepest of the second (a hump would flatten there).
    for (int32_t u = 1; u < 5; ++u)
        EXPECT_GT(inOut[5][1] - inOut[4][1], inOut[u][1] - inOut[u - 1][1]);
    for (int32_t u = 7; u < 10; ++u)
        EXPECT_GT(inOut[5][1] - inOut[6][1], inOut[u][1] - inOut[u + 1][1]);
    EXPECT_GT(linear[5][1] - linear[4][1], -1e-3f);
    EXPECT_LT(linear[5][1] - linear[4][1], inOut[5][1] - inOut[4][1]);
    EXPECT_EQ(inOut[10][0], 100.0f);
    EXPECT_FALSE(Holds(kJointChannelPosition));
}

TEST_F(UpdatersTest, VelocityRampsAndOscillatorsFollowTheirClocks) {
    // A ramp of duration 1 moves at its end velocity from the first update.
    ASSERT_EQ(AttachVelocityController(kJoint, 0, kJointChannelPosition, 1, 0, 0, 5, 0, -2, 1), 1);
    const auto ramp = Run(2, kJointChannelPosition);
    EXPECT_EQ(ramp[0], (std::vector<float>{5, 0, -2}));
    EXPECT_EQ(ramp[1], (std::vector<float>{10, 0, -4}));
    // A ramp of 4: the start velocity, then the blend by whole frames.
    SetLayerChannel(Layer(), kJointChannelPosition, 0, 0, 0);
    ASSERT_EQ(AttachVelocityController(kJoint, 0, kJointChannelPosition, 4, 0, 0, 8, 0, 0, 4), 1);
    const auto ramp4 = Run(5, kJointChannelPosition);
    EXPECT_EQ(ramp4[0][0], 4.0f);
    EXPECT_EQ(ramp4[1][0], 4.0f + 5.0f);
    EXPECT_EQ(ramp4[4][0], 4.0f + 5.0f + 6.0f + 7.0f + 8.0f);

    // A cosine oscillator of 4 frames on the alpha: A at the start, B at half the period.
    ASSERT_EQ(AttachOscillateController(kJoint, 0, kJointChannelAlpha, kOscillateCosine, 0, 0, 0, 1,
                                        1, 1, 4),
              1);
    const auto alpha = Run(5, kJointChannelAlpha);
    EXPECT_EQ(alpha[0][0], 1.0f);  // update 1 only moves the phase to 0
    EXPECT_NEAR(alpha[1][0], 0.5f, 1e-3f);
    EXPECT_NEAR(alpha[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(alpha[4][0], 0.0f, 1e-6f);
}

TEST_F(UpdatersTest, ZeroPeriodsAndDurationsAndBadLayersAreHandled) {
    // Periods and durations below 1 count as 1: values stay finite.
    ASSERT_EQ(AttachOscillateController(kJoint, 0, kJointChannelScale, kOscillateSawtooth, 2, 2, 2,
                                        4, 4, 4, 0),
              1);
    ASSERT_EQ(AttachAdvanceController(kJoint, 1, 1, 1.0f, 3.0f, 0), 1);
    const auto scale = Run(3, kJointChannelScale);
    const auto position = Run(1, kJointChannelPosition, 1);
    for (float v : scale[2])
        EXPECT_TRUE(std::isfinite(v));
    for (float v : position[0])
        EXPECT_TRUE(std::isfinite(v));
    // The forward mover goes along -z of its reference layer, at the end speed once done.
    EXPECT_NEAR(position[0][2], -(1.0f + 3.0f + 3.0f + 3.0f), 1e-5f);

    // Face motion and the forward mover name layers of the same joint: 0..7 only.
    EXPECT_EQ(AttachFaceMotionController(kJoint, 0, kTurnYawOnly, 8, 0.5f), -1);
    EXPECT_EQ(AttachFaceMotionController(kJoint, 0, kTurnYawOnly, -1, 0.5f), -1);
    EXPECT_EQ(AttachAdvanceController(kJoint, 0, 8, 1, 1, 1), -1);
    EXPECT_EQ(AttachAdvanceController(kJoint, 8, 0, 1, 1, 1), -1);
    EXPECT_EQ(AttachTweenController(kJoint, 0, 0, 0, 0, 1, 1, 1, 1, 1),
              -1);  // slot 0 is the renderable's
    EXPECT_EQ(AttachTweenController(kJoint, 0, 7, 0, 0, 1, 1, 1, 1, 1), -1);
    EXPECT_FALSE(Holds(kJointChannelRotation));
}

TEST_F(UpdatersTest, FacePointTurnsAtItsSpeedAndLandsOnTheGoalWithoutOvershoot) {
    // The point lies straight ahead (yaw 0); the layer starts turned 10 degrees away.
    Layer()->rotation[1] = 10.0f * 3.14159f / 180.0f;
    ASSERT_EQ(AttachFacePointController(kJoint, 0, 4.0f, 0, 0, -10, kTurnYawOnly), 1);
    std::vector<float> yaw;
    for (int32_t i = 0; i < 4; ++i) {
        UpdateJoint(kJoint);
        yaw.push_back(Layer()->rotation[1] * 180.0f / 3.14159f);
    }
    EXPECT_NEAR(yaw[0], 6.0f, 0.02f);
    EXPECT_NEAR(yaw[1], 2.0f, 0.02f);
    EXPECT_EQ(yaw[2], 0.0f);  // a step of 4 over the remaining 2 lands on the goal
    EXPECT_EQ(yaw[3], 0.0f);

    // A speed larger than the whole turn lands at once; the pitch follows in pitch mode.
    Layer()->rotation[1] = -20.0f * 3.14159f / 180.0f;
    ASSERT_EQ(AttachFacePointController(kJoint, 0, 90.0f, 0, 10, -10, kTurnAlsoPitch), 1);
    UpdateJoint(kJoint);
    EXPECT_EQ(Layer()->rotation[1], 0.0f);
    EXPECT_NEAR(Layer()->rotation[0] * 180.0f / 3.14159f, 45.0f * 6.28f / 6.2831853f, 0.05f);
    EXPECT_EQ(Layer()->rotation[2], 0.0f);
}

TEST_F(UpdatersTest, FaceMotionTurnsTowardsTheDirectionOfTravel) {
    ASSERT_EQ(AttachFaceMotionController(kJoint, 0, kTurnYawOnly, 0, 1.0f), 1);
    Layer()->position[0] = 1.0f;  // moved along +x since the attach
    UpdateJoint(kJoint);
    // atan2(1, 0) + pi, wrapped: facing -x is turning by -pi/2.
    EXPECT_NEAR(Layer()->rotation[1], WrapAngle(1.570795f + 3.14159f), 1e-5f);
    UpdateJoint(kJoint);  // not moved: the goal stays
    EXPECT_NEAR(Layer()->rotation[1], WrapAngle(1.570795f + 3.14159f), 1e-5f);
}

TEST_F(UpdatersTest, ARealTimeJointStepsOneAFrameWhateverTheGameSpeedAndKeepsItsWordFromAttach) {
    GetGameSpeed()->factor = 0.5f;
    ASSERT_EQ(CreateJoint(2, 0, nullptr), 2);
    GetJoint(kJoint)->realTime = 1;
    ASSERT_EQ(AttachTweenController(kJoint, 0, kJointChannelPosition, 0, 0, 1, 4, 0, 0, 4), 1);
    ASSERT_EQ(AttachTweenController(2, 0, kJointChannelPosition, 0, 0, 1, 4, 0, 0, 4), 1);
    // Changing the word afterwards changes neither controller.
    GetJoint(kJoint)->realTime = 0;
    GetJoint(2)->realTime = 1;
    for (int32_t i = 0; i < 3; ++i) {
        UpdateJoint(kJoint);
        UpdateJoint(2);
    }
    EXPECT_EQ(GetJointLayer(kJoint, 0)->position[0], 2.0f);  // elapsed -1 + 3 x 1.0
    EXPECT_EQ(GetJointLayer(2, 0)->position[0], 0.5f);       // elapsed -1 + 3 x 0.5
    UpdateJoint(kJoint);
    UpdateJoint(kJoint);
    EXPECT_FALSE(HasJointController(kJoint, 0, kJointChannelPosition));
}

TEST_F(UpdatersTest, TheCameraRotationIsCopiedEveryUpdate) {
    ASSERT_EQ(AttachCameraRotationController(kJoint, 3, 7), 1);
    JointSetCameraRotation(0.1f, 0.2f, 0.3f);
    UpdateJoint(kJoint);
    EXPECT_EQ(Layer(3)->rotation[1], 0.2f);
    JointSetCameraRotation(0.4f, 0.5f, 0.6f);
    UpdateJoint(kJoint);
    EXPECT_EQ(Layer(3)->rotation[2], 0.6f);
    EXPECT_TRUE(Holds(kJointChannelRotation, 3));
}

TEST(EaseTest, EaseValueAndEaseArcValueKeepTheirEndsAndShapes) {
    const struct {
        uint32_t mode;
        float elapsed, expected;
    } cases[] = {
        {0, 5, 0.5f},
        {1, 5, 1.0f - std::sin(0.5f * 1.570795f + 1.570795f)},
        {2, 5, std::sin(0.5f * 1.570795f)},
        {4, 5, 0.5f},
        {4, 2.5f, (1.0f - std::sin(0.25f * 3.14159f + 1.570795f)) * 0.5f},
        {8, 2.5f, std::sin(0.25f * 3.14159f) * 0.5f},
        {3, 5, 0.0f},
        {0, 10, 1.0f},
        {7, 12, 1.0f},
        {2, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EaseValue(c.mode, c.elapsed, 10), c.expected, 1e-5f) << c.mode;
    EXPECT_EQ(EaseArcValue(4, 0, 10, 0.5f, 3), 8.0f);  // the raised midpoint
    EXPECT_EQ(EaseArcValue(0, 2, 6, 1.5f, 3), 6.0f);
    EXPECT_EQ(EaseArcValue(0, 2, 6, -1, 3), 2.0f);
    EXPECT_NEAR(EaseArcValue(0, 0, 10, 0.5f, 3), 8.0f, 1e-5f);
}

}  // namespace

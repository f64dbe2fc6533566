#include "SystemLayer/highend/zel/Easing.h"

#include <gtest/gtest.h>

namespace {

EaseCurve Curve(uint32_t type, float time, float extra = 0.0f) {
    return EaseCurve{type, 0.0f, 10.0f, time, 2.0f, extra, 0.0f};
}

// Every shape from 0 to 10 over 2 s, at its ends, outside them, and at a quarter, half and
// three quarters of the way. The middle values are worked out by hand from the shapes'
// constants 1.570795 and 3.14159.
TEST(EasingTest, EveryShapeAtItsEndsAndMiddle) {
    struct Case {
        uint32_t type;
        float quarter, half, threeQuarters;
    };
    const Case cases[] = {
        {kEaseLinear, 2.5f, 5.0f, 7.5f},
        {kEaseSineOut, 3.826831f, 7.071063f, 9.238792f},
        {kEaseSineIn, 0.761198f, 2.928918f, 6.173144f},
        {kEaseSineInOut, 1.464459f, 5.0f, 8.535532f},
        {kEaseSineOutIn, 3.535532f, 5.0f, 6.464459f},
        // Codes that are no shape hold the start value until the end.
        {0, 0.0f, 0.0f, 0.0f},
        {3, 0.0f, 0.0f, 0.0f},
        {32, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EaseCurve curve = Curve(c.type, 0.0f);
        EXPECT_EQ(EaseCurveEvaluate(&curve), 0.0f);
        curve.time = -1.0f;
        EXPECT_EQ(EaseCurveEvaluate(&curve), 0.0f);
        curve.time = 2.0f;
        EXPECT_EQ(EaseCurveEvaluate(&curve), 10.0f);
        curve.time = 50.0f;
        EXPECT_EQ(EaseCurveEvaluate(&curve), 10.0f);
        curve.time = 0.5f;
        EXPECT_NEAR(EaseCurveEvaluate(&curve), c.quarter, 1e-4f);
        curve.time = 1.0f;
        EXPECT_NEAR(EaseCurveEvaluate(&curve), c.half, 1e-4f);
        curve.time = 1.5f;
        EXPECT_NEAR(EaseCurveEvaluate(&curve), c.threeQuarters, 1e-4f);
        EXPECT_EQ(EaseCurveEvaluateAt(&curve, 1.0f), 10.0f);
        EXPECT_EQ(EaseCurveEvaluateAt(&curve, 0.0f), 0.0f);
    }
}

TEST(EasingTest, ProgressOfTheTwoPartShapes) {
    // Halfway falls just short of 0.5, since sin(3.14159) is not quite 0.
    EXPECT_NEAR(EaseCurveProgress(kEaseSineInOut, 1.0f, 2.0f), 0.4999987f, 1e-7f);
    EXPECT_NEAR(EaseCurveProgress(kEaseSineInOut, 0.5f, 2.0f), 0.146446f, 1e-5f);
    EXPECT_NEAR(EaseCurveProgress(kEaseSineOutIn, 0.5f, 2.0f), 0.353553f, 1e-5f);
    EXPECT_EQ(EaseCurveProgress(kEaseSineOutIn, 3.0f, 2.0f), 1.0f);
    EXPECT_EQ(EaseCurveProgress(kEaseLinear, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(EaseCurveProgress(7, 1.0f, 2.0f), 0.0f);
}

TEST(EasingTest, BumpRidesOnTheStraightLineOrMovesTheMidpoint) {
    // Linear at half time with a bump of 2: 5 + sin(1.570795) x 2.
    EaseCurve linear = Curve(kEaseLinear, 1.0f, 2.0f);
    EXPECT_NEAR(EaseCurveEvaluate(&linear), 7.0f, 1e-4f);
    // In-out: the midpoint moves to 2 + 5 = 7 and the halves run straight to it.
    EaseCurve inOut = Curve(kEaseSineInOut, 1.0f, 2.0f);
    EXPECT_NEAR(EaseCurveEvaluate(&inOut), 6.999982f, 1e-5f);
    inOut.time = 0.5f;
    EXPECT_NEAR(EaseCurveEvaluate(&inOut), 2.050243f, 1e-4f);
    // Both ends stay where they are.
    EXPECT_EQ(EaseCurveValue(kEaseSineOutIn, 0.0f, 10.0f, 1.0f, 2.0f), 10.0f);
    EXPECT_EQ(EaseCurveValue(kEaseSineOutIn, 0.0f, 10.0f, 0.0f, 2.0f), 0.0f);
}

TEST(EasingTest, ZeroDurationStandsAtTheEnd) {
    EaseCurve curve{kEaseSineIn, 3.0f, 8.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_EQ(EaseCurveEvaluate(&curve), 8.0f);
    curve.time = 5.0f;
    EXPECT_EQ(EaseCurveEvaluate(&curve), 8.0f);
}

}  // namespace

/*
 * Pins down the conventions of the vector, matrix and angle helpers with small hand-computed
 * cases. Matrices are sixteen floats stored column by column, with the translation in elements 12
 * to 14, and act on column vectors, so the right factor of a product applies first. The builders
 * write to the matrix given and return its address, which lets the tests nest calls. Many
 * geometric checks push a point through Apply and compare the result, since that shows the
 * direction of a turn or axis as well as its size.
 */
#include "DeviceLayer/VectorMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "support/RecordingGraphicsDevice.h"

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectPoint(const float* actual, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

void ExpectIdentity(const Matrix44& m, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f, tolerance) << "element " << i;
    }
}

// The image of the point (x, y, z, 1).
std::array<float, 4> Apply(const Matrix44& m, float x, float y, float z) {
    std::array<float, 4> out{};
    Matrix44TransformXYZW(out.data(), &m, x, y, z, 1.0f);
    return out;
}

// The angle is taken in millionths: 7.0 is 7000000, which leaves 720000 over 6280000. A remainder
// beyond half a turn is shifted by 6279000, so 3200000 becomes -3079000; the expected values carry
// that thousandth and need it at this tolerance.
TEST(VectorMathTest, WrapAngleFoldsInMicroRadians) {
    struct Case {
        float angle, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {3.2f, -3.079f},
        {-3.2f, 3.079f},
        {7.0f, 0.72f},
        {-7.0f, -0.72f},
        {3.14f, 3.14f},
        {1.5f, 1.5f},
        // Past the 32-bit micro-radian range the same remainder is taken exactly:
        // 3e9 - 477 x 6280000 = 4440000, folded to -1839000.
        {3000.0f, -1.839f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WrapAngle(c.angle), c.expected, 1e-5f) << c.angle;
}

TEST(VectorMathTest, WrapAngleOfHugeOrNonFiniteAnglesStaysInRange) {
    // 3e38 is close to the float maximum, so multiplying it by a million gives infinity; the
    // result must still be finite. Infinity and NaN come out as 0.
    for (float angle : {1e10f, -1e10f, 3e38f, -3e38f, kInf, -kInf, kNaN}) {
        const float wrapped = WrapAngle(angle);
        EXPECT_TRUE(std::isfinite(wrapped)) << angle;
        EXPECT_LE(std::fabs(wrapped), 3.14f + 1e-6f) << angle;
    }
    EXPECT_EQ(WrapAngle(kNaN), 0.0f);
    EXPECT_EQ(WrapAngle(kInf), 0.0f);
    EXPECT_TRUE(std::isfinite(AngleDifference(kNaN, 3e38f)));
}

// Both angles are wrapped before b - a is taken, and the difference is then folded by 2 pi. For
// 0.1 and 6.3 the second wraps to 0.02, giving -0.08; for 3 and -3 the difference -6 becomes -6 +
// 6.28318 = 0.28318. A NaN counts as 0, so the last case gives 1 - 0 = 1.
TEST(VectorMathTest, AngleDifferenceTakesTheShortWay) {
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {
        {3.0f, -3.0f, 0.28318f}, {-3.0f, 3.0f, -0.28318f}, {0.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, -1.0f},     {0.1f, 6.3f, -0.08f},     {kNaN, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, 1e-5f) << c.a << " " << c.b;
    }
}

TEST(VectorMathTest, LagrangeInterpolation) {
    const float xs[] = {0.0f, 1.0f, 2.0f};
    // The samples lie on y = x squared, which three points fix exactly, so the value at 3, outside
    // the samples, is 9 as well. A count of 0 or less gives 0.
    const float ys[] = {0.0f, 1.0f, 4.0f};
    EXPECT_NEAR(LagrangeInterpolate(xs, ys, 3, 3.0f), 9.0f, 1e-5f);
    EXPECT_NEAR(LagrangeInterpolate(xs, ys, 3, 1.5f), 2.25f, 1e-5f);
    EXPECT_EQ(LagrangeInterpolate(xs, ys, 0, 3.0f), 0.0f);
    EXPECT_EQ(LagrangeInterpolate(xs, ys, -1, 3.0f), 0.0f);
    // Equal abscissae leave their factor out instead of dividing by zero: 2 + 3.
    const float same[] = {1.0f, 1.0f};
    const float values[] = {2.0f, 3.0f};
    EXPECT_EQ(LagrangeInterpolate(same, values, 2, 5.0f), 5.0f);
}

// Cutting a side moves the texture coordinate by the same share of the quad: in the left case 10
// of 20 units go, so u starts at 0.5. A quad wholly outside is reported, but its positions and
// coordinates stay as given.
TEST(VectorMathTest, ClipRectUv) {
    struct Case {
        const char* what;
        float posMin[2], posMax[2];
        int32_t result;
        float newPosMin[2], newPosMax[2], uvMin[2], uvMax[2];
    };
    // Clip rectangle 0..100 x 0..50, texture 0..1 on every quad.
    const Case cases[] = {
        {"inside", {10, 10}, {20, 20}, kClipUntouched, {10, 10}, {20, 20}, {0, 0}, {1, 1}},
        {"left", {-10, 0}, {10, 20}, kClipClipped, {0, 0}, {10, 20}, {0.5f, 0}, {1, 1}},
        {"outside", {101, 0}, {120, 20}, kClipOutside, {101, 0}, {120, 20}, {0, 0}, {1, 1}},
        {"above", {0, -30}, {10, -1}, kClipOutside, {0, -30}, {10, -1}, {0, 0}, {1, 1}},
        // Cut a quarter from each side: the right cut is a third of what the left left.
        {"both",
         {-50, -25},
         {150, 75},
         kClipClipped,
         {0, 0},
         {100, 50},
         {0.25f, 0.25f},
         {0.75f, 0.75f}},
    };
    const float clipMin[2] = {0, 0};
    const float clipMax[2] = {100, 50};
    for (const Case& c : cases) {
        float posMin[2] = {c.posMin[0], c.posMin[1]};
        float posMax[2] = {c.posMax[0], c.posMax[1]};
        float uvMin[2] = {0, 0};
        float uvMax[2] = {1, 1};
        EXPECT_EQ(ClipRectUv(clipMin, clipMax, posMin, posMax, uvMin, uvMax), c.result) << c.what;
        for (int k = 0; k < 2; ++k) {
            EXPECT_FLOAT_EQ(posMin[k], c.newPosMin[k]) << c.what;
            EXPECT_FLOAT_EQ(posMax[k], c.newPosMax[k]) << c.what;
            EXPECT_NEAR(uvMin[k], c.uvMin[k], 1e-6f) << c.what;
            EXPECT_NEAR(uvMax[k], c.uvMax[k], 1e-6f) << c.what;
        }
    }
}

TEST(VectorMathTest, RotationsTurnTheAxesRightHanded) {
    Matrix44 m;
    auto p = Apply(*Matrix44RotateZ(&m, kHalfPi), 1, 0, 0);
    ExpectPoint(p.data(), 0, 1, 0);
    p = Apply(*Matrix44RotateX(&m, kHalfPi), 0, 1, 0);
    ExpectPoint(p.data(), 0, 0, 1);
    p = Apply(*Matrix44RotateY(&m, kHalfPi), 0, 0, 1);
    ExpectPoint(p.data(), 1, 0, 0);
    EXPECT_FLOAT_EQ(Matrix44RotateX(&m, 0.5f)->m[6], std::sin(0.5f));
    EXPECT_FLOAT_EQ(Matrix44RotateY(&m, 0.5f)->m[8], std::sin(0.5f));
    EXPECT_FLOAT_EQ(Matrix44RotateZ(&m, 0.5f)->m[4], -std::sin(0.5f));
}

TEST(VectorMathTest, PreOperationsMultiplyFromTheLeft) {
    Matrix44 in;
    // Uneven scale, three different angles and an offset make the product depend on its order, so
    // a multiplication from the wrong side would show.
    BuildTransformMatrixInto(&in, 1, -2, 3, 0.3f, -0.7f, 1.1f, 2, 0.5f, 3);
    Matrix44 builder, expected, out;
    struct Case {
        Matrix44* (*pre)(Matrix44*, const Matrix44*, float);
        Matrix44* (*build)(Matrix44*, float);
    };
    for (const Case& c :
         {Case{Matrix44PreRotateX, Matrix44RotateX}, Case{Matrix44PreRotateY, Matrix44RotateY},
          Case{Matrix44PreRotateZ, Matrix44RotateZ}}) {
        Matrix44Mul(&expected, c.build(&builder, 0.9f), &in);
        c.pre(&out, &in, 0.9f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(out.m[i], expected.m[i], 1e-5f) << i;
    }
    const float scale[3] = {2, 3, 4};
    Matrix44Mul(&expected, Matrix44Scale(&builder, scale), &in);
    // The scale and translate forms are called with output and input the same, so they must not
    // read an element they have already overwritten.
    out = in;
    Matrix44PreScale(&out, &out, 2, 3, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out.m[i], expected.m[i], 1e-5f) << i;
    Matrix44Mul(&expected, Matrix44Translation(&builder, 5, 6, 7), &in);
    out = in;
    Matrix44PreTranslate(&out, &out, 5, 6, 7);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out.m[i], expected.m[i], 1e-5f) << i;
}

TEST(VectorMathTest, ProductsApplyTheRightFactorFirstAndMayAlias) {
    Matrix44 t, s, product;
    const float two[3] = {2, 2, 2};
    // The nested calls also fill t and s, which the aliasing checks below reuse. The point (1, 1,
    // 1) is scaled to (2, 2, 2) and then moved to (3, 4, 5).
    Matrix44Mul(&product, Matrix44Translation(&t, 1, 2, 3), Matrix44Scale(&s, two));
    auto p = Apply(product, 1, 1, 1);
    ExpectPoint(p.data(), 3, 4, 5);
    // out = a and out = b give the same product.
    Matrix44 a = t;
    Matrix44Multiply(&a, &a, &s);
    Matrix44 b = s;
    Matrix44Mul(&b, &t, &b);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.m[i], product.m[i]);
        EXPECT_EQ(b.m[i], product.m[i]);
    }
    float v[4] = {1, 1, 1, 1};
    Matrix44TransformVec4(v, &product, v);
    ExpectPoint(v, 3, 4, 5);
    EXPECT_EQ(v[3], 1.0f);
}

TEST(VectorMathTest, BuildTransformScalesThenRotatesZXYThenTranslates) {
    const Matrix44* m = BuildTransformMatrix(1, 2, 3, 0, 0, 0, 2, 2, 2);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m->m[i], expected[i]) << i;

    // (1, 0, 0) scaled to (2, 0, 0), about z to (0, 2, 0), about x to (0, 0, 2), about y to
    // (2, 0, 0), moved to (7, 6, 7).
    Matrix44 into;
    BuildTransformMatrixInto(&into, 5, 6, 7, kHalfPi, kHalfPi, kHalfPi, 2, 3, 4);
    auto p = Apply(into, 1, 0, 0);
    ExpectPoint(p.data(), 7, 6, 7);

    float position[3], scale[3];
    Matrix44GetPosition(&into, position);
    ExpectPoint(position, 5, 6, 7);
    // Rotation keeps the length of an axis, so the scale can be read back as the lengths of the
    // three rotated columns.
    Matrix44GetScale(&into, scale);
    ExpectPoint(scale, 2, 3, 4);
}

TEST(VectorMathTest, MatrixTimesItsInverseIsTheIdentity) {
    Matrix44 m, inverse, product;
    BuildTransformMatrixInto(&m, 10, -20, 30, 0.4f, 1.3f, -2.2f, 1.5f, 0.25f, 3);
    Matrix44Inverse(&inverse, &m);
    ExpectIdentity(*Matrix44Mul(&product, &m, &inverse), 1e-5f);
    ExpectIdentity(*Matrix44Mul(&product, &inverse, &m), 1e-5f);

    Matrix44Perspective(&m, 1.0f, 16.0f / 9.0f, 0.5f, 500.0f);
    Matrix44SetInverse(&inverse, &m);
    ExpectIdentity(*Matrix44Mul(&product, &m, &inverse), 1e-4f);

    // A matrix without an inverse is not reported by an error here; the result simply stops being
    // finite.
    Matrix44 zero{};
    Matrix44Inverse(&inverse, &zero);
    EXPECT_FALSE(std::isfinite(inverse.m[0]));
}

TEST(VectorMathTest, PerspectiveMapsNearAndFarToTheClipRange) {
    Matrix44 m;
    Matrix44Perspective(&m, kHalfPi, 2.0f, 1.0f, 3.0f);
    // f = tan(pi/4) = 1: elements 0.5, 1, (1 + 3)/(1 - 3) = -2, -1, 2 x 1 x 3/(1 - 3) = -3.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << i;
    // With a vertical half angle of 45 degrees and aspect 2, the near plane at distance 1 is 4
    // wide and 2 high, so (2, 1, -1) is its top right corner. Apply returns clip coordinates,
    // which need the division by w, here 1.
    auto near = Apply(m, 2, 1, -1);
    EXPECT_NEAR(near[0] / near[3], 1.0f, 1e-6f);
    EXPECT_NEAR(near[1] / near[3], 1.0f, 1e-6f);
    EXPECT_NEAR(near[2] / near[3], -1.0f, 1e-6f);
    auto far = Apply(m, 0, 0, -3);
    EXPECT_NEAR(far[2] / far[3], 1.0f, 1e-6f);
}

TEST(VectorMathTest, OrthoMapsTheScreenToTheClipSquare) {
    Matrix44 m;
    // Bottom is 1080 and top is 0, so y grows downwards as on a screen and element 5 is negative.
    Matrix44Ortho(&m, 0, 1920, 1080, 0, -1, 1);
    const float expected[16] = {2.0f / 1920, 0,  0, 0, 0, -2.0f / 1080, 0, 0, 0, 0, -1,
                                0,           -1, 1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-7f) << i;
    auto topLeft = Apply(m, 0, 0, 0);
    ExpectPoint(topLeft.data(), -1, 1, 0);
    auto bottomRight = Apply(m, 1920, 1080, 0.5f);
    ExpectPoint(bottomRight.data(), 1, -1, -0.5f);
}

TEST(VectorMathTest, LookAtLooksDownNegativeZ) {
    Matrix44 m;
    const float eye[3] = {5, 0, 0};
    const float target[3] = {0, 0, 0};
    // The length is 2, so the result must not depend on the length of the up vector.
    const float up[3] = {0, 2, 0};
    Matrix44LookAt(&m, eye, target, up);
    auto centre = Apply(m, 0, 0, 0);
    ExpectPoint(centre.data(), 0, 0, -5);
    // From +x looking at the origin, +z lies to the left and +y above.
    auto left = Apply(m, 0, 0, 1);
    ExpectPoint(left.data(), -1, 0, -5);
    auto above = Apply(m, 0, 1, 0);
    ExpectPoint(above.data(), 0, 1, -5);
    EXPECT_EQ(m.m[15], 1.0f);
    EXPECT_EQ(m.m[3], 0.0f);
}

TEST(VectorMathTest, FrustumPlanesBoundTheView) {
    FrustumPlanes planes;
    FrustumPlanes::SetFromFov(&planes, kHalfPi, 1.0f, 1.0f, 100.0f);
    // Normals point outwards: a point is inside while it is on the non-positive side of each
    // plane. At distance 10 the half width is 10, so 9 is inside and 11 outside.
    auto inside = [&](float x, float y, float z) {
        for (const auto& p : planes.planes) {
            if (p[0] * x + p[1] * y + p[2] * z + p[3] > 0.0f) return false;
        }
        return true;
    };
    EXPECT_TRUE(inside(0, 0, -10));
    EXPECT_TRUE(inside(9, -9, -10));
    EXPECT_FALSE(inside(0, 0, -0.5f));
    EXPECT_FALSE(inside(0, 0, -200));
    EXPECT_FALSE(inside(-11, 0, -10));
    EXPECT_FALSE(inside(11, 0, -10));
    EXPECT_FALSE(inside(0, -11, -10));
    EXPECT_FALSE(inside(0, 11, -10));

    // The horizontal half angle is the vertical one times the aspect: pi/6 x 1.5 = pi/4.
    FrustumPlanes wide, copy;
    FrustumPlanes::SetFromFov(&wide, std::numbers::pi_v<float> / 3.0f, 1.5f, 1.0f, 100.0f);
    const float r = std::sqrt(0.5f);
    ExpectPoint(wide.planes[2], -r, 0, r);
    ExpectPoint(wide.planes[3], r, 0, r);
    FrustumPlanes::Copy(&copy, &wide);
    EXPECT_EQ(copy.planes[5][1], wide.planes[5][1]);
}

TEST(VectorMathTest, AnglesOfDirections) {
    float out[3] = {9, 9, 9};
    const float a[3] = {1, 2, 3};
    // Equal points have no direction: the call returns 1 and writes zeros over the preset nines.
    // For distinct points the direction runs from the second argument to the first.
    EXPECT_EQ(VectorToEuler(a, a, out), 1);
    ExpectPoint(out, 0, 0, 0);
    const float origin[3] = {0, 0, 0};
    const float front[3] = {0, 0, 1};
    EXPECT_EQ(VectorToEuler(front, origin, out), 0);
    ExpectPoint(out, 0, 0, 0);
    const float upFront[3] = {0, 1, 1};
    VectorToEuler(upFront, origin, out);
    ExpectPoint(out, std::numbers::pi_v<float> / 4.0f, 0, 0);
    const float side[3] = {1, 0, 0};
    VectorToEuler(side, origin, out);
    ExpectPoint(out, 0, kHalfPi, 0);

    Matrix44 m;
    Matrix44GetForwardAngles(Matrix44RotateY(&m, 0.5f), out);
    ExpectPoint(out, 0, 0.5f, 0);
    // Turning by 0.3 about x takes +z towards -y, yet the angle reported is +0.3, while
    // VectorToEuler above gave a positive x angle for a direction towards +y. Seen along +z, the x
    // angles of the two functions therefore have opposite signs.
    Matrix44GetForwardAngles(Matrix44RotateX(&m, 0.3f), out);
    ExpectPoint(out, 0.3f, 0, 0);
}

TEST(VectorMathTest, LengthsRoundingAndSharedValues) {
    EXPECT_FLOAT_EQ(Distance2D(1, 1, 4, 5), 5.0f);
    const float a[3] = {1, 2, 3};
    const float b[3] = {3, 5, 9};
    EXPECT_FLOAT_EQ(Distance3D(a, b), 7.0f);
    EXPECT_FLOAT_EQ(Length2D(-3, 4), 5.0f);
    EXPECT_FLOAT_EQ(Length3D(2, 3, 6), 7.0f);

    struct Case {
        float x, rounded;
    };
    // Halves round away from zero, and 1e20, far beyond the integer range, comes back unchanged.
    for (const Case& c :
         {Case{2.5f, 3}, Case{-2.5f, -3}, Case{2.4f, 2}, Case{-0.4f, 0}, Case{1e20f, 1e20f}}) {
        EXPECT_EQ(RoundFloat(c.x), c.rounded) << c.x;
    }

    ExpectPoint(GetOriginPoint(), 0, 0, 0);
    ExpectPoint(GetUpPoint(), 0, 1, 0);
    EXPECT_EQ(GetUpPoint()[3], 1.0f);
    // The identity is handed out by pointer. Writing through that pointer must not spoil it for
    // the next caller, so the next call has to deliver a clean identity again.
    Matrix44* shared = const_cast<Matrix44*>(GetIdentityMatrix());
    shared->m[3] = 7.0f;
    ExpectIdentity(*GetIdentityMatrix(), 0.0f);
}

TEST(VectorMathTest, FrameFactorIsNeverBelowOne) {
    struct Case {
        float delta, factor;
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.5f, 1.0f}, Case{1.0f, 1.0f},
                          Case{2.0625f, 2.0625f}, Case{20.0f, 20.0f}, Case{kNaN, 1.0f}}) {
        // GetFrameFactor takes no argument, so the delta reaches it through the device alive in
        // this scope. A NaN delta gives 1, like a delta below 1.
        velmora::test::RecordingGraphicsDevice device(60.0f, c.delta);
        EXPECT_EQ(GetFrameFactor(), c.factor) << c.delta;
    }
}

}  // namespace

/*
 * Checks a table of 128 matrices in which entries 64 to 127 are the matrix stack and the derived
 * products sit below them. Each fixture test builds its own stack object, changes the top by load,
 * multiply, push and pop, and reads results back by table index. Changes to the inputs reach the
 * derived entries when UpdateDerived runs. The last test uses the process-wide gfx functions
 * instead, and relies on no earlier code in the process having created that stack.
 */
#include "DeviceLayer/MatrixStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/RecordingAllocHooks.h"

namespace {

Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44Translation(&m, x, y, z);
    return m;
}

bool IsIdentity(const Matrix44& m) {
    Matrix44 identity;
    Matrix44Identity(&identity);
    // Compares exactly, without a tolerance, so a rounding error or a NaN in one element is enough
    // to fail.
    for (int i = 0; i < 16; ++i) {
        if (m.m[i] != identity.m[i]) return false;
    }
    return true;
}

class MatrixStackTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a stack without
    // its table.
    void SetUp() override { ASSERT_TRUE(stack_.Initialize()); }
    void TearDown() override { stack_.Finalize(); }
    Matrix44 Entry(uint32_t index) const {
        // Starts as zeros, so a failed read cannot pass for identity. EXPECT is needed because the
        // ASSERT macros work only in functions returning void.
        Matrix44 m{};
        EXPECT_TRUE(stack_.GetMatrix(index, &m));
        return m;
    }
    IWin32MatrixStack stack_;
};

TEST_F(MatrixStackTest, AFreshStackIsIdentityEverywhere) {
    for (uint32_t i = 0; i < kMatrixTableSize; ++i) EXPECT_TRUE(IsIdentity(Entry(i))) << i;
    stack_.UpdateDerived();
    for (uint32_t i = kMatrixModelView; i <= kMatrixModelViewProjectionInverse; ++i) EXPECT_TRUE(IsIdentity(Entry(i)));
    // Index 128 is one past the table. The call must fail and leave the caller's matrix alone, so
    // m[12] keeps its 1.
    Matrix44 untouched = Translation(1, 2, 3);
    EXPECT_FALSE(stack_.GetMatrix(128, &untouched));
    EXPECT_EQ(untouched.m[12], 1.0f);
    EXPECT_FALSE(stack_.GetMatrix(0, nullptr));
}

TEST_F(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt) {
    EXPECT_EQ(stack_.Pop(), 0u);
    EXPECT_EQ(stack_.GetDepth(), 0u);
    ASSERT_TRUE(stack_.LoadMatrix(Translation(1, 0, 0)));
    ASSERT_TRUE(stack_.Push());
    Matrix44 top{};
    ASSERT_TRUE(stack_.GetTop(&top));
    EXPECT_EQ(top.m[12], 1.0f);
    ASSERT_TRUE(stack_.LoadMatrix(Translation(5, 0, 0)));
    // Multiplying translation (5,0,0) by (0,2,0) gives 5 in m[12] and 2 in m[13]. The entry below
    // still holds 1, which the pop uncovers.
    stack_.MultiplyTop(Translation(0, 2, 0).m);
    ASSERT_TRUE(stack_.GetTop(&top));
    EXPECT_EQ(top.m[12], 5.0f);
    EXPECT_EQ(top.m[13], 2.0f);
    EXPECT_EQ(stack_.Pop(), 0u);
    ASSERT_TRUE(stack_.GetTop(&top));
    EXPECT_EQ(top.m[12], 1.0f);
    EXPECT_EQ(Entry(127).m[12], 0.0f) << "127 is stack entry 63";
}

TEST_F(MatrixStackTest, TheStackRefusesToGrowPastItsLastEntry) {
    // Depth counts pushes, not entries: 63 pushes fill 64 entries, and the refused push leaves the
    // depth and the top usable.
    for (int i = 0; i < 63; ++i) ASSERT_TRUE(stack_.Push()) << i;
    EXPECT_EQ(stack_.GetDepth(), 63u);
    EXPECT_FALSE(stack_.Push());
    EXPECT_EQ(stack_.GetDepth(), 63u);
    EXPECT_TRUE(stack_.LoadMatrix(Translation(0, 0, 9)));
    EXPECT_EQ(Entry(127).m[14], 9.0f);
    EXPECT_FALSE(stack_.SetStackEntry(64, Translation(1, 1, 1)));
    EXPECT_FALSE(stack_.LoadMatrix(static_cast<const Matrix44*>(nullptr)));
    // Addresses an entry counted from the stack's bottom, whatever the depth: entry 0 is
    // kMatrixStackBase even though the top is now entry 63.
    EXPECT_TRUE(stack_.SetStackEntry(0, Translation(4, 0, 0)));
    EXPECT_EQ(Entry(kMatrixStackBase).m[12], 4.0f);
}

TEST_F(MatrixStackTest, DerivedEntriesComeOnlyWithUpdateDerived) {
    stack_.SetView(Translation(0, 0, -5));
    EXPECT_TRUE(IsIdentity(Entry(kMatrixModelView)));
    stack_.UpdateDerived();
    for (uint32_t i : {kMatrixModelView, kMatrixViewProjection, kMatrixModelViewProjection}) {
        EXPECT_EQ(Entry(i).m[14], -5.0f) << i;
    }
    EXPECT_EQ(Entry(kMatrixModelViewInverse).m[14], 5.0f);

    stack_.SetPerspective(1.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    stack_.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    EXPECT_EQ(Entry(kMatrixViewProjection).m[14], -5.0f) << "stale until the next update";

    // A singular model leaves the inverses non-finite and everything else valid.
    Matrix44 flat = Translation(0, 0, 0);
    // A zero scale on x makes the determinant zero, so the inverse is not finite, while the
    // forward product's m[5] stays finite.
    flat.m[0] = 0.0f;
    stack_.LoadMatrix(flat);
    stack_.UpdateDerived();
    EXPECT_FALSE(std::isfinite(Entry(kMatrixModelInverse).m[0]));
    EXPECT_TRUE(std::isfinite(Entry(kMatrixModelViewProjection).m[5]));
}

TEST(MatrixStackFlat, CreatedOnceWithItsNamesAndReadThroughTheFlatFunctions) {
    Matrix44 out{};
    EXPECT_FALSE(gfxGetMatrix(0, &out)) << "no stack yet";
    velmora::test::RecordingAllocHooks hooks;
    ASSERT_TRUE(gfxCreateMatrixStack());
    const std::vector<std::string> names = {"MatrixStackGlobalInstance", "MatrixStackNativeInstance",
                                            "MatrixStackBuffer"};
    EXPECT_EQ(hooks.Names(), names);
    // Index 2 is the buffer because allocations are recorded in the order of the names above.
    EXPECT_EQ(hooks.Allocations()[2].size, 128 * sizeof(Matrix44));
    gfxGetMatrixStack()->LoadMatrix(Translation(3, 0, 0).m);
    gfxUpdateMatrices();
    EXPECT_TRUE(gfxGetTopMatrix(&out));
    EXPECT_EQ(out.m[12], 3.0f);
    EXPECT_TRUE(gfxGetMatrix(kMatrixModelView, &out));
    EXPECT_EQ(out.m[12], 3.0f);
    // The stack lives as long as the process; give its table back for the leak check.
    static_cast<IMatrixStack*>(gfxGetMatrixStack()->GetNative())->Finalize();
}

}  // namespace

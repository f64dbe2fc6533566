// The shared drawing calls as the primitives they record: vertex order, the dialog
// frame's columns, the gauge and scroll bar without a range, the fade at alpha 0, the
// digits and the button icons per language.
#include "Game/screens/ui/UiDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

// Each test hands its drawing calls to this helper as a lambda and checks the primitives that come
// back. Keeping is on only while the lambda runs, and the list is taken into a local vector before
// it goes off, so a test can hold several recordings side by side. The exact counts expected below
// rely on each recording holding only its own draws.
template <typename Draw>
std::vector<FakePrimDraw> Recorded(Draw draw) {
    FakePrimKeepDraws(true);
    draw();
    std::vector<FakePrimDraw> draws = FakePrimDraws();
    FakePrimKeepDraws(false);
    return draws;
}

// The destination rectangle of a recorded quad: left, top, right, bottom.
struct Box {
    // BoxOf fills this by position, so the order of the fields matters.
    float left, top, right, bottom;
};
// Relies on the strip order that the first test pins down: vertex 0 is bottom-left, 1 top-left and
// 2 bottom-right. Those three give all four edges, so vertex 3 is not read. It holds only for
// quads recorded in that order.
Box BoxOf(const FakePrimDraw& d) {
    return {d.vertices[0].x, d.vertices[1].y, d.vertices[2].x, d.vertices[0].y};
}

// Lends two fake textures to the drawing code as its shared ones. They are members of the fixture,
// so the pointers must be taken back before the fixture is destroyed.
class UiDraw : public ::testing::Test {
protected:
    // The device texture that MakeReady stores is just the wrapper's own address cast to the
    // pointer type. It serves as a non-null mark and must not be dereferenced.
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        SceneHost::InstallTestFont(1);
        common.MakeReady();
        number.MakeReady();
        uiSetSharedTexturesForTest(&common.texture, &number.texture);
    }
    void TearDown() override {
        uiSetSharedTexturesForTest(nullptr, nullptr);
        // The icon test switches the language, which outlives a fixture, so it goes back to 1 for
        // whatever runs next.
        SlSetLanguage(1);
    }
    FakeTexture common{1280, 1280, false};
    FakeTexture number{960, 272, false};
};

TEST_F(UiDraw, AQuadRunsBottomLeftTopLeftBottomRightTopRight) {
    // The arguments come in pairs: left and right, top and bottom, then after the depth the same
    // pairs for u and v, and last the colour with alpha.
    const auto draws = Recorded([&] {
        uiDrawQuad(10, 30, 100, 140, 0.5f, 0.25f, 0.75f, 0.125f, 0.5f, 1, 0.5f, 0.25f, 0.8f,
                   &common.texture);
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, kPrimTriangleStrip);
    EXPECT_EQ(draws[0].texture, &common.texture);
    const float expected[4][4] = {
        {10, 140, 0.25f, 0.5f}, {10, 100, 0.25f, 0.125f}, {30, 140, 0.75f, 0.5f}, {30, 100, 0.75f, 0.125f}};
    for (int i = 0; i < 4; ++i) {
        const PrimVertex& v = draws[0].vertices[i];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.u, expected[i][2]) << i;
        EXPECT_EQ(v.v, expected[i][3]) << i;
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.w, 1.0f);
        EXPECT_EQ(v.g, 0.5f);
        EXPECT_EQ(v.a, 0.8f);
    }
    // A texture still loading draws the quad untextured; the sprite helpers draw nothing.
    FakeTexture loading(64, 64, false);
    const auto untextured = Recorded([&] {
        uiDrawQuad(0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, &loading.texture);
        uiDrawSprite(0, 0, 0, 0, 0, 8, 8, 1, &loading.texture);
        uiDrawTexture(0, 0, 0, 1, &loading.texture);
    });
    // Three calls, one primitive: the single draw left is the plain quad.
    ASSERT_EQ(untextured.size(), 1u);
    EXPECT_EQ(untextured[0].texture, nullptr);
}

TEST_F(UiDraw, AFrameOfInnerWidth300HasColumns48_150_0_150_48Over396) {
    // The two fixed pieces want 205 each, 410 together, which is more than 300. Each is cut to 300
    // / 2 = 150 and nothing remains for the middle, so 4 columns by 5 rows give 20 draws.
    const auto draws = Recorded([&] { uiDrawWindowFrame(500, 300, 0, 300, 200, 1.0f); });
    // Rows 48, 77, 46, 77, 48; the middle column of width 0 is skipped.
    ASSERT_EQ(draws.size(), 20u);
    // Holds widths, not positions. Pieces are recorded row by row, so draws 0 to 3 are the top row
    // from left to right.
    std::vector<float> columnEdges;
    for (int c = 0; c < 4; ++c)
        columnEdges.push_back(BoxOf(draws[c]).right - BoxOf(draws[c]).left);
    EXPECT_EQ(columnEdges, (std::vector<float>{48, 150, 150, 48}));
    EXPECT_EQ(BoxOf(draws[0]).left, 452.0f);
    EXPECT_EQ(BoxOf(draws[0]).top, 252.0f);
    EXPECT_EQ(BoxOf(draws[3]).right - BoxOf(draws[0]).left, 396.0f);
    // The last draw is the bottom-right corner: 300 + 200 inner height + 48 border = 548.
    EXPECT_EQ(BoxOf(draws[19]).bottom, 548.0f);
    // The top-left piece is skin (0, 272, 48, 48): texels (0, 544) to (96, 640).
    EXPECT_FLOAT_EQ(draws[0].vertices[1].v, 544.0f / 1280.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].u, 96.0f / 1280.0f);
    // The second-column piece keeps its whole 205-unit skin width, stretched to 150.
    EXPECT_FLOAT_EQ(draws[1].vertices[0].u, 96.0f / 1280.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[2].u, 506.0f / 1280.0f);

    // Wide enough for both fixed pieces: 48, 205, 90, 205, 48.
    const auto wide = Recorded([&] { uiDrawWindowFrame(0, 0, 0, 500, 160, 1.0f); });
    // Here no piece drops out: 500 - 2 * 205 = 90 for the middle column and 160 - 2 * 77 = 6 for
    // the middle row, so all 5 by 5 are drawn.
    ASSERT_EQ(wide.size(), 25u);
    EXPECT_EQ(BoxOf(wide[2]).right - BoxOf(wide[2]).left, 90.0f);
    // No alpha, or no texture: nothing.
    EXPECT_TRUE(Recorded([&] { uiDrawWindowFrame(0, 0, 0, 300, 200, 0.0f); }).empty());
    uiSetSharedTexturesForTest(nullptr, &number.texture);
    EXPECT_TRUE(Recorded([&] { uiDrawWindowFrame(0, 0, 0, 300, 200, 1.0f); }).empty());
}

TEST_F(UiDraw, GaugesWithoutAFractionOrAMaximumDrawNoFill) {
    // Fraction 0.5: the fill, the three frame pieces and the knob.
    const auto half = Recorded([&] { uiDrawGauge(0.5f, 100, 200, 0, 416, 1.0f, true); });
    ASSERT_EQ(half.size(), 5u);
    // The fill is inset by 8 at either end, so its full length is 416 - 16 = 400. Half of that is
    // 200, running from 108 to 308.
    EXPECT_EQ(BoxOf(half[0]).left, 108.0f);
    EXPECT_EQ(BoxOf(half[0]).right, 308.0f);
    EXPECT_FLOAT_EQ(half[0].vertices[2].u, 296.0f / 1280.0f);
    EXPECT_EQ(BoxOf(half[2]).right - BoxOf(half[2]).left, 352.0f) << "the frame's middle";
    EXPECT_EQ(BoxOf(half[4]).left, 308.0f - 48.0f) << "the knob centred at the fraction";
    EXPECT_EQ(BoxOf(half[4]).top, 208.0f - 48.0f);

    // A maximum of 0 has to act like fraction 0 instead of being divided by. The knob then rests
    // at the start of the fill, x = 108.
    for (const auto& draws :
         {Recorded([&] { uiDrawGauge(0.0f, 100, 200, 0, 416, 1.0f, true); }),
          Recorded([&] { uiDrawGaugeValue(3, 0, 100, 200, 0, 416, 1.0f, true); })}) {
        ASSERT_EQ(draws.size(), 4u) << "frame and knob, no fill";
        EXPECT_EQ(BoxOf(draws[3]).left, 108.0f - 48.0f);
    }
    // The last argument switches the knob; without it only the three frame pieces remain.
    EXPECT_EQ(Recorded([&] { uiDrawGaugeValue(3, 0, 100, 200, 0, 416, 1.0f, false); }).size(), 3u);
}

TEST_F(UiDraw, ScrollBarsWithoutPositionsOrPastTheirCountDrawNoKnob) {
    const auto track = Recorded([&] { uiDrawScrollTrack(100, 50, 0, 400, 1.0f, &common.texture); });
    ASSERT_EQ(track.size(), 6u) << "caps and middle, each from both texel columns";
    EXPECT_EQ(BoxOf(track[0]).left, 84.0f);
    EXPECT_EQ(BoxOf(track[0]).right, 116.0f);
    EXPECT_FLOAT_EQ(track[0].vertices[0].u, 32.0f / 1280.0f);
    EXPECT_FLOAT_EQ(track[1].vertices[0].u, 0.0f);
    // The lower cap lies beyond the given length, adding 16 below y + 400.
    EXPECT_EQ(BoxOf(track[5]).bottom, 50.0f + 400.0f + 16.0f);

    // Six draws are the track alone. A count of 0 must not reach the division by the count, and
    // index 6 lies past a count of 5.
    EXPECT_EQ(Recorded([&] { uiDrawScrollBar(0, 0, 100, 50, 0, 400, 1.0f); }).size(), 6u);
    EXPECT_EQ(Recorded([&] { uiDrawScrollBar(6, 5, 100, 50, 0, 400, 1.0f); }).size(), 6u);
    // Index 2 of 7: 2 * 384 / 7 = 109 (truncated), centred at y + 8 + 109.
    const auto knob = Recorded([&] { uiDrawScrollBar(2, 7, 100, 50, 0, 400, 1.0f); });
    ASSERT_EQ(knob.size(), 7u);
    // The travel is 400 - 16 = 384, and 48 is half the knob's size. The top comes to 50 + 8 + 109
    // - 48 = 119.
    EXPECT_EQ(BoxOf(knob[6]).top, 50.0f + 8.0f + 109.0f - 48.0f);
    EXPECT_EQ(BoxOf(knob[6]).left, 99.0f - 48.0f);
    // A knob given above the screen's top stands at 0, opaque at depth 0.
    const auto at = Recorded([&] { uiDrawScrollBarAt(-30, 100, 50, 0.5f, 400, 0.5f); });
    ASSERT_EQ(at.size(), 7u);
    // The limit applies to the knob's centre, so -30 becomes 0 and its upper half still reaches up
    // to -48. The limit is the screen's edge, not the track's top at 50.
    EXPECT_EQ(BoxOf(at[6]).top, -48.0f);
    EXPECT_EQ(at[6].vertices[0].a, 1.0f);
    EXPECT_EQ(at[6].vertices[0].z, 0.0f);
}

// Unlike the window frame, which records nothing at alpha 0, the fade does not skip its draw.
TEST_F(UiDraw, AFadeAtAlphaZeroIsStillRecordedOverTheWholeScreen) {
    const auto draws = Recorded([] { uiDrawFade(0.1f, 0.2f, 0.3f, 0.0f); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, nullptr);
    const Box box = BoxOf(draws[0]);
    EXPECT_EQ(box.left, 0.0f);
    EXPECT_EQ(box.top, 0.0f);
    EXPECT_EQ(box.right, 1920.0f);
    EXPECT_EQ(box.bottom, 1080.0f);
    EXPECT_EQ(draws[0].vertices[3].b, 0.3f);
    EXPECT_EQ(draws[0].vertices[3].a, 0.0f);
}

TEST_F(UiDraw, DigitsComeFromTheirSetsCellAndNothingElseDraws) {
    UiDigitCell cell{};
    // Set 3 is the last one; 4 is refused through the return value.
    EXPECT_TRUE(uiDigitCell(3, &cell));
    EXPECT_EQ(cell.y, 192.0f);
    EXPECT_EQ(cell.width, 80.0f);
    EXPECT_FALSE(uiDigitCell(4, &cell));

    // Digit 3 of set 1, centred on (400, 300).
    const auto draws = Recorded([] { uiDrawDigit(1, 3, 400, 300, 0, 0.5f, 0.5f, 0.7f); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, &number.texture);
    const Box box = BoxOf(draws[0]);
    // The cell is 64 by 64, so centring takes 32 off each coordinate: 400 - 32 = 368 and 300 - 32
    // = 268.
    EXPECT_EQ(box.left, 368.0f);
    EXPECT_EQ(box.top, 268.0f);
    EXPECT_EQ(box.right, 432.0f);
    EXPECT_EQ(box.bottom, 332.0f);
    // Digits lie side by side in their set's row, so digit 3 starts at 3 * 64 = 192. The row of
    // set 1 covers v texels 48 to 112.
    EXPECT_FLOAT_EQ(draws[0].vertices[1].u, 192.0f / 960.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[1].v, 48.0f / 272.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].v, 112.0f / 272.0f);
    EXPECT_EQ(draws[0].vertices[0].a, 0.7f);

    // Index 11 is the last that draws. The recording after it puts a bad set and an index off
    // either end together, so one empty list covers all three.
    EXPECT_EQ(Recorded([] { uiDrawDigit(0, 11, 0, 0, 0, 0, 0, 1); }).size(), 1u);
    EXPECT_TRUE(Recorded([] {
                    uiDrawDigit(4, 1, 0, 0, 0, 0, 0, 1);
                    uiDrawDigit(0, 12, 0, 0, 0, 0, 0, 1);
                    uiDrawDigit(0, -1, 0, 0, 0, 0, 0, 1);
                }).empty());
}

TEST_F(UiDraw, ButtonIconsFollowTheLanguage) {
    struct Case {
        int32_t language;
        int32_t kind;
        float width, height, u;
    };
    // Language 1 has wide icons, 4 and 0 tall ones. Among the tall ones kind 2 starts one icon
    // width to the right of kind 1: 64 + 96 = 160.
    for (const Case& c : {Case{1, 1, 256, 96, 64}, Case{1, 2, 256, 96, 64}, Case{4, 1, 96, 192, 64},
                          Case{0, 2, 96, 192, 160}}) {
        SlSetLanguage(c.language);
        const auto draws = Recorded([&] { uiDrawButtonIcon(c.kind, 10, 20, 0, 1.0f); });
        ASSERT_EQ(draws.size(), 1u) << c.language << " " << c.kind;
        const Box box = BoxOf(draws[0]);
        EXPECT_EQ(box.right - box.left, c.width);
        EXPECT_EQ(box.bottom - box.top, c.height);
        EXPECT_FLOAT_EQ(draws[0].vertices[0].u, c.u / 1280.0f);
    }
    // An unknown kind draws nothing; the language is still 0 from the last case.
    EXPECT_TRUE(Recorded([] { uiDrawButtonIcon(3, 10, 20, 0, 1.0f); }).empty());
}

TEST_F(UiDraw, CurvesStandOrMoveFromWhereTheyAre) {
    EaseCurve curve{};
    uiCurveSet(&curve, 0.4f);
    EXPECT_EQ(EaseCurveEvaluate(&curve), 0.4f);
    // The move starts from the value the curve has now, so there is no jump. One second of two is
    // halfway: 0.4 + (1.0 - 0.4) / 2 = 0.7.
    uiCurveMoveTo(&curve, 1.0f, 2.0f);
    EXPECT_EQ(curve.from, 0.4f);
    EXPECT_EQ(curve.type, static_cast<uint32_t>(kEaseLinear));
    EXPECT_FLOAT_EQ(EaseCurveStepBy(&curve, 1.0f), 0.7f);
}

}  // namespace

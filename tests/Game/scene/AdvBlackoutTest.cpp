// Blackout layers: batch code 11 against the real manager and its layer tasks, the
// stepping with its holds, skips and queued fade-outs, the snapshot region, the curtain
// of the resume, and the wipe's tiles as the recording renderer keeps them.
#include "Game/scene/AdvBlackout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvConfig.h"
#include "Game/AdvCueing.h"
#include "Game/scene/AdvPicture.h"
#include "SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"

namespace {

using scenetest::SceneHost;

constexpr int32_t kLayer = 1;

class Blackout : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        manage = advBlackoutManageCreate(nullptr, 3);
        ASSERT_NE(manage, nullptr);
        AdvStubClearAnswers();
    }
    void TearDown() override {
        AdvTestSetProcess(nullptr);
        KillTask(manage);
        SceneHost::Frame();
        AdvStubClearAnswers();
    }

    static void Command(std::vector<int32_t> params) {
        Batch_item item{};
        item.code = kBatchBlackout;
        for (size_t i = 0; i < params.size(); ++i) item.params[i] = params[i];
        EXPECT_TRUE(advBlackoutCommand(&item));
    }
    // The engine's frame: the layers stepped, then the task walk (a layer that is off
    // ends in it) with the draw phases.
    static void Frames(int count, bool holdReserved = false) {
        for (int i = 0; i < count; ++i) {
            advBlackoutManageUpdate(holdReserved);
            SceneHost::Frame();
        }
    }
    static const AdvBlackoutState& Shown(int32_t id = kLayer) {
        return advBlackoutFindLayer(id)->state[0];
    }
    // Layer 1 set up as a single black tile fading in over the frames given.
    static void FadeInBlack(int32_t frames) {
        Command({kLayer, kAdvBlackoutOpColour, 0, 0, 0, 0, 0, 0});
        Command({kLayer, kAdvBlackoutOpAlpha, 0, 255});
        Command({kLayer, kAdvBlackoutOpTiming, frames, 0, 0});
        Command({kLayer, kAdvBlackoutOpStart, 0});
    }
    // The quads one draw of layer 1 records.
    static std::vector<FakePrimDraw> DrawnTiles() {
        FakePrimKeepDraws(true);
        advBlackoutDrawLayer(advBlackoutFindLayer(kLayer));
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    // The layer's opacity over the screen: each quad's area on the screen times its
    // alpha, summed, as a fraction of the screen (the tiles never overlap).
    static double Coverage(const std::vector<FakePrimDraw>& draws) {
        double covered = 0.0;
        for (const FakePrimDraw& d : draws) {
            const double x0 = std::clamp<double>(d.vertices[1].x, 0, 1920);
            const double x1 = std::clamp<double>(d.vertices[2].x, 0, 1920);
            const double y0 = std::clamp<double>(d.vertices[1].y, 0, 1080);
            const double y1 = std::clamp<double>(d.vertices[2].y, 0, 1080);
            covered += std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0) * d.vertices[0].a;
        }
        return covered / (1920.0 * 1080.0);
    }
    static std::vector<float> LeftEdges(const std::vector<FakePrimDraw>& draws) {
        std::vector<float> x;
        for (const FakePrimDraw& d : draws) x.push_back(d.vertices[0].x);
        return x;
    }

    SceneHost* host = nullptr;
    Task* manage = nullptr;
};

TEST_F(Blackout, GridSubOpsClampTheirCountsAndSizes) {
    struct Case {
        int32_t op, p2, p3;
        int32_t tileWidth, columns, tileHeight, rows;
    };
    const Case cases[] = {
        {kAdvBlackoutOpGrid, 7, 1, 275, 7, 1080, 1},
        {kAdvBlackoutOpTileSize, 100, 270, 200, 10, 540, 2},
        // A huge count or a negative size is held to one tile a pixel at most.
        {kAdvBlackoutOpGrid, INT_MAX, -5, 1, 1920, 1080, 1},
        {kAdvBlackoutOpGrid, 0, 5000, 1920, 1, 1, 1080},
        {kAdvBlackoutOpTileSize, -4, INT_MAX, 1, 1920, 1 << 20, 1},
    };
    for (const Case& c : cases) {
        Command({kLayer, kAdvBlackoutOpReset});
        Command({kLayer, c.op, c.p2, c.p3});
        const AdvBlackoutState& s = Shown();
        EXPECT_EQ(s.tileWidth, c.tileWidth) << c.op << " " << c.p2;
        EXPECT_EQ(s.columns, c.columns) << c.op << " " << c.p2;
        EXPECT_EQ(s.tileHeight, c.tileHeight) << c.op << " " << c.p3;
        EXPECT_EQ(s.rows, c.rows) << c.op << " " << c.p3;
    }
    // Timing: a negative stagger becomes 1; flags are ORed in.
    Command({kLayer, kAdvBlackoutOpTiming, 30, -3, 2});
    EXPECT_EQ(Shown().stagger, 1);
    EXPECT_EQ(Shown().easing, 2);
    Command({kLayer, kAdvBlackoutOpFlags, kAdvBlackoutFlagReserved});
    EXPECT_EQ(advBlackoutGetStateBits(true), kAdvBlackoutReserved);
}

TEST_F(Blackout, ASweepsStartSplitsItsTimeAndLastsItsWipeLength) {
    // Six columns from both sides, 60 frames, no stagger: 5 and 5, c = 4, 25 frames.
    Command({kLayer, kAdvBlackoutOpGrid, 6, 1});
    Command({kLayer, kAdvBlackoutOpShape, kAdvBlackoutSweepSidesInX, 0});
    Command({kLayer, kAdvBlackoutOpAlpha, 0, 255});
    Command({kLayer, kAdvBlackoutOpTiming, 60, 0, 0});
    Command({kLayer, kAdvBlackoutOpStart, 0});
    EXPECT_EQ(Shown().tileTime, 5);
    EXPECT_EQ(Shown().stagger, 5);
    EXPECT_EQ(advBlackoutWipeLength(Shown()), 20);
    Frames(24);
    EXPECT_EQ(Shown().phase, kAdvBlackoutIn);
    EXPECT_TRUE(advBlackoutIsBusy(false));
    Frames(1);
    EXPECT_EQ(Shown().phase, kAdvBlackoutOn);
    EXPECT_EQ(advBlackoutGetStateBits(false), kAdvBlackoutShown);
}

TEST_F(Blackout, AFadeOutQueuedDuringTheFadeInRunsAfterItAndTheTaskEndsAFrameLater) {
    FadeInBlack(30);
    Frames(10);
    // The fade-out is set up in state 1 and started while the fade-in runs.
    Command({kLayer, kAdvBlackoutOpAlpha, 99, 0});  // alpha 1 is the fade-in's end
    Command({kLayer, kAdvBlackoutOpTiming, 20, 0, 0});
    Command({kLayer, kAdvBlackoutOpStart, 1});
    EXPECT_EQ(Shown().phase, kAdvBlackoutIn);
    EXPECT_EQ(advBlackoutFindLayer(kLayer)->state[1].alpha1, 255);
    Frames(20);
    EXPECT_EQ(Shown().phase, kAdvBlackoutOut);
    EXPECT_EQ(Shown().alpha1, 255);
    EXPECT_EQ(Shown().alpha2, 0);
    Frames(19);
    EXPECT_EQ(Shown().phase, kAdvBlackoutOut);
    advBlackoutManageUpdate(false);  // the fade-out's last frame: off
    EXPECT_EQ(Shown().phase, kAdvBlackoutOff);
    EXPECT_NE(advBlackoutFindLayer(kLayer), nullptr);
    SceneHost::Frame();  // the off layer's task ends in the walk
    EXPECT_EQ(advBlackoutFindLayer(kLayer), nullptr);
}

TEST_F(Blackout, HoldsAndSkipsAndFinishing) {
    // Nothing steps while a picture plane loads; a reserved layer stands while held.
    FadeInBlack(30);
    Command({kLayer, kAdvBlackoutOpFlags, kAdvBlackoutFlagReserved});
    // The pictures sit under a task that does not walk them, so the plane stays loading.
    Task* still = CreateTask(nullptr, kTaskOptNoCreateMsg, "Still", 0, 0,
                             [](TaskManager*, uint32_t, Task*) -> uint32_t { return kTaskStepSkipChildren; }, 0);
    ASSERT_NE(advPictureManageCreate(still, 9), nullptr);
    advPictureGet(0)->planes[0].partsState = kAdvPlaneRequested;
    Frames(5);
    EXPECT_EQ(Shown().counter, 0);
    advPictureGet(0)->planes[0].partsState = kAdvPlaneReady;
    KillTask(still);
    Frames(5, true);
    EXPECT_EQ(Shown().counter, 0);
    Frames(5);
    EXPECT_EQ(Shown().counter, 5);
    // Reserved layers are left alone by the fast-forward step.
    advBlackoutStepAll(-1);
    Frames(1, true);
    EXPECT_EQ(Shown().phase, kAdvBlackoutIn);

    // Skipping: skip speed + 1 frames a frame, and from speed 10 every fade finishes.
    const AdvProcParams params{};
    AdvProcState* state = AdvTestSetProcess(&params);
    ASSERT_NE(state, nullptr);
    advProcSetModeBits(kAdvModeSkip);
    advConfigSetSkipMode(1);
    advConfigSetSkipAllSpeed(3);
    Frames(1);
    EXPECT_EQ(Shown().counter, 9);
    advConfigSetSkipAllSpeed(10);
    Frames(1);
    EXPECT_EQ(Shown().phase, kAdvBlackoutOn);
}

TEST_F(Blackout, TheSnapshotKeepsTheQueuedFadeOutAndARestoredFadeInHoldsItsEnd) {
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    auto word = [&](uint32_t entry, uint32_t at) {
        int32_t v;
        std::memcpy(&v, &snapshot[2484 + entry * 40 + at], 4);
        return v;
    };
    // Layer 5 fades in white with a fade-out queued; layer 1 is shown black.
    Command({5, kAdvBlackoutOpColour, 10, 20, 30, 255, 255, 255});
    Command({5, kAdvBlackoutOpAlpha, 0, 200});
    Command({5, kAdvBlackoutOpTiming, 30, 0, 0});
    Command({5, kAdvBlackoutOpStart, 0});
    Command({5, kAdvBlackoutOpColour, 0, 0, 0, 7, 8, 9});
    Command({5, kAdvBlackoutOpStart, 1});
    FadeInBlack(1);
    Frames(1);
    advBlackoutCaptureState(AdvSnapOf(snapshot.data()));
    // Children in priority order: 5 before 1; then four empty entries.
    EXPECT_EQ(word(0, 0), kAdvBlackoutIn);
    EXPECT_EQ(word(0, 4), 5);
    EXPECT_EQ(word(0, 8), 255);   // the fade-out's colour 1: the fade-in's end
    EXPECT_EQ(word(0, 20), 7);    // and its own colour 2
    EXPECT_EQ(word(0, 32), 200);  // alpha 1 from the fade-in's end
    EXPECT_EQ(word(1, 0), kAdvBlackoutOn);
    EXPECT_EQ(word(1, 4), kLayer);
    EXPECT_EQ(word(1, 36), 255);
    for (uint32_t entry = 2; entry < kAdvBlackoutStateEntries; ++entry)
        EXPECT_EQ(word(entry, 0), 0) << entry;
    EXPECT_EQ(snapshot[2484 + 240], 0xEE);

    advBlackoutResetAll();
    Frames(2);
    ASSERT_EQ(advBlackoutFindLayer(5), nullptr);
    advBlackoutRestoreState(AdvSnapOf(snapshot.data()));
    // The restored fade-in shows its end at once and keeps fading in; the shown one stays.
    Frames(3);
    EXPECT_EQ(Shown(5).phase, kAdvBlackoutIn);
    const std::vector<FakePrimDraw> end = [&] {
        FakePrimKeepDraws(true);
        advBlackoutDrawLayer(advBlackoutFindLayer(5));
        std::vector<FakePrimDraw> d = FakePrimDraws();
        FakePrimKeepDraws(false);
        return d;
    }();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(end[0].vertices[0].r, 7.0f / 255.0f, 1e-4);
    EXPECT_EQ(Shown(kLayer).phase, kAdvBlackoutOn);
}

TEST_F(Blackout, TheResumeCurtainFadesOutOverItsTimeAndIsThenDone) {
    EXPECT_TRUE(advBlackoutSysFadeDone());  // no curtain yet
    advBlackoutSysShow(0, 0, 0);
    EXPECT_TRUE(advBlackoutSysFadeDone());
    advBlackoutSysSetMode(0, 0);
    advBlackoutSysSetGrid(1920, 1088);
    advBlackoutSysSetColor(0, 0, 0, 255, 0);
    advBlackoutSysSetTiming(32, 1, 0);
    advBlackoutSysFadeOut();
    EXPECT_FALSE(advBlackoutSysFadeDone());
    Frames(16);
    const std::vector<FakePrimDraw> half = [] {
        FakePrimKeepDraws(true);
        advBlackoutDrawLayer(advBlackoutFindLayer(kAdvBlackoutSystemLayerId));
        std::vector<FakePrimDraw> d = FakePrimDraws();
        FakePrimKeepDraws(false);
        return d;
    }();
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(half[0].vertices[0].a, 0.5f, 0.01f);
    Frames(15);
    EXPECT_FALSE(advBlackoutSysFadeDone());
    Frames(1);
    EXPECT_TRUE(advBlackoutSysFadeDone());
}

TEST_F(Blackout, ASingleTileAndAShownLayerDrawTheirColour) {
    FadeInBlack(30);
    Frames(15);
    std::vector<FakePrimDraw> draws = DrawnTiles();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].a, 0.5f);
    EXPECT_EQ(draws[0].texture, nullptr);
    // The strip's corners: bottom-left, top-left, bottom-right, top-right.
    EXPECT_EQ(draws[0].vertices[0].y, 1080.0f);
    EXPECT_EQ(draws[0].vertices[3].x, 1920.0f);
    Frames(15);
    draws = DrawnTiles();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].a, 1.0f);
    // Shown with alpha 2 of 0: nothing.
    Command({kLayer, kAdvBlackoutOpReset});
    Command({kLayer, kAdvBlackoutOpAlpha, 255, 0});
    Command({kLayer, kAdvBlackoutOpStart, 0});
    advBlackoutFindLayer(kLayer)->state[0].phase = kAdvBlackoutOn;
    EXPECT_TRUE(DrawnTiles().empty());
}

TEST_F(Blackout, TilesFollowTheirSweepOrder) {
    struct Case {
        const char* what;
        int32_t columns, sweep;
        std::vector<float> left;
    };
    const Case cases[] = {
        // Tiles are twice the configured width.
        {"left to right", 4, 0, {0, 960, 1920, 2880}},
        {"right to left", 4, kAdvBlackoutSweepRightToLeft, {960, 0, -960, -1920}},
        // Six from both sides: three pairs, outermost first.
        {"both sides", 6, kAdvBlackoutSweepSidesInX, {-960, 2240, -320, 1600, 320, 960}},
        // Five from the middle: the single middle tile, then pairs around it.
        {"middle odd", 5, kAdvBlackoutSweepMiddleOutX, {576, -192, 1344, -960, 2112}},
        {"middle even", 4, kAdvBlackoutSweepMiddleOutX, {0, 960, -960, 1920}},
    };
    for (const Case& c : cases) {
        Command({kLayer, kAdvBlackoutOpReset});
        Command({kLayer, kAdvBlackoutOpGrid, c.columns, 1});
        Command({kLayer, kAdvBlackoutOpShape, c.sweep, 0});
        Command({kLayer, kAdvBlackoutOpAlpha, 255, 255});
        Command({kLayer, kAdvBlackoutOpTiming, 100, 0, 0});
        Command({kLayer, kAdvBlackoutOpStart, 0});
        EXPECT_EQ(LeftEdges(DrawnTiles()), c.left) << c.what;
    }
    // Later tiles reach their end a stagger later: four columns, 10 frames a tile
    // (after the split: 5 and 5), at frame 5 the first is done and the second half way.
    Command({kLayer, kAdvBlackoutOpReset});
    Command({kLayer, kAdvBlackoutOpGrid, 4, 1});
    Command({kLayer, kAdvBlackoutOpAlpha, 0, 255});
    Command({kLayer, kAdvBlackoutOpTiming, 40, 0, 0});
    Command({kLayer, kAdvBlackoutOpStart, 0});
    Frames(5);
    const std::vector<FakePrimDraw> staggered = DrawnTiles();
    ASSERT_EQ(staggered.size(), 4u);
    EXPECT_FLOAT_EQ(staggered[0].vertices[0].a, 1.0f);
    EXPECT_FLOAT_EQ(staggered[1].vertices[0].a, 0.5f);
}

TEST_F(Blackout, AGrowingTileOfARightToLeftFadeInGrowsFromItsRightEdge) {
    Command({kLayer, kAdvBlackoutOpShape, kAdvBlackoutSweepRightToLeft, kAdvBlackoutShapeWidth});
    Command({kLayer, kAdvBlackoutOpAlpha, 255, 255});
    Command({kLayer, kAdvBlackoutOpTiming, 10, 0, 0});
    Command({kLayer, kAdvBlackoutOpStart, 0});
    Frames(5);
    const std::vector<FakePrimDraw> draws = DrawnTiles();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].x, 960.0f);
    EXPECT_EQ(draws[0].vertices[3].x, 1920.0f);
}

// A grid of small tiles is drawn within the budget, its tiles off the screen left out
// and neighbours grouped, and its wipe runs as the tile-by-tile one does: the layer's
// opacity over the screen stays within a row of the grouped tiles of the ungrouped
// wipe's all along, and the fade still ends after its wipe length.
TEST_F(Blackout, AFineGridDrawsWithinTheBudgetAndKeepsItsCourse) {
    struct Case {
        const char* what;
        int32_t op, p2, p3, sweep, shape, easing, alpha1;
    };
    const Case cases[] = {
        // 4-pixel tiles, 480 x 270: 32 400 on the screen, drawn two by two.
        {"4-pixel tiles", kAdvBlackoutOpTileSize, 2, 2, 0, 0, 0, 0},
        // Growing from their centres, from the middle out along both axes (mirrored,
        // with a single middle column), eased.
        {"growing from the middle", kAdvBlackoutOpGrid, 601, 400,
         kAdvBlackoutSweepMiddleOutX | kAdvBlackoutSweepMiddleOutY,
         kAdvBlackoutShapeWidth | kAdvBlackoutShapeHeight | kAdvBlackoutShapeCentred, 2, 0},
        // Right to left and bottom to top, eased in from a wash: the tiles on the screen
        // are the last ones of the grid.
        {"backwards", kAdvBlackoutOpGrid, 700, 500,
         kAdvBlackoutSweepRightToLeft | kAdvBlackoutSweepBottomToTop, 0, 1, 100},
    };
    for (const Case& c : cases) {
        Command({kLayer, kAdvBlackoutOpReset});
        Command({kLayer, c.op, c.p2, c.p3});
        Command({kLayer, kAdvBlackoutOpShape, c.sweep, c.shape});
        Command({kLayer, kAdvBlackoutOpColour, 0, 0, 0, 0, 0, 0});
        Command({kLayer, kAdvBlackoutOpAlpha, c.alpha1, 255});
        Command({kLayer, kAdvBlackoutOpTiming, 30, 2, c.easing});
        Command({kLayer, kAdvBlackoutOpStart, 0});
        const AdvBlackoutState& s = Shown();
        const int64_t length = advBlackoutWipeLength(s) + s.tileTime;
        // A row of grouped tiles (these grids are grouped two by two) over the screen.
        const double row = 2.0 * (2.0 * s.tileHeight) / 1080.0;
        const int64_t step = length / 6;
        advBlackoutStepAll(1);
        for (int64_t frame = 1;; frame += step) {
            EXPECT_EQ(s.phase, kAdvBlackoutIn) << c.what << " at frame " << frame;
            const std::vector<FakePrimDraw> drawn = DrawnTiles();
            FakePrimKeepDraws(true);
            advBlackoutDrawLayer(advBlackoutFindLayer(kLayer), INT64_MAX);
            const double tileByTile = Coverage(FakePrimDraws());
            const size_t ungrouped = FakePrimDraws().size();
            FakePrimKeepDraws(false);
            EXPECT_LE(drawn.size(), static_cast<size_t>(kAdvBlackoutTileBudget)) << c.what;
            EXPECT_GT(ungrouped, static_cast<size_t>(kAdvBlackoutTileBudget)) << c.what;
            EXPECT_NEAR(Coverage(drawn), tileByTile, row) << c.what << " at frame " << frame;
            if (frame + step >= length) {
                // The fade ends on the frame its wipe length gives.
                advBlackoutStepAll(static_cast<int32_t>(length - 1 - frame));
                break;
            }
            advBlackoutStepAll(static_cast<int32_t>(step));
        }
        EXPECT_EQ(Shown().phase, kAdvBlackoutIn) << c.what;
        advBlackoutStepAll(1);
        EXPECT_EQ(Shown().phase, kAdvBlackoutOn) << c.what;
    }
}

// A grid's tiles off the screen are not drawn, and finished neighbours along a row are
// drawn as one quad: 8 x 2 tiles of 240 x 540, drawn 480 x 1080, put only the first
// four of row 0 on the screen; at frame 12 of 5-frame tiles 5 apart, the first two are
// done.
TEST_F(Blackout, AGridDrawsItsTilesOnTheScreenWithFinishedNeighboursAsOne) {
    Command({kLayer, kAdvBlackoutOpGrid, 8, 2});
    Command({kLayer, kAdvBlackoutOpAlpha, 0, 255});
    Command({kLayer, kAdvBlackoutOpTiming, 80, 0, 0});
    Command({kLayer, kAdvBlackoutOpStart, 0});
    ASSERT_EQ(Shown().tileTime, 5);
    ASSERT_EQ(Shown().stagger, 5);
    Frames(12);
    const std::vector<FakePrimDraw> draws = DrawnTiles();
    ASSERT_EQ(draws.size(), 3u);
    const float expected[3][3] = {
        {0, 960, 1.0f}, {960, 1440, 12.0f / 15}, {1440, 1920, 12.0f / 20}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].vertices[1].x, expected[i][0]) << i;
        EXPECT_EQ(draws[i].vertices[2].x, expected[i][1]) << i;
        EXPECT_EQ(draws[i].vertices[1].y, 0.0f) << i;
        EXPECT_EQ(draws[i].vertices[2].y, 1080.0f) << i;
        EXPECT_FLOAT_EQ(draws[i].vertices[0].a, expected[i][2]) << i;
    }
}

}  // namespace

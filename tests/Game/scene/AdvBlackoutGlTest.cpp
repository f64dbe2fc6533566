// The prologue's walk to the station on the real device: its blackout items, compiled
// from the demo's own script, run against the real layer, which is drawn over a white
// stand-in for the room at frames 0, 10 and 20 of its six-column sweep and read back.
// The shots are left as station-sweep-<frame>.png. And the finest grid a script can
// ask for, drawn in the middle of its wipe, leaves the frame room for what comes after.
#include <gtest/gtest.h>

#include <string>

#include "../AdvDemoPrologue.h"
#include "../AdvSaveTestEngine.h"
#include "Game/scene/AdvBlackout.h"
#include "support/PrimFrame.h"

namespace {

// A white plane over the whole screen, for the room under the layer.
void DrawRoom() {
    PrimVertex strip[4] = {
        {0, 1080, 0, 1, 1, 1, 1, 1, 0, 1},
        {0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
        {1920, 1080, 0, 1, 1, 1, 1, 1, 1, 1},
        {1920, 0, 0, 1, 1, 1, 1, 1, 1, 0},
    };
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, nullptr);
}

testprim::Frame Shot(const AdvBlackoutLayer* layer, int frame) {
    testprim::BeginRecording();
    DrawRoom();
    advBlackoutDrawLayer(layer);
    testprim::Frame shot = testprim::ReplayFrame();
    for (size_t at = 3; at < shot.rgba.size(); at += 4) shot.rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("station-sweep-" + std::to_string(frame) + ".png", shot.rgba,
                                        testprim::kFrameWidth, testprim::kFrameHeight));
    return shot;
}

TEST(DemoBlackout, TheStationGoesDarkColumnByColumn) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    ASSERT_NE(AdvSaveTestEngine(), nullptr);
    ScriptVmHarness harness;
    ASSERT_TRUE(DefineDemoDatabase(harness));
    const Stcm2Image prologue = harness.Load(ReadDemoSource("/demo/STORY/script/prologue.s2"));
    ASSERT_TRUE(CompileDemoLabel(harness, prologue, "station"));
    Task* manage = advBlackoutManageCreate(nullptr, 3);
    ASSERT_NE(manage, nullptr);
    // The first page's blackout items, as the runner hands them to the layer.
    Batch* page = advDataBatchGetFirst();
    ASSERT_NE(page, nullptr);
    int items = 0;
    for (Batch_item* item = page->headItem.next; item && item != &page->tailItem; item = item->next)
        if (item->code == kBatchBlackout) {
            EXPECT_TRUE(advBlackoutCommand(item));
            ++items;
        }
    EXPECT_EQ(items, 6);
    const AdvBlackoutLayer* layer = advBlackoutFindLayer(1);
    ASSERT_NE(layer, nullptr);
    // 600 ms over six columns with a stagger of 4: tiles of 5 frames, 5 apart; the
    // drawn columns are 640 wide (twice the tile), column i done at frame 5 (i + 1).
    EXPECT_EQ(layer->state[0].tileTime, 5);
    EXPECT_EQ(layer->state[0].stagger, 5);

    constexpr testprim::Rgb kRoom = {255, 255, 255}, kDark = {0, 0, 0};
    const testprim::Frame start = Shot(layer, 0);
    for (int x : {100, 700, 1500}) testprim::ExpectNear(start.At(x, 540), kRoom, 4, "frame 0");

    for (int i = 0; i < 10; ++i) advBlackoutManageUpdate(false);
    const testprim::Frame ten = Shot(layer, 10);
    // Columns 0 and 1 are dark; column 2 has grown 10/15 of 640 from x 1280.
    testprim::ExpectNear(ten.At(300, 540), kDark, 4, "column 0 at 10");
    testprim::ExpectNear(ten.At(1000, 200), kDark, 4, "column 1 at 10");
    testprim::ExpectNear(ten.At(1600, 900), kDark, 4, "column 2 grown at 10");
    testprim::ExpectNear(ten.At(1800, 540), kRoom, 4, "column 2 not yet at 10");

    for (int i = 0; i < 10; ++i) advBlackoutManageUpdate(false);
    const testprim::Frame twenty = Shot(layer, 20);
    for (int x : {300, 1000, 1800, 1915})
        testprim::ExpectNear(twenty.At(x, 540), kDark, 4, "frame 20");
    EXPECT_EQ(layer->state[0].phase, kAdvBlackoutIn);  // columns 3 to 5 lie off the screen

    KillTask(manage);
    advDataBatchFreeAll();
}

// A grid of one tile a pixel (1920 x 1080) fading in black, drawn late in its wipe
// (frame 2900 of 3059), and a red square drawn after it in the same frame: the square is
// on the screen, and the layer has darkened its top rows, whose tiles come first, while
// the room still shows below. The shot is left as finest-grid.png.
TEST(DemoBlackout, TheFinestGridLeavesRoomForWhatIsDrawnAfterIt) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    ASSERT_NE(AdvSaveTestEngine(), nullptr);
    Task* manage = advBlackoutManageCreate(nullptr, 3);
    ASSERT_NE(manage, nullptr);
    const auto command = [](std::initializer_list<int32_t> params) {
        Batch_item item{};
        item.code = kBatchBlackout;
        int32_t* at = item.params;
        for (int32_t p : params)
            *at++ = p;
        EXPECT_TRUE(advBlackoutCommand(&item));
    };
    command({2, kAdvBlackoutOpGrid, 1920, 1080});
    command({2, kAdvBlackoutOpColour, 0, 0, 0, 0, 0, 0});
    command({2, kAdvBlackoutOpAlpha, 0, 255});
    command({2, kAdvBlackoutOpTiming, 60, 1, 0});
    command({2, kAdvBlackoutOpStart, 0});
    const AdvBlackoutLayer* layer = advBlackoutFindLayer(2);
    ASSERT_NE(layer, nullptr);
    advBlackoutStepAll(2900);
    ASSERT_EQ(layer->state[0].phase, kAdvBlackoutIn);

    testprim::BeginRecording();
    DrawRoom();
    advBlackoutDrawLayer(layer);
    const PrimVertex square[4] = {
        {1700, 1000, 0, 1, 1, 0, 0, 1, 0, 1},
        {1700, 900, 0, 1, 1, 0, 0, 1, 0, 0},
        {1800, 1000, 0, 1, 1, 0, 0, 1, 1, 1},
        {1800, 900, 0, 1, 1, 0, 0, 1, 1, 0},
    };
    gptDrawPrimitive(kPrimTriangleStrip, square, 2, nullptr);
    testprim::Frame shot = testprim::ReplayFrame();
    for (size_t at = 3; at < shot.rgba.size(); at += 4)
        shot.rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("finest-grid.png", shot.rgba, testprim::kFrameWidth,
                                        testprim::kFrameHeight));
    testprim::ExpectNear(shot.At(1750, 950), {255, 0, 0}, 4, "the square drawn after the layer");
    EXPECT_LT(shot.At(960, 4)[0], 160) << "the top rows are dark";
    EXPECT_GT(shot.At(960, 900)[0], 240) << "the room shows below";

    KillTask(manage);
}

}  // namespace

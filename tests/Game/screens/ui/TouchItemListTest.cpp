// Touch items and the scroll bar: the hit codes of a press and its release, items that
// are never hit, the wheel on a horizontal bar, a held click on the track, a drag past
// the end, and bars without positions or too short for a track.
#include "Game/screens/ui/TouchItemList.h"

#include <gtest/gtest.h>

#include <vector>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

// Drives the touch item list and the scroll bar through the process-wide touch emulation. A test
// writes pointer or wheel state there, calls an update and reads the list or bar back. Because
// that state outlives a test, it is reset on both sides, and the teardown also frees the items of
// the list and the bar.
class Touch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        TouchEmulationReset();
        scrollBarInit(&bar);
    }
    void TearDown() override {
        touchItemListFree(&list);
        touchItemListFree(&bar.items);
        TouchEmulationReset();
    }
    // Sets position, hold flag and hold length together, since a held click is judged by its frame
    // count as well as its place. The default of 1 stands for the first frame of a hold.
    static void Pointer(float x, float y, bool held, uint32_t holdFrames = 1) {
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->x = x;
        mouse->y = y;
        mouse->held[kMouseLeft] = held ? 1 : 0;
        mouse->holdFrames[kMouseLeft] = holdFrames;
    }
    // Moves the pointer to -1, -1 as well as letting go, so it rests on no item.
    static void Release() { Pointer(-1.0f, -1.0f, false, 0); }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    FakeTexture common{1280, 1280};
    TouchItemList list{};
    TouchScrollBar bar{};
};

TEST_F(Touch, APressAndItsReleaseGiveTheHitCodes) {
    touchItemListCreate(&list, 3);
    ASSERT_EQ(list.count, 3);
    touchItemSet(&list.items[0], 0, 0, 100, 50);
    touchItemSet(&list.items[1], 200, 0, 0, 50);  // zero width: never hit
    touchItemSet(&list.items[2], 300, 0, 100, 50);
    EXPECT_EQ(list.items[2].quad.left, 300.0f);
    TouchHitResult& r = list.result;

    // One call and the result expected after it. In these runs state 1 is the press, 2 and 3
    // continue it, 4 is the release and 0 means no touch. Code 1 means still touching, 3 released
    // on the pressed item, 2 released on another item, 4 released on none. The item touched at the
    // press stays in `first`, while `pressed` drops to -1 once the pointer is on another item.
    struct Step {
        int32_t state;
        float x, y;
        int32_t code, first, pressed, hit;
    };
    const std::vector<std::vector<Step>> runs = {
        // A tap: press and release on the same item, edges inclusive.
        {{1, 100, 50, 1, 0, 0, 0}, {3, 50, 25, 1, 0, 0, 0}, {4, 0, 0, 3, 0, 0, 0}},
        // Pressed on one item, released on another.
        {{1, 10, 10, 1, 0, 0, 0}, {2, 310, 10, 1, 0, -1, 2}, {4, 310, 10, 2, 0, -1, 2}},
        // Released on no item.
        {{1, 10, 10, 1, 0, 0, 0}, {4, 150, 10, 4, 0, -1, -1}},
        // The zero-width item is passed over; a press there hits nothing.
        {{1, 200, 10, 1, -1, -1, -1}, {4, 200, 10, 4, -1, -1, -1}},
        // No touch clears everything.
        {{1, 10, 10, 1, 0, 0, 0}, {0, 10, 10, 0, -1, -1, -1}},
    };
    for (size_t run = 0; run < runs.size(); ++run) {
        // The result carries the pressed item from one step to the next, so each run has to start
        // from a cleared one.
        r = TouchHitResult{-1, -1, -1, 0, 0};
        for (const Step& s : runs[run]) {
            EXPECT_EQ(uiTouchHitTestAt(s.state, s.x, s.y, &list, &r), s.code) << run;
            EXPECT_EQ(r.first, s.first) << run << " state " << s.state;
            EXPECT_EQ(r.pressed, s.pressed) << run << " state " << s.state;
            EXPECT_EQ(r.hit, s.hit) << run << " state " << s.state;
        }
    }
    // An empty list answers the miss code; the platform's touch reports nothing.
    TouchItemList empty{};
    EXPECT_EQ(uiTouchHitTestAt(4, 10, 10, &empty, &r), 4);
    EXPECT_EQ(uiTouchHitTestAt(2, 10, 10, &empty, &r), 1);
    EXPECT_EQ(touchItemListUpdate(&list), 0);
    EXPECT_FALSE(uiTouchFlickBack());

    touchItemListFree(&list);
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.result.first, -1);
}

TEST_F(Touch, OnAHorizontalBarPosition0IsTheRightEndAndTheWheelMovesLeft) {
    scrollBarSetupH(&bar, 100, 500, 420, &common.texture, true);
    bar.count = 4;
    // The count was set after the setup, so the knob must be placed again. Five positions, 0 to 4,
    // span x 110 to 510, which makes a step of (510 - 110) / 4 = 100.
    scrollBarPlaceH(&bar);
    EXPECT_EQ(bar.knobX, 510.0f);
    EXPECT_EQ(bar.knobY, 508.0f);
    EXPECT_EQ(bar.knob.left, 462.0f);
    EXPECT_EQ(bar.items.items[0].x, 462.0f) << "item 0 is the knob";
    EXPECT_EQ(bar.items.items[2].width, 462.0f - 110.0f) << "the track left of the knob";
    EXPECT_EQ(bar.items.items[1].width, 0.0f) << "no track right of it";

    // The update does not consume the wheel value. It stays 1 until the test changes it, so the
    // second call moves the bar again.
    GetTouchEmulation()->wheel = 1;
    EXPECT_TRUE(scrollBarUpdate(&bar));
    EXPECT_EQ(bar.position, 1);
    EXPECT_EQ(bar.knobX, 410.0f);
    EXPECT_TRUE(scrollBarUpdate(&bar)) << "each frame with a request moves one";
    EXPECT_EQ(bar.position, 2);
    GetTouchEmulation()->wheel = -1;
    EXPECT_TRUE(scrollBarUpdate(&bar));
    EXPECT_EQ(bar.position, 1);
    GetTouchEmulation()->wheel = 0;
    EXPECT_FALSE(scrollBarUpdate(&bar));
    EXPECT_EQ(bar.position, 1);
    // Position from a pointer: the band of position 3 is centred on 210.
    scrollBarPosFromX(&bar, 215);
    EXPECT_EQ(bar.position, 3);
    // The position 4 centre is at 110, and 50 lies too far left of it, so the earlier position is
    // kept.
    scrollBarPosFromX(&bar, 50);
    EXPECT_EQ(bar.position, 3) << "outside every band";
}

// On a vertical bar position 0 is the top. Ten steps over 400 units are 40 each, so three moves
// bring the knob from 110 to 230, still short of the pointer at 480.
TEST_F(Touch, HoldingTheTrackBelowTheKnobStepsEvery30Frames) {
    scrollBarSetupV(&bar, 100, 100, 420, &common.texture, true);
    bar.count = 10;
    scrollBarPlaceV(&bar);
    EXPECT_EQ(bar.knobY, 110.0f);
    EXPECT_EQ(bar.knobX, 107.0f);
    std::vector<int> moved;
    for (uint32_t frame = 1; frame <= 90; ++frame) {
        const int32_t before = bar.position;
        Pointer(107, 480, true, frame);
        // The return value is only required to be true on frames 30, 60 and 90; on the others
        // either result passes, and `moved` shows whether the position changed.
        EXPECT_TRUE(scrollBarUpdate(&bar) || frame % 30 != 0);
        if (bar.position != before) moved.push_back(static_cast<int>(frame));
    }
    EXPECT_EQ(moved, (std::vector<int>{30, 60, 90}));
    EXPECT_EQ(bar.position, 3);
    EXPECT_EQ(bar.knobY, 110.0f + 120.0f);
}

TEST_F(Touch, DraggingTheKnobPastAnEndKeepsItThereAtTheLastPosition) {
    scrollBarSetupH(&bar, 100, 500, 420, &common.texture, true);
    bar.count = 4;
    bar.position = 2;
    scrollBarPlaceH(&bar);
    EXPECT_EQ(bar.knobX, 310.0f);
    // The first held frame lies on the knob's centre, 510 - 2 * 100 = 310, so the later frames
    // count as a drag of the knob and not as a click on the track.
    Pointer(310, 508, true);
    scrollBarUpdate(&bar);
    for (int i = 0; i < 6; ++i) {
        Pointer(1900, 508, true);
        scrollBarUpdate(&bar);
    }
    EXPECT_EQ(bar.position, 0);
    EXPECT_EQ(bar.knobX, 510.0f);
    // The same hold goes on to the other end, without a release in between, so one drag covers
    // both limits.
    for (int i = 0; i < 8; ++i) {
        Pointer(5, 508, true);
        scrollBarUpdate(&bar);
    }
    EXPECT_EQ(bar.position, 4);
    EXPECT_EQ(bar.knobX, 110.0f);
    // Let go: the knob stands on its position again.
    Release();
    EXPECT_FALSE(scrollBarUpdate(&bar));
    EXPECT_EQ(bar.knobX, 110.0f);
}

TEST_F(Touch, BarsWithoutPositionsOrTooShortForATrack) {
    // Counts the primitives of a single draw. The size is read before recording is switched off,
    // and the lambda draws only the fixture's `bar`, so another bar has to be swapped into it.
    const auto drawn = [&] {
        FakePrimKeepDraws(true);
        scrollBarDraw(&bar, 0.5f, &common.texture);
        const size_t n = FakePrimDraws().size();
        FakePrimKeepDraws(false);
        return n;
    };
    // With false as the last argument the bar gets no hit items, yet it can still be drawn.
    scrollBarSetupV(&bar, 100, 100, 420, &common.texture, false);
    EXPECT_EQ(bar.items.count, 0);
    EXPECT_EQ(drawn(), 0u) << "no positions: not drawn";
    scrollBarPosFromY(&bar, 110);
    EXPECT_EQ(bar.position, 0);
    bar.count = 2;
    EXPECT_EQ(drawn(), 4u) << "three track pieces and the knob";
    // The middle piece is the length less 32 for the two ends: 420 - 32 = 388.
    EXPECT_EQ(bar.track[1].height, 388.0f);
    EXPECT_FLOAT_EQ(bar.track[1].vertices[1].v, 96.0f / 1280.0f);
    EXPECT_EQ(bar.knob.vertices[0].a, 0.5f);

    TouchScrollBar shortBar;
    scrollBarInit(&shortBar);
    // A length of 31 is below the 32 the end pieces take, so no track is laid out.
    scrollBarSetupV(&shortBar, 0, 0, 31, &common.texture, false);
    EXPECT_EQ(shortBar.length, 0) << "the length stays as it was";
    for (const ItemQuad& quad : shortBar.track)
        EXPECT_EQ(quad.height, 0.0f);
    // Without a position nothing at all would be drawn, and the knob could not be told from the
    // missing track.
    shortBar.count = 1;
    std::swap(bar, shortBar);
    EXPECT_EQ(drawn(), 1u) << "the knob alone";
    // Swaps back so that the teardown frees the items of the fixture's own bar.
    std::swap(bar, shortBar);
}

}  // namespace

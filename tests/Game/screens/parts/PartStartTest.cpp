// The start and logo parts over the real task system with no files: the notice's rule,
// the loading animation's minimum time however fast the loads end, the notice's system
// text, and the stills of the logo part: a decide during the fade-in does not shorten
// it, a press or a click ends the hold, the hold ends by itself, and a still that
// cannot be loaded is passed over.
#include "Game/screens/parts/PartStart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/parts/PartLogo.h"
#include "Game/screens/parts/PartTitle.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using scenetest::SceneHost;

TEST(PartStartNotice, TellsOnceWhenTheContentCameOrWent) {
    struct Case {
        bool present;
        uint8_t flag;
        int32_t text;
        uint8_t after;
    } const cases[] = {
        {true, 0, kPartStartTextAdded, 1},
        {true, 1, 0, 1},
        {false, 1, kPartStartTextRemoved, 0},
        {false, 0, 0, 0},
        // Any other value stays as it is, present or not.
        {false, 7, 0, 7},
        {true, 7, 0, 7},
    };
    for (const Case& c : cases) {
        uint8_t flag = c.flag;
        EXPECT_EQ(partStartNoticeText(c.present, &flag), c.text) << c.present << " " << int{c.flag};
        EXPECT_EQ(flag, c.after);
    }
}

int gFrame = 0;
int gLoadFrame = -1;

uint32_t IdleChild(TaskManager*, uint32_t, Task*) { return 0; }

class Parts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        gFrame = 0;
        gLoadFrame = -1;
        // Everything the start part waits for is there at once.
        PartStartHooks hooks{};
        hooks.createManager = [] {};
        hooks.managerReady = [] { return true; };
        hooks.loadSystem = [](Task* parent) {
            gLoadFrame = gFrame;
            return CreateTask(parent, 0, "SlSystemData-Load", 0, 0, IdleChild, 0);
        };
        hooks.loadBusy = [](Task*) { return false; };
        hooks.markerPresent = [] { return false; };
        partStartSetHooksForTest(&hooks);
    }
    void TearDown() override {
        for (Task* task = gTaskSystem.workRoot->firstChild; task != nullptr;) {
            Task* next = task->next;
            if (task->kind == 0) KillTask(task);
            task = next;
        }
        SceneHost::Frame();
        partStartSetHooksForTest(nullptr);
        pad->Reset();
        TouchEmulationReset();
    }
    void Frame(uint32_t pressed = 0, bool click = false) {
        pad->pressed = pressed;
        GetTouchEmulation()->pressed[kMouseLeft] = click ? 1 : 0;
        ++gFrame;
        SceneHost::AdvanceClock(16);
        SceneHost::Frame();
        pad->pressed = 0;
        GetTouchEmulation()->pressed[kMouseLeft] = 0;
    }
    // Frames until the logo part stands at the step (at most a minute); the frames run.
    int UntilLogoStep(uint32_t step) {
        int n = 0;
        while (n < 3600 && partLogoStep() != static_cast<int32_t>(step)) {
            Frame();
            ++n;
        }
        EXPECT_EQ(partLogoStep(), static_cast<int32_t>(step));
        return n;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
};

TEST_F(Parts, TheLoadingAnimationShowsItsTimeHoweverFastTheLoads) {
    ASSERT_TRUE(partStartStart());
    while (gLoadFrame < 0 && gFrame < 600) Frame();
    // 3.0 s shown (its fade-in within them) and 0.2 s of fade-out at 60 frames a second,
    // before the system data is asked for.
    ASSERT_GE(gLoadFrame, 0);
    EXPECT_GE(gLoadFrame, 192);
    EXPECT_LE(gLoadFrame, 192 + 8);  // and the four steps before the animation
    // No notice to tell: the logo part follows the load.
    Frame();
    Frame();
    EXPECT_EQ(partStartStep(), -1);
    EXPECT_GE(partLogoStep(), 0);
}

TEST_F(Parts, ADecideDuringTheFirstStillsFadeInDoesNotShortenIt) {
    partLogoStart();
    UntilLogoStep(kPartLogoHoldStillA);
    // A damaged or missing still (none here) is passed over: it fades in all the same.
    Frame(MkPadDecideMask);
    EXPECT_EQ(partLogoStep(), static_cast<int32_t>(kPartLogoHoldStillA));
    int frames = 0;
    while (partLogoStillFade(0) < 1.0f && frames < 60) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 11, 2);  // 0.2 s from its start
    EXPECT_EQ(partLogoStep(), static_cast<int32_t>(kPartLogoHoldStillA));
    // Faded in, a decide starts the fade-out at once.
    Frame(MkPadDecideMask);
    EXPECT_EQ(partLogoStep(), static_cast<int32_t>(kPartLogoFadeStillA));
}

TEST_F(Parts, AClickOrTheSkipBitEndsAHoldAndAHoldEndsByItself) {
    partLogoStart();
    UntilLogoStep(kPartLogoHoldStillA);
    for (int i = 0; i < 20; ++i) Frame();
    Frame(0, true);
    EXPECT_EQ(partLogoStep(), static_cast<int32_t>(kPartLogoFadeStillA));
    // The movies cannot be opened here, so each ends its step at once; still B holds
    // for 4 s by itself, then the title follows the third movie.
    const int toB = UntilLogoStep(kPartLogoHoldStillB);
    EXPECT_LT(toB, 30);
    const int held = UntilLogoStep(kPartLogoFadeStillB);
    EXPECT_NEAR(held, 240, 3);
    for (int i = 0; i < 30 && partLogoStep() >= 0; ++i) Frame();
    EXPECT_EQ(partLogoStep(), -1);
    PartTitleView view{};
    EXPECT_TRUE(partTitleView(&view));

    // Still A's hold of 15 s ends by itself; still B's hold ends with the skip bit.
    for (Task* task = gTaskSystem.workRoot->firstChild; task != nullptr; task = task->next)
        if (task->kind == 0) KillTask(task);
    Frame();
    partLogoStart();
    UntilLogoStep(kPartLogoHoldStillA);
    EXPECT_NEAR(UntilLogoStep(kPartLogoFadeStillA), 900, 3);
    UntilLogoStep(kPartLogoHoldStillB);
    for (int i = 0; i < 20; ++i) Frame();
    Frame(kPartLogoSkipButton);
    EXPECT_EQ(partLogoStep(), static_cast<int32_t>(kPartLogoFadeStillB));
}

}  // namespace

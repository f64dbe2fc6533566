// The message dialog as a window and as a task over the real window system with a test
// font: its defaults and fades, what closes it (decide, a click but not for the save
// version, a time-out at the injected frame rate) and what never does, its drawing with
// and without the frame, the message cut to 2047 bytes, and the services entry the save
// layer reaches it through.
#include "Game/screens/ui/UiSimple.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/ScreensServices.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

// The host, pad, touch state and shared textures outlive a single test, so SetUp puts them in a
// known state and TearDown clears what a test may have left. Tests write straight into the pad and
// touch state instead of simulating a device, and must clear a press themselves when it should
// last for one poll only.
class Simple : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        SlSetLanguage(1);
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        // The frame pieces are drawn with this texture, which is how the tests tell them from the
        // text and the dim in a recorded draw list.
        uiSetSharedTexturesForTest(&common.texture, nullptr);
        FakePrimKeepDraws(false);
    }
    void TearDown() override {
        // A test may already have let a window fade out and vanish while its pointer is still
        // listed here, so only windows still in the draw list are destroyed.
        for (WindowRecord* window : windows)
            if (wndInDrawList(window)) wndDestroy(window);
        // The shared texture is a member of the fixture and dies with it, so the pointer to it has
        // to be withdrawn first.
        uiSetSharedTexturesForTest(nullptr, nullptr);
        pad->Reset();
        TouchEmulationReset();
        FakePrimKeepDraws(false);
    }

    WindowRecord* Open(const char* text, const SimpleParam* param, bool saveVersion = false) {
        WindowRecord* window =
            saveVersion ? simpleSaveVerOpenWindow(text, param) : simpleOpenWindow(text, param);
        if (window) windows.push_back(window);
        return window;
    }
    // One frame as the loop runs the windows: the tick, the step and the draw pass.
    static std::vector<FakePrimDraw> Frame() {
        FakePrimKeepDraws(true);
        wndBroadcastTick();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
        // The draws are copied out before recording is switched off, so the caller keeps them
        // whatever later frames do.
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    static size_t CountTextured(const std::vector<FakePrimDraw>& draws, const GptTexture* t) {
        size_t n = 0;
        // Each comparison adds 0 or 1. Passing null would count the untextured draws, such as the
        // dim.
        for (const FakePrimDraw& d : draws)
            n += d.texture == t;
        return n;
    }
    // Polls as the callers do, with the decide and cancel masks and touch close 1.
    bool Wait(WindowRecord* window) {
        return simpleWait(window, MkPadDecideMask | MkPadCancelMask, 1);
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    FakeTexture common{1280, 1280};
    MkPadState* pad = nullptr;
    std::vector<WindowRecord*> windows;
};

TEST_F(Simple, TheDefaultsFadeTheFramedMessageInOverATenthOfASecond) {
    SimpleParam defaults;
    advCstmUiSimpleParamInit(&defaults);
    EXPECT_EQ(defaults.frame, 1);
    EXPECT_EQ(defaults.dimAlpha, 0.0f);
    EXPECT_EQ(defaults.fadeIn, 0.1f);
    EXPECT_EQ(defaults.fadeOut, 0.1f);
    EXPECT_EQ(defaults.closeMask, MkPadDecideMask);
    EXPECT_EQ(defaults.touchClose, 1);
    EXPECT_EQ(defaults.timeout, 0.0f);

    WindowRecord* window = Open("Hello", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(wndGetName(window), "uiSimpleWnd");
    SimpleWork* work = simpleGetWork(window);
    ASSERT_NE(work, nullptr);
    // A null parameter must give the same bytes as the initialiser, so a field added to
    // SimpleParam is covered here without another check.
    EXPECT_EQ(std::memcmp(&work->param, &defaults, sizeof defaults), 0);
    EXPECT_EQ(work->x, 960.0f);
    EXPECT_EQ(work->y, 540.0f);
    EXPECT_STREQ(work->message.text, "Hello");
    EXPECT_GT(work->message.width, 0.0f);
    EXPECT_GT(work->message.height, 0.0f);
    EXPECT_EQ(work->fadeValue, 0.0f);

    std::vector<FakePrimDraw> draws = Frame();
    // A fade of 0.1 seconds at 60 frames per second takes about 6 frames, so one frame leaves the
    // value strictly between 0 and 1.
    EXPECT_GT(work->fadeValue, 0.0f);
    EXPECT_LT(work->fadeValue, 1.0f);
    EXPECT_GT(CountTextured(draws, &common.texture), 0u) << "the frame while fading in";
    for (int i = 0; i < 8; ++i)
        draws = Frame();
    // Nine frames are more than the fade needs, and the exact comparison holds only if the value
    // stops at 1 instead of running past it.
    EXPECT_EQ(work->fadeValue, 1.0f);
    // The frame around the text's box: the top-left piece 48 outside it.
    const FakePrimDraw* first = nullptr;
    for (const FakePrimDraw& d : draws)
        if (d.texture == &common.texture && first == nullptr) first = &d;
    ASSERT_NE(first, nullptr);
    // The box is centred on x 960, so a text 200 wide would start at 860 and its frame at 812.
    EXPECT_EQ(first->vertices[1].x, 960.0f - work->message.width / 2.0f - 48.0f);
    EXPECT_EQ(first->vertices[1].y, 540.0f - work->message.height / 2.0f - 48.0f);
    EXPECT_EQ(first->vertices[1].a, 1.0f);
    EXPECT_EQ(work->message.x, 960.0f);
    EXPECT_FALSE(Wait(window));
}

TEST_F(Simple, DecideOrAClickClosesItButAClickLeavesTheSaveVersion) {
    struct Case {
        bool saveVersion;
        bool click;
        bool closes;
    };
    // The fields are save version, click and expected close; only a click on the save version
    // leaves the dialog open.
    for (const Case& c : {Case{false, false, true}, Case{false, true, true},
                          Case{true, false, true}, Case{true, true, false}}) {
        WindowRecord* window = Open("Press", nullptr, c.saveVersion);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 8; ++i)
            Frame();
        EXPECT_FALSE(Wait(window));
        // No frame runs between the press and the two polls, so the polls alone must notice it and
        // remember it.
        if (c.click) GetTouchEmulation()->pressed[kMouseLeft] = 1;
        else pad->pressed = MkPadDecideMask;
        EXPECT_FALSE(Wait(window)) << "closed is said from the next poll on";
        pad->pressed = 0;
        GetTouchEmulation()->pressed[kMouseLeft] = 0;
        // The input is cleared by now, so a true answer can only come from the press the previous
        // poll recorded.
        EXPECT_EQ(Wait(window), c.closes) << c.saveVersion << c.click;
        EXPECT_EQ(wndIsFinished(window), c.closes);
        // The owner closes it: the fade-out runs, then the window is gone.
        wndClose(window);
        // The fade-out also takes about 6 frames, so ten are enough; the save version that ignored
        // the click goes the same way.
        for (int i = 0; i < 10 && wndInDrawList(window); ++i)
            Frame();
        EXPECT_FALSE(wndInDrawList(window));
    }
}

TEST_F(Simple, ATimeOutOfTwoSecondsClosesAfter120FramesAt60) {
    SimpleParam param;
    advUiDialogParamInit(&param);
    param.closeMask = 0;
    param.touchClose = 0;
    param.timeout = 2.0f;
    WindowRecord* window = Open("Wait", &param);
    ASSERT_NE(window, nullptr);
    int frames = 0;
    // The count is the number of whole frames run before the first poll that reports closed. The
    // limit of 400 ends the loop if that never happens, and the upper bound below then fails.
    for (; frames < 400 && !simpleWait(window, 0, 0); ++frames) {
        pad->pressed = MkPadDecideMask;  // no key closes it
        Frame();
    }
    EXPECT_GE(frames, 118);
    EXPECT_LE(frames, 123);

    // At half the frame rate the same time-out takes half the frames.
    device.rate = 30.0f;
    // Frame still passes 60 to the window calls, so the shorter count of about 2 times 30 frames
    // must come from the rate of the device.
    WindowRecord* slower = Open("Wait", &param);
    frames = 0;
    for (; frames < 400 && !simpleWait(slower, 0, 0); ++frames)
        Frame();
    EXPECT_GE(frames, 58);
    EXPECT_LE(frames, 63);
}

TEST_F(Simple, WithoutKeyTouchOrTimeOutItNeverCloses) {
    SimpleParam param;
    advUiDialogParamInit(&param);
    param.closeMask = 0;
    param.touchClose = 0;
    WindowRecord* window = Open("Forever", &param);
    ASSERT_NE(window, nullptr);
    // At 60 frames per second this is ten seconds, with every pad bit and the click set again
    // before each frame.
    for (int i = 0; i < 600; ++i) {
        pad->pressed = 0xFFFF;
        GetTouchEmulation()->pressed[kMouseLeft] = 1;
        Frame();
        ASSERT_FALSE(simpleWait(window, 0, 0)) << i;
    }
    EXPECT_FALSE(wndIsFinished(window));
}

TEST_F(Simple, WordZeroAtZeroDrawsTheTextWithoutAFrameAndTheDimUnderIt) {
    SimpleParam param;
    advUiDialogParamInit(&param);
    param.frame = 0;
    param.fadeIn = 0.0f;
    param.dimAlpha = 0.5f;
    param.dimRed = 0.25f;
    WindowRecord* window = Open("Plain", &param);
    ASSERT_NE(window, nullptr);
    const std::vector<FakePrimDraw> draws = Frame();
    EXPECT_EQ(CountTextured(draws, &common.texture), 0u);
    // One draw for the dim and at least one for each of the five letters make six.
    ASSERT_GE(draws.size(), 6u);
    EXPECT_EQ(draws[0].texture, nullptr) << "the dim first";
    EXPECT_EQ(draws[0].vertices[3].x, 1920.0f);
    EXPECT_EQ(draws[0].vertices[0].r, 0.25f);
    // With a fade-in of zero the first frame is already at full strength, so the dim alpha arrives
    // unscaled.
    EXPECT_EQ(draws[0].vertices[0].a, 0.5f);
}

TEST_F(Simple, ALongMessageIsCutTo2047BytesOnACharacterBoundary) {
    const std::string ascii(3000, 'a');
    WindowRecord* window = Open(ascii.c_str(), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::strlen(simpleGetWork(window)->message.text), 2047u);
    std::string kana;
    for (int i = 0; i < 700; ++i)
        kana += "\xE3\x81\x82";
    WindowRecord* wide = Open(kana.c_str(), nullptr);
    ASSERT_NE(wide, nullptr);
    // The 700 characters take 3 bytes each, 2100 in all. 682 of them fill 2046 bytes, and the one
    // byte left cannot hold another.
    EXPECT_EQ(std::strlen(simpleGetWork(wide)->message.text), 2046u) << "682 whole characters";
}

TEST_F(Simple, TheTaskFormDrawsInFrontAndEndsItselfOnDecide) {
    Task* task = simpleOpenTask(nullptr, "Task", nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(GetTaskName(task), "UiSimple");
    SimpleWork* work = simpleTaskGetWork(task);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->draw, nullptr);
    EXPECT_STREQ(GetTaskName(work->draw), "UiSimple-Draw");
    // The task form is stepped by the host's frame; the fixture's own Frame runs only windows.
    for (int i = 0; i < 8; ++i)
        SceneHost::Frame();
    EXPECT_EQ(work->fadeValue, 1.0f);
    pad->pressed = MkPadDecideMask;
    SceneHost::Frame();
    pad->pressed = 0;
    SceneHost::Frame();
    bool found = false;
    // The task may be gone by now, so it is looked up by name among the work root's children and
    // the old pointer is not touched.
    for (Task* t = gTaskSystem.workRoot->firstChild; t; t = t->next)
        found = found || std::strcmp(GetTaskName(t), "UiSimple") == 0;
    EXPECT_FALSE(found);
}

TEST_F(Simple, TheServicesTableOpensTheRealDialogForTheLayersBelow) {
    screensInstallServices();
    SimpleParam param = {};
    param.frame = 1;
    param.fadeIn = param.fadeOut = 0.1f;
    param.closeMask = MkPadDecideMask;
    param.touchClose = 1;
    WindowRecord* window = ScrSimpleOpenWindow("From below", &param);
    ASSERT_NE(window, nullptr);
    // This window did not come through Open, so it is listed by hand for TearDown to destroy.
    windows.push_back(window);
    SimpleWork* work = simpleGetWork(window);
    ASSERT_NE(work, nullptr);
    EXPECT_STREQ(work->message.text, "From below");
    EXPECT_EQ(work->param.frame, 1);
    WindowRecord* save = ScrSimpleSaveVerOpenWindow("[File01]", &param);
    ASSERT_NE(save, nullptr);
    windows.push_back(save);
    EXPECT_EQ(simpleGetWork(save)->saveVersion, 1);
    EXPECT_EQ(simpleGetWork(save)->x, 455.0f);
    // Removing the table keeps it from reaching later tests, and opening through the services then
    // yields null.
    ScreenServicesInstall(nullptr);
    EXPECT_EQ(ScrSimpleOpenWindow("none", &param), nullptr);
    // A null window counts as closed, so a caller whose open failed does not wait forever.
    EXPECT_TRUE(simpleWait(nullptr, MkPadDecideMask, 1));
}

}  // namespace

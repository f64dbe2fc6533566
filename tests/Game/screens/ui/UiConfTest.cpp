// The yes/no dialog over the real window system with a test font and a string list
// whose system strings 1 and 2 read "YES" and "NO": no cursor by default, the initial
// and cancel answers, the answer only after the fade-out, the labels, the mouse, the
// sounds, the layouts' placement, the task form and the pad's stick mode.
#include "Game/screens/ui/UiConf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/SaveListDialog.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/ScreensServices.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StringFiles.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

std::vector<uint32_t> gSounds;
uint32_t RecordSound(uint32_t id, uint32_t) {
    gSounds.push_back(id);
    return 0;
}
uint32_t NoInput(WindowRecord*) {
    return 0;
}

uint32_t FloatWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

void TakeSystemStrings() {
    ASSERT_TRUE(teststrings::TakeTable(kStrListSystem, "1 \"\" \"\" \"YES\"\n2 \"\" \"\" \"NO\"\n",
                                       "strSystem"));
}

class Conf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        SlSetLanguage(1);
        SceneHost::InstallTestFont(1);
        TakeSystemStrings();
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        uiSetSharedTexturesForTest(&common.texture, nullptr);
        wndSetSoundHook(RecordSound);
        wndSetInputHook(NoInput);
        confTestSetAnswer(0);
        screensInstallServices();
        gSounds.clear();
        confInitParam(&param);
    }
    void TearDown() override {
        for (WindowRecord* window : windows)
            if (wndInDrawList(window)) wndDestroy(window);
        wndSetInputHook(nullptr);
        wndSetSoundHook(nullptr);
        ScreenServicesInstall(nullptr);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        pad->Reset();
        TouchEmulationReset();
        strListUnloadAll();
        FakePrimKeepDraws(false);
    }

    // The dialog, shown for one frame (the window system lays a new window out in its
    // first frame, which takes no input yet).
    WindowRecord* Open(const char* first = "", const char* second = "") {
        WindowRecord* window = confOpenWindow("Really?", &param, first, second);
        if (window) windows.push_back(window);
        if (window) Frame(window);
        return window;
    }
    // One frame as the loop runs it, the owner's poll in the middle with the pad
    // pressing `pressed` in that frame only.
    int32_t Frame(WindowRecord* window, uint32_t pressed = 0) {
        wndBroadcastTick();
        wndExecAll(60.0f);
        pad->pressed = pad->repeat = pressed;
        const int32_t answer = confGetResult(window);
        pad->pressed = pad->repeat = 0;
        GetTouchEmulation()->pressed[kMouseLeft] = 0;
        GetTouchEmulation()->pressed[kMouseRight] = 0;
        GetTouchEmulation()->moved = 0;
        wndDrawAll(60.0f);
        return answer;
    }
    // Frames until an answer, at most `limit`; the answer and the frames in `frames`.
    int32_t Settle(WindowRecord* window, int limit, int* frames = nullptr) {
        int32_t answer = 0;
        int n = 1;
        for (; n <= limit && (answer = Frame(window)) == 0; ++n) {
        }
        if (frames) *frames = n;
        return answer;
    }
    void SetMouse(float x, float y) {
        GetTouchEmulation()->x = x;
        GetTouchEmulation()->y = y;
        GetTouchEmulation()->moved = 1;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    FakeTexture common{1280, 1280};
    MkPadState* pad = nullptr;
    ConfParam param{};
    std::vector<WindowRecord*> windows;
};

TEST_F(Conf, WithoutACursorDecideDoesNothingUntilThePlayerMovesIt) {
    WindowRecord* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(wndGetName(window), "uiConfWnd");
    ConfWork* work = confGetWork(window);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->cursor, -1);
    EXPECT_EQ(Frame(window, MkPadDecideMask), 0);
    EXPECT_EQ(Settle(window, 10), 0) << "no answer without a cursor";
    EXPECT_TRUE(gSounds.empty());

    EXPECT_EQ(Frame(window, kMkPadLeft), 0);
    EXPECT_EQ(work->cursor, 0);
    EXPECT_EQ(gSounds, std::vector<uint32_t>{3}) << "the cursor sound";
    EXPECT_EQ(Frame(window, kMkPadLeft), 0);
    EXPECT_EQ(gSounds.size(), 1u) << "left on the first button again plays nothing";
    EXPECT_EQ(Frame(window, MkPadDecideMask), 0) << "the fade-out of 0 s ends at the next update";
    EXPECT_EQ(gSounds.back(), 0u) << "the decide sound";
    EXPECT_EQ(Frame(window), 1);
}

TEST_F(Conf, TheInitialAndCancelAnswers) {
    struct Case {
        int32_t initial;
        int32_t cancel;
        uint32_t press;
        int32_t answer;  // 0: none within 10 frames
        std::vector<uint32_t> sounds;
    };
    const Case cases[] = {
        {-1, 0, MkPadDecideMask, -1, {0}},      // the cursor on the second button
        {1, 0, MkPadDecideMask, 1, {0}},        // on the first
        {-1, 0, MkPadCancelMask, 0, {}},        // cancel inert
        {1, -1, MkPadCancelMask, -1, {2}},      // cancel answers -1 with the cancel sound
        {0, 1, MkPadCancelMask, 1, {2}},        // or whatever word 16 holds
        {0, 0, kMkPadRight, 0, {3}},            // right: the second button, no answer
    };
    for (const Case& c : cases) {
        confInitParam(&param);
        param.word[kConfWordInitialAnswer] = static_cast<uint32_t>(c.initial);
        param.word[kConfWordCancelAnswer] = static_cast<uint32_t>(c.cancel);
        WindowRecord* window = Open();
        ASSERT_NE(window, nullptr);
        gSounds.clear();
        int32_t answer = Frame(window, c.press);
        if (answer == 0) answer = Settle(window, 10);
        EXPECT_EQ(answer, c.answer) << c.initial << " " << c.cancel;
        EXPECT_EQ(gSounds, c.sounds) << c.initial << " " << c.cancel;
        window = wndClose(window);
    }
}

TEST_F(Conf, TheAnswerComesOnlyOnceTheFadeOutHasRun) {
    param.word[kConfWordInitialAnswer] = 1;
    param.word[kConfWordFadeIn] = FloatWord(0.25f);
    param.word[kConfWordFadeOut] = FloatWord(0.5f);
    WindowRecord* window = Open();
    ASSERT_NE(window, nullptr);
    ConfWork* work = confGetWork(window);
    EXPECT_EQ(Frame(window, MkPadDecideMask), 0);
    EXPECT_FALSE(work->flags & kConfAnswered) << "no input while fading in";
    for (int i = 0; i < 15; ++i)
        Frame(window);
    EXPECT_EQ(work->fadeValue, 1.0f);
    EXPECT_EQ(Frame(window, MkPadDecideMask), 0);
    EXPECT_TRUE(work->flags & kConfAnswered);
    int frames = 0;
    EXPECT_EQ(Settle(window, 60, &frames), 1);
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 32) << "half a second at 60 frames";
    EXPECT_EQ(work->fadeValue, 0.0f);
}

// An owner's poll: a question whose window does not exist answers no, so nothing waits
// on it for ever; one that is open answers as confGetResult does, which keeps 0 for no
// window.
TEST_F(Conf, APollOfAMissingWindowAnswersNo) {
    EXPECT_EQ(confGetResult(nullptr), 0);
    EXPECT_EQ(confPollAnswer(nullptr), -1);
    confTestRefuseWindow(true);
    WindowRecord* refused = Open();
    confTestRefuseWindow(false);
    EXPECT_EQ(refused, nullptr);
    EXPECT_STREQ(confTestLastMessage(), "Really?");
    EXPECT_EQ(confPollAnswer(refused), -1);

    WindowRecord* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(confPollAnswer(window), 0);
    confTestSetAnswer(1);
    EXPECT_EQ(confPollAnswer(window), 1);
    confTestSetAnswer(0);
}

TEST_F(Conf, EmptyLabelsKeepTheSystemStrings) {
    WindowRecord* window = Open("", "Later");
    ASSERT_NE(window, nullptr);
    ConfWork* work = confGetWork(window);
    EXPECT_STREQ(work->buttons[0].label.text, "YES");
    EXPECT_STREQ(work->buttons[1].label.text, "Later");
    EXPECT_STREQ(work->message.text, "Really?");

    // The task form always shows the system's strings.
    Task* task = confTaskCreate(nullptr, 7, "Task?", &param);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(confTaskGetWork(task)->buttons[1].label.text, "NO");
    KillTask(task);
}

TEST_F(Conf, TheMouseSelectsAndClicksAButtonButNotOutsideThem) {
    WindowRecord* window = Open();
    ASSERT_NE(window, nullptr);
    ConfWork* work = confGetWork(window);
    Frame(window);
    // Centred: the buttons stand at y 588; their mouse rows are 661 to 731.
    EXPECT_EQ(work->buttons[0].y, 588);
    EXPECT_EQ(work->buttons[0].x, 960 - 128 - 48);
    EXPECT_EQ(work->buttons[1].x, 960 + 128 + 48);
    SetMouse(300.0f, 700.0f);
    GetTouchEmulation()->pressed[kMouseLeft] = 1;
    EXPECT_EQ(Frame(window), 0);
    EXPECT_EQ(work->cursor, -1) << "a click outside both buttons does nothing";
    EXPECT_TRUE(gSounds.empty());

    SetMouse(1100.0f, 700.0f);
    Frame(window);
    EXPECT_EQ(work->cursor, 1) << "hovering the second button selects it";
    EXPECT_EQ(gSounds, std::vector<uint32_t>{3});
    SetMouse(1100.0f, 700.0f);
    GetTouchEmulation()->pressed[kMouseLeft] = 1;
    Frame(window);
    EXPECT_EQ(Frame(window), -1) << "a click there answers it";
}

TEST_F(Conf, ALowAndAHalfSizeLayout) {
    WindowRecord* low = confOpenWindowLow("Keys?", &param, "", "");
    ASSERT_NE(low, nullptr);
    windows.push_back(low);
    ConfWork* work = confGetWork(low);
    EXPECT_EQ(work->layout, kConfLayoutLow);
    EXPECT_EQ(work->message.param.fontSize, 34) << "40 times 0.85";
    Frame(low);
    EXPECT_EQ(work->buttons[0].y, static_cast<int16_t>(1080 * 0.78f + 48));

    WindowRecord* alt = nullptr;
    confOpenWindowAltOnce(&alt, "Overwrite?", &param);
    ASSERT_NE(alt, nullptr);
    windows.push_back(alt);
    WindowRecord* again = alt;
    confOpenWindowAltOnce(&again, "Twice?", &param);
    EXPECT_EQ(again, alt) << "a slot that holds a window opens none";
    work = confGetWork(alt);
    EXPECT_EQ(work->buttons[0].width, 128);
    EXPECT_EQ(work->message.param.fontSize, 20);
    Frame(alt);
    EXPECT_EQ(work->x, 480.0f) << "half of the window's position";
    EXPECT_EQ(work->buttons[0].y, static_cast<int16_t>(270 + 48 - 90));
    // Those are units of the 960x540 screen the save list draws on: doubled there, the
    // bars meet the mouse rectangles (y 662..741) at the middle of the screen.
    EXPECT_EQ(alt->halfScreen, 1);
    EXPECT_EQ(low->halfScreen, 0);
}

TEST_F(Conf, TheTaskFormAnswersAfterItsFadeAndShowsNothingBeforeItsAlpha) {
    EXPECT_EQ(confTaskGetResult(nullptr), -1);
    param.word[kConfWordInitialAnswer] = static_cast<uint32_t>(-1);
    Task* task = confTaskCreate(nullptr, 3, "Start here?", &param);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(GetTaskName(task), "UiConf");
    confTaskCreateDraw(task, -4);
    ConfWork* work = confTaskGetWork(task);
    ASSERT_NE(work->draw, nullptr);
    EXPECT_STREQ(GetTaskName(work->draw), "UiConf-Draw");

    FakePrimKeepDraws(true);
    confDraw(work, work->alphaFactor);
    EXPECT_TRUE(FakePrimDraws().empty()) << "alpha 0 until the owner sets it";
    confTaskSetAlpha(task, 1.0f);
    confDraw(work, work->alphaFactor);
    EXPECT_FALSE(FakePrimDraws().empty());
    FakePrimKeepDraws(false);

    confTaskSetPos(task, 960.0f, 756.0f);
    EXPECT_EQ(work->buttons[1].y, 756 + 48);
    SceneHost::Frame();
    EXPECT_EQ(confTaskGetResult(task), 0);
    pad->pressed = MkPadDecideMask;
    SceneHost::Frame();
    pad->pressed = 0;
    SceneHost::Frame();
    EXPECT_EQ(confTaskGetResult(task), -1) << "the second button";
    KillTask(task);
    SceneHost::Frame();
}

TEST_F(Conf, ThePadStickModeIsTwoWhileOpenAndComesBack) {
    pad->stickDirectionMode = 1;
    WindowRecord* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(pad->stickDirectionMode, 2);
    wndClose(window);
    EXPECT_EQ(pad->stickDirectionMode, 1);
}

// The boot's questions reach the dialog through the game's table, and their wait
// ends on a window that could not be made, as it does without any table.
TEST_F(Conf, TheServicesTableReachesTheDialog) {
    WindowRecord* window = nullptr;
    ScrConfOpenWindowLowOnce(&window, "Boot?", &param);
    ASSERT_NE(window, nullptr);
    windows.push_back(window);
    EXPECT_EQ(confGetWork(window)->layout, kConfLayoutLow);
    EXPECT_EQ(ScrConfGetResult(window), 0);
    EXPECT_EQ(ScrConfPollAnswer(window), 0);
    confTestSetAnswer(1);
    EXPECT_EQ(ScrConfPollAnswer(window), 1);
    confTestSetAnswer(0);

    WindowRecord* refused = nullptr;
    confTestRefuseWindow(true);
    ScrConfOpenWindowLowOnce(&refused, "Boot?", &param);
    confTestRefuseWindow(false);
    ASSERT_EQ(refused, nullptr);
    EXPECT_EQ(ScrConfGetResult(refused), 0);
    EXPECT_EQ(ScrConfPollAnswer(refused), -1);
    ScreenServicesInstall(nullptr);
    EXPECT_EQ(ScrConfPollAnswer(window), -1);
}

// Every entry of the game's table is filled: an entry added to the table and left out
// here would answer "" or no window in a screen that needs it.
TEST_F(Conf, TheGamesServicesTableHasNoEmptyEntry) {
    using AnyFunction = void (*)();
    static_assert(sizeof(ScreenServices) % sizeof(AnyFunction) == 0);
    const ScreenServices* table = ScreenServicesGet();
    ASSERT_NE(table, nullptr);
    constexpr size_t kEntries = sizeof(ScreenServices) / sizeof(AnyFunction);
    for (size_t i = 0; i < kEntries; ++i) {
        AnyFunction entry = nullptr;
        std::memcpy(&entry, reinterpret_cast<const char*>(table) + i * sizeof(AnyFunction),
                    sizeof(AnyFunction));
        EXPECT_NE(entry, nullptr) << "entry " << i;
    }
}

}  // namespace

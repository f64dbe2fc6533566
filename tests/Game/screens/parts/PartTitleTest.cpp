// The title's menu over the real task system, with no files (every picture counts as
// loaded and is not drawn) and the calls outside it replaced: navigation in layouts J
// and E with their zones and wraps, the greyed record entry, the menu without the
// downloadable content, the start arguments, the entrance that takes no input, the
// idle replay of the opening, the quit's write and request in one frame, and the load
// dialog whose loaded save resumes the story.
#include "Game/screens/parts/PartTitle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/XactCore.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StubLog.h"

namespace {

using scenetest::SceneHost;

// What the replaced calls saw.
struct Calls {
    bool content = true;
    bool recordOpen = true;
    int32_t loadResult = 0;
    int frame = 0;
    int writeFrame = -1, quitFrame = -1;
    std::vector<uint32_t> sounds;
    Task* load = nullptr;
};
Calls gCalls;

uint32_t IdleChild(TaskManager*, uint32_t, Task*) { return 0; }

class Title : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        gCalls = Calls{};
        PartTitleHooks hooks{};
        hooks.hasContent = [] { return gCalls.content; };
        hooks.recordOpen = [] { return gCalls.recordOpen; };
        hooks.openLoad = [](Task* title) {
            gCalls.load = CreateTask(title, 0, "SlGameData-Load", kTitleLoadKind, 0, IdleChild, 0);
            return gCalls.load;
        };
        hooks.loadResult = [](Task*) { return gCalls.loadResult; };
        hooks.writeSystem = [] { gCalls.writeFrame = gCalls.frame; };
        hooks.requestQuit = [] { gCalls.quitFrame = gCalls.frame; };
        hooks.playSe = [](uint32_t id) { gCalls.sounds.push_back(id); };
        partTitleSetHooksForTest(&hooks);
        StubRecordCalls(true);
    }
    void TearDown() override {
        KillAll();
        partTitleSetHooksForTest(nullptr);
        StubRecordCalls(false);
        SlSetLanguage(1);
        DlcScenarioFlag = 0;
        pad->Reset();
        TouchEmulationReset();
    }
    static void KillAll() {
        for (Task* task = gTaskSystem.workRoot->firstChild; task != nullptr;) {
            Task* next = task->next;
            if (task->kind == 0) KillTask(task);
            task = next;
        }
        SceneHost::Frame();
    }

    void Start(int32_t language, uint32_t argument) {
        SlSetLanguage(language);
        ASSERT_TRUE(partTitleStart(argument));
    }
    // One frame with the buttons newly pressed (and repeating) in it.
    void Frame(uint32_t pressed = 0) {
        pad->pressed = pad->repeat = pressed;
        ++gCalls.frame;
        SceneHost::AdvanceClock(16);
        SceneHost::Frame();
        pad->pressed = pad->repeat = 0;
        TouchEmulation* touch = GetTouchEmulation();
        touch->moved = 0;
        touch->pressed[kMouseLeft] = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    PartTitleView View() {
        PartTitleView view{};
        EXPECT_TRUE(partTitleView(&view));
        return view;
    }
    // Frames until the menu takes input (at most a minute).
    void UntilMenu() {
        for (int i = 0; i < 3600 && View().step != kTitleStepMenu; ++i) Frame();
        ASSERT_EQ(View().step, static_cast<int32_t>(kTitleStepMenu));
    }
    // The mouse over a point (moved this frame), with the left button newly down.
    void Mouse(float x, float y, bool press) {
        TouchEmulation* touch = GetTouchEmulation();
        touch->x = x;
        touch->y = y;
        touch->moved = press ? 0 : 1;
        touch->pressed[kMouseLeft] = press ? 1 : 0;
        Frame();
    }
    static bool StubCalled(const std::string& name) {
        const std::vector<std::string>& calls = StubCalls();
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
};

// A key press and the cursor it leaves.
struct Move {
    uint32_t button;
    int32_t cursor;
};

struct NavigationCase {
    const char* name;
    int32_t language;
    bool content;
    std::vector<Move> moves;
};

TEST_F(Title, KeysWalkTheEntriesAndZonesOfEachLayout) {
    const NavigationCase cases[] = {
        // Layout J: left goes on (5 wraps to 0), right back (0 wraps to 5); up or down
        // reaches the buttons, left and right switch between them, up returns to 0.
        {"J", 4, true,
         {{kMkPadRight, 5}, {kMkPadLeft, 0}, {kMkPadLeft, 1}, {kMkPadDown, 6}, {kMkPadLeft, 7},
          {kMkPadRight, 6}, {kMkPadUp, 0}}},
        // Without the content the buttons' zone is the quit button's alone.
        {"J without content", 0, false, {{kMkPadUp, 7}, {kMkPadLeft, 7}, {kMkPadDown, 0}}},
        // Layout E: up and down walk the list with wraps; left steps the zones forward
        // (0, 1, 2, 0), right backward.
        {"E", 1, true,
         {{kMkPadUp, 5}, {kMkPadDown, 0}, {kMkPadDown, 1}, {kMkPadLeft, 6}, {kMkPadLeft, 7},
          {kMkPadLeft, 0}, {kMkPadRight, 7}, {kMkPadUp, 7}}},
        {"E without content", 1, false, {{kMkPadLeft, 7}, {kMkPadLeft, 0}, {kMkPadRight, 7}}},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        gCalls.content = c.content;
        Start(c.language, kTitleArgMenu);
        UntilMenu();
        for (const Move& move : c.moves) {
            const size_t sounds = gCalls.sounds.size();
            const int32_t before = View().cursor;
            Frame(move.button);
            EXPECT_EQ(View().cursor, move.cursor) << "after button " << move.button;
            // A changed cursor plays the cursor sound.
            EXPECT_EQ(gCalls.sounds.size(), sounds + (before != move.cursor ? 1u : 0u));
        }
        KillAll();
    }
}

TEST_F(Title, TheGreyedRecordEntryIsPassedOverAndInert) {
    gCalls.recordOpen = false;
    // Layout J: from entry 1, one step on lands on entry 3.
    Start(4, kTitleArgMenu | kTitleArgRecord);
    UntilMenu();
    EXPECT_EQ(View().entryFlags[kTitleRecord] & 1u, 1u);
    // The cursor stands on it by the argument: decide does nothing.
    Frame(MkPadDecideMask);
    EXPECT_EQ(View().step, static_cast<int32_t>(kTitleStepMenu));
    EXPECT_TRUE(gCalls.sounds.empty());
    // The mouse over it does not take the cursor.
    Mouse(View().entryX[kTitleRecord], View().entryY[kTitleRecord], false);
    EXPECT_EQ(View().cursor, kTitleRecord);
    Frame(kMkPadRight);
    EXPECT_EQ(View().cursor, kTitleLoad);
    Frame(kMkPadLeft);
    EXPECT_EQ(View().cursor, kTitleExtras);
}

TEST_F(Title, WithoutTheContentTheButtonIsHiddenAndTheEnglishListLower) {
    float firstY[2] = {};
    for (bool content : {true, false}) {
        gCalls.content = content;
        Start(1, kTitleArgMenu);
        UntilMenu();
        const PartTitleView view = View();
        firstY[content] = view.entryY[0];
        EXPECT_EQ(view.entryFlags[kTitleDlc] & 3u, content ? 0u : 3u);
        // The mouse over the button takes the cursor only while it is there.
        Mouse(617.0f, 964.0f, false);
        EXPECT_EQ(View().cursor, content ? kTitleDlc : kTitleNewGame);
        KillAll();
    }
    EXPECT_FLOAT_EQ(firstY[1], 112.0f);
    EXPECT_FLOAT_EQ(firstY[0] - firstY[1], 88.0f);
    // A start argument that puts the cursor on the missing button: decide does nothing.
    gCalls.content = false;
    Start(1, kTitleArgMenu | kTitleArgDlc);
    UntilMenu();
    Frame(MkPadDecideMask);
    EXPECT_EQ(View().step, static_cast<int32_t>(kTitleStepMenu));
    EXPECT_EQ(View().choice, kTitleChoiceNone);
}

TEST_F(Title, Argument17ShowsTheMenuAtOnceOnTheButton) {
    // As the downloadable scenarios leave it: their voices chosen until the menu takes
    // input again.
    DlcScenarioFlag = 1;
    Start(4, kTitleArgMenu | kTitleArgDlc);
    // No opening and no prompt: the menu as soon as the pictures have been tried.
    for (int i = 0; i < 10 && !View().menuActive; ++i) Frame();
    PartTitleView view = View();
    EXPECT_NE(view.step, static_cast<int32_t>(kTitleStepPressStart));
    EXPECT_TRUE(view.menuActive);
    EXPECT_FALSE(view.entranceRunning);
    EXPECT_EQ(view.cursor, kTitleDlc);
    EXPECT_EQ(view.zone, 1);
    EXPECT_EQ(DlcScenarioFlag, 1) << "kept while the menu takes no input";
    UntilMenu();
    Frame();
    EXPECT_EQ(DlcScenarioFlag, 0) << "cleared by the menu's input";
    // Decide there starts the downloadable scenarios after the fade, with their voices;
    // the title leaves the database's language tables alone (the part switches them).
    Frame(MkPadDecideMask);
    EXPECT_EQ(View().choice, kTitleChoiceDlc);
    bool started = false;
    for (int i = 0; i < 40 && !started; ++i) {
        EXPECT_EQ(DlcScenarioFlag, 0);
        EXPECT_FALSE(SlGetDlcScriptActive());
        Frame();
        for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
            started = started || std::string(GetTaskName(t)) == "PartDlcScript";
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(DlcScenarioFlag, 1);
}

TEST_F(Title, TheEntranceTakesNoInputAndThePromptLeadsToIt) {
    Start(4, 0);
    // The opening (no movie here) and the prompt.
    for (int i = 0; i < 120 && View().step != kTitleStepPressStart; ++i) Frame();
    ASSERT_EQ(View().step, static_cast<int32_t>(kTitleStepPressStart));
    EXPECT_FALSE(View().menuActive);
    Frame(MkPadDecideMask);
    Frame();
    ASSERT_TRUE(View().entranceRunning);
    // Keys and decide during the entrance change nothing.
    for (uint32_t button : {kMkPadLeft, MkPadDecideMask}) {
        Frame(button);
        EXPECT_EQ(View().cursor, 0);
        EXPECT_EQ(View().choice, kTitleChoiceNone);
    }
    UntilMenu();
    EXPECT_FALSE(View().entranceRunning);
    Frame(kMkPadLeft);
    EXPECT_EQ(View().cursor, 1);
}

TEST_F(Title, IdleReplaysTheOpeningAndTheMenuReturns) {
    Start(1, kTitleArgMenu);
    UntilMenu();
    // Input keeps the countdown up.
    Frames(60 * 100);
    Frame(kMkPadDown);
    Frames(60 * 100);
    EXPECT_EQ(View().step, static_cast<int32_t>(kTitleStepMenu));
    // 125 s after the last input the fade runs to black and the opening plays again,
    // then the menu is back at once (the title stays in menu mode).
    bool opening = false;
    for (int i = 0; i < 60 * 30 && !opening; ++i) {
        Frame();
        opening = View().step == kTitleStepOpening || View().step == kTitleStepMovie;
    }
    EXPECT_TRUE(opening);
    UntilMenu();
    EXPECT_TRUE(View().menuMode);
    EXPECT_TRUE(View().menuActive);
    EXPECT_EQ(View().cursor, 1);
}

TEST_F(Title, QuitWritesTheSystemDataAndAsksToEndInOneFrame) {
    Start(4, kTitleArgMenu);
    UntilMenu();
    Frame(kMkPadDown);  // zone of the buttons
    Frame(kMkPadLeft);  // quit
    ASSERT_EQ(View().cursor, kTitleQuit);
    Frame(MkPadDecideMask);
    EXPECT_GE(gCalls.writeFrame, 0);
    EXPECT_EQ(gCalls.quitFrame, gCalls.writeFrame);
    EXPECT_EQ(gCalls.sounds.back(), 0u);
    EXPECT_EQ(View().step, static_cast<int32_t>(kTitleStepFadeOut));
}

TEST_F(Title, TheLoadDialogsLoadedSaveResumesTheStory) {
    Start(4, kTitleArgMenu);
    UntilMenu();
    Frame(kMkPadLeft);
    Frame(MkPadDecideMask);
    ASSERT_EQ(View().step, static_cast<int32_t>(kTitleStepLoadDialog));
    ASSERT_NE(gCalls.load, nullptr);
    // While the dialog runs the menu takes no input.
    Frames(10);
    EXPECT_EQ(View().step, static_cast<int32_t>(kTitleStepLoadDialog));
    // Nothing chosen: back to the menu.
    gCalls.loadResult = 1;
    Frames(3);
    EXPECT_EQ(View().step, static_cast<int32_t>(kTitleStepMenu));
    // Loaded: the fade, then the story resumes.
    gCalls.loadResult = 0;
    Frame(MkPadDecideMask);
    gCalls.loadResult = 3;
    Frame();
    EXPECT_EQ(View().choice, kTitleChoiceResume);
    bool resumed = false;
    for (int i = 0; i < 40 && !resumed; ++i) {
        Frame();
        for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
            resumed = resumed || std::string(GetTaskName(t)) == "PartStory";
    }
    EXPECT_TRUE(resumed);
}

TEST_F(Title, AClickOnAnEntryMovesTheCursorAndASecondOneChoosesIt) {
    Start(1, kTitleArgMenu);
    UntilMenu();
    const float x = View().entryX[kTitleExtras], y = View().entryY[kTitleExtras];
    Mouse(x, y, false);
    EXPECT_EQ(View().cursor, kTitleExtras);
    Mouse(x, y, true);
    EXPECT_EQ(View().choice, kTitleChoiceExtras);
}

// Back from a part, the pointer rests where the player last clicked, often on the
// button that led there, while the cursor starts on new game.
TEST_F(Title, ClicksWithAPointerThatHasNotMovedChooseTheButtonUnderIt) {
    struct Case {
        int32_t language;
        float x, y;
    };
    for (const Case& c : {Case{1, 617.0f, 964.0f}, Case{4, 613.0f, 956.0f}}) {
        SCOPED_TRACE(c.language);
        Start(c.language, kTitleArgMenu);
        UntilMenu();
        Mouse(c.x, c.y, true);
        EXPECT_EQ(View().cursor, kTitleDlc) << "the first click moves the cursor";
        EXPECT_EQ(View().choice, kTitleChoiceNone);
        Mouse(c.x, c.y, true);
        EXPECT_EQ(View().choice, kTitleChoiceDlc);
        KillAll();
    }
    // A press 16 px or more from where the pointer was last seen moving still only
    // points.
    Start(1, kTitleArgMenu);
    UntilMenu();
    Mouse(617.0f, 964.0f, false);
    EXPECT_EQ(View().cursor, kTitleDlc);
    Mouse(617.0f + 40.0f, 964.0f, true);
    EXPECT_EQ(View().choice, kTitleChoiceNone);
}

}  // namespace

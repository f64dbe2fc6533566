// The novel's input questions over the pad state of port 0 and the mouse record, the
// binding table and its thresholds, and the touch side, which reports no panel.
#include "Game/scene/AdvInput.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

using scenetest::SceneHost;

// Looks only at the direct children of the work root, following their next links, so a task nested
// deeper is not found. With several tasks of the same name the first one wins, and null means none
// matched.
Task* FindRootTask(const char* name) {
    for (Task* task = gTaskSystem.workRoot->firstChild; task; task = task->next)
        if (std::strcmp(GetTaskName(task), name) == 0) return task;
    return nullptr;
}

// The tests write straight into the pad state and the mouse record, then ask the input questions
// at once. Since no frame runs between the writes and the questions, a value stays set until the
// test clears it.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        MkPadInitialize();
        pad = MkPadGetState(0);
        ASSERT_NE(pad, nullptr);
        pad->Reset();
        TouchEmulationReset();
        // The binding table is shared and writable, and one test replaces its backlog entry, so it
        // has to be filled again before each test.
        advKeyBindInit();
    }
    void TearDown() override {
        pad->Reset();
        TouchEmulationReset();
    }
    MkPadState* pad = nullptr;
};

TEST_F(Input, TheStartTableAndTheGamesBacklogEntry) {
    const AdvKeyBinding* table = advKeyBindGetTable();
    // Each row is mode, value and factor. Mode 0 matches value against the pad's pressed bits;
    // mode 1 reads value as a mask of stick directions and factor as the distance the stick must
    // pass. The single mode 1 row is the backlog's.
    const AdvKeyBinding expected[kAdvKeyBindingCount] = {
        {0, 0x1000, 0}, {0, 0x2000, 0}, {0, 0x10, 0},  {0, 0x4000, 0}, {0, 0x20, 0},
        {0, 0x8000, 0}, {1, 5, 0},      {0, 0x200, 0}, {0, 0x100, 0}};
    for (uint32_t i = 0; i < kAdvKeyBindingCount; ++i) {
        EXPECT_EQ(table[i].mode, expected[i].mode) << i;
        EXPECT_EQ(table[i].value, expected[i].value) << i;
        EXPECT_EQ(table[i].factor, expected[i].factor) << i;
    }

    // With the start table any right-stick value below 0 on x or y opens the backlog.
    pad->stick[0].y = -0.01f;
    // Mask 5 is 1 (up) plus 4 (left) of the right stick. With a factor of 0, -0.01 already passes
    // while a centred 0 does not.
    EXPECT_TRUE(advInputOpenBacklog());
    pad->stick[0].y = 0.0f;
    pad->stick[0].x = -0.01f;
    EXPECT_TRUE(advInputOpenBacklog());
    pad->stick[0].x = 0.5f;
    EXPECT_FALSE(advInputOpenBacklog()) << "right is not in mask 5";

    // The game's entry: the right stick pushed up past a tenth.
    advKeyBindGetTable()[kAdvBindBacklog] = AdvKeyBinding{1, 1, 0.1f};
    // Mask 1 keeps only up, so even -0.9 to the left no longer counts. On y, -0.05 falls short of
    // the 0.1 threshold and -0.2 passes it.
    pad->stick[0].x = -0.9f;
    pad->stick[0].y = -0.05f;
    EXPECT_FALSE(advInputOpenBacklog());
    pad->stick[0].y = -0.2f;
    EXPECT_TRUE(advInputOpenBacklog());
}

TEST_F(Input, StickThresholdsCompareStrictlyOnEveryDirection) {
    struct Case {
        uint32_t mask;
        uint32_t stick, axis;
        float value;
        bool answer;
    };
    // Stick 0 is the right one and stick 1 the left; axis 0 is x and 1 is y, with up and left
    // negative. The rows at exactly 0.5 must fail, and 0.5 has an exact float value, so they
    // really test equality. The last row moves the right stick against a left-stick mask.
    const Case cases[] = {
        {kAdvStickRightLeft, 0, 0, -0.6f, true},  {kAdvStickRightLeft, 0, 0, -0.5f, false},
        {kAdvStickRightRight, 0, 0, 0.6f, true},  {kAdvStickRightRight, 0, 0, -0.6f, false},
        {kAdvStickRightUp, 0, 1, -0.6f, true},    {kAdvStickRightDown, 0, 1, 0.6f, true},
        {kAdvStickRightDown, 0, 1, 0.5f, false},  {kAdvStickLeftUp, 1, 1, -0.6f, true},
        {kAdvStickLeftDown, 1, 1, 0.6f, true},    {kAdvStickLeftLeft, 1, 0, -0.6f, true},
        {kAdvStickLeftRight, 1, 0, 0.6f, true},   {kAdvStickLeftRight, 0, 0, 0.9f, false},
    };
    for (const Case& c : cases) {
        // Without the reset, an axis pushed by an earlier row would still be set and could answer
        // for this one.
        pad->Reset();
        float& axis = c.axis == 0 ? pad->stick[c.stick].x : pad->stick[c.stick].y;
        axis = c.value;
        EXPECT_EQ(advKeyBindTest(AdvKeyBinding{1, c.mask, 0.5f}), c.answer)
            << "mask " << c.mask << " value " << c.value;
    }
    // Another kind never answers, whatever is pressed.
    pad->pressed = 0xFFFF;
    // The value covers all the pressed bits and the factor is 0, so only the mode can be what
    // refuses.
    EXPECT_FALSE(advKeyBindTest(AdvKeyBinding{2, 0xFFFF, 0.0f}));
}

TEST_F(Input, ButtonsAnswerOnTheFrameOfThePressOnly) {
    // A new press shows in both held and pressed. Clearing pressed alone afterwards proves that
    // the question does not go by held.
    pad->held = pad->pressed = 0x100;
    EXPECT_TRUE(advInputQuickSave());
    EXPECT_FALSE(advInputQuickLoad());
    pad->pressed = 0;  // still held
    EXPECT_FALSE(advInputQuickSave());
    // These are the button rows of the start table except quick save's 0x100. One press mask can
    // serve all seven questions because asking does not use up a pad press.
    pad->pressed = 0x1000 | 0x2000 | 0x10 | 0x4000 | 0x20 | 0x8000 | 0x200;
    EXPECT_TRUE(advInputAdvance() && advInputCancel() && advInputToggleAuto() &&
                advInputToggleSkip() && advInputToggleSkipMode() && advInputOpenMenu() &&
                advInputQuickLoad());
}

TEST_F(Input, MouseGesturesAnswerWithoutAPad) {
    TouchEmulation* mouse = GetTouchEmulation();
    // Asking advInputAdvance can use up a waiting click, so this check belongs only where no click
    // is pending.
    const auto none = [] {
        return !advInputAdvance() && !advInputCancel() && !advInputToggleAuto() &&
               !advInputToggleSkip() && !advInputToggleSkipMode() && !advInputOpenMenu() &&
               !advInputOpenBacklog() && !advInputQuickLoad() && !advInputQuickSave();
    };
    EXPECT_TRUE(none());

    mouse->flick[kMouseLeft] = kFlickUp;
    EXPECT_TRUE(advInputQuickSave());
    EXPECT_FALSE(advInputQuickLoad());
    mouse->flick[kMouseLeft] = kFlickDown;
    EXPECT_TRUE(advInputQuickLoad());
    mouse->flick[kMouseLeft] = kFlickLeft;
    EXPECT_TRUE(advInputOpenMenu());
    mouse->flick[kMouseLeft] = kFlickRight;
    EXPECT_TRUE(none()) << "a flick right means nothing";
    mouse->flick[kMouseLeft] = kFlickNone;

    mouse->wheel = -1;
    EXPECT_TRUE(advInputOpenBacklog());
    mouse->wheel = 0;
    mouse->pressed[kMouseLeft] = 1;
    mouse->pressSequence[kMouseLeft] = 7;
    // This question matters beyond its false answer: asked while button press 7 is down, it lets
    // the later release of 7 count as a click. Dropping it would change what the next expectation
    // tests.
    EXPECT_FALSE(advInputAdvance()) << "a press may begin a flick";
    mouse->pressed[kMouseLeft] = 0;
    mouse->clickReleased[kMouseLeft] = 1;
    EXPECT_TRUE(advInputAdvance());
    EXPECT_FALSE(advInputAdvance()) << "a click turns one line, however often it is asked";
    // A press that went down while something else read the mouse (a question over the
    // scene took it) turns nothing when it comes up.
    mouse->pressSequence[kMouseLeft] = 8;
    // clickReleased is still 1; only the sequence number has moved on. No question was asked while
    // press 8 was down, so its release is refused.
    EXPECT_FALSE(advInputAdvance());
    mouse->clickReleased[kMouseLeft] = 0;
    // The middle button toggles skip on the frame it goes down; held on, it toggles
    // nothing more, or a click of a few frames would flip skip once a frame.
    mouse->pressed[kMouseMiddle] = 1;
    mouse->held[kMouseMiddle] = 1;
    EXPECT_TRUE(advInputToggleSkip());
    mouse->pressed[kMouseMiddle] = 0;
    EXPECT_FALSE(advInputToggleSkip()) << "the button is only held now";
    mouse->held[kMouseMiddle] = 0;

    // Without a pad state only the mouse answers.
    MkPadFinalize();
    EXPECT_FALSE(advKeyBindTest(AdvKeyBinding{0, 0x1000, 0}));
    mouse->flick[kMouseLeft] = kFlickUp;
    EXPECT_TRUE(advInputQuickSave());
    mouse->flick[kMouseLeft] = kFlickNone;
    MkPadInitialize();
    // TearDown resets the state through this pointer, so it must be fetched again after the pad
    // layer was shut down and restarted.
    pad = MkPadGetState(0);
}

TEST_F(Input, TheTouchSideReportsNoPanelAndKeepsItsTwoTasks) {
    float x = 7.0f, y = 7.0f, sx = 7.0f, sy = 7.0f;
    EXPECT_EQ(advTouchGetState(), 0);
    for (int32_t state = 0; state <= 4; ++state)
        EXPECT_FALSE(advTouchGetPos(&x, &y, state));
    EXPECT_FALSE(advTouchGetDrag(&x, &y, &sx, &sy));
    // Four times 7 is 28, and such small whole numbers add without rounding, so the exact float
    // comparison holds.
    EXPECT_EQ(x + y + sx + sy, 28.0f) << "outputs untouched";
    EXPECT_EQ(advTouchFlickX(0.0f), 0);
    EXPECT_EQ(advTouchFlickY(0.35f), 0);
    EXPECT_FALSE(advTouchGetPinch(&x, &x, &x));

    advTouchCreateTasks();
    advTouchCreateTasks();  // once only
    Task* start = FindRootTask("AdvTouch-Start");
    Task* end = FindRootTask("AdvTouch-End");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(GetTaskPriority(start), 100);
    EXPECT_EQ(GetTaskPriority(end), -1);
    EXPECT_NE(GetTaskUserData(start), 0u) << "the touch state block";
    SceneHost::Frame();
    EXPECT_FALSE(advTouchGetPinch(&x, &x, &x));
    // TearDown does not end these two tasks, so the test does it. After one more frame the pinch
    // question is asked again, now with both tasks killed, and must still answer false.
    KillTask(start);
    KillTask(end);
    SceneHost::Frame();
    EXPECT_FALSE(advTouchGetPinch(&x, &x, &x));
}

}  // namespace

// The in-game menu over a running test process and the real window system: the greyed
// entries from the scene's restriction word, the keys of both layouts passing over
// them (a held key stops at the end, a fresh press wraps), the mouse, cancel waiting for
// the opening, the return-to-title question, the save entry's order of children and the
// variables of the game state it saves, and saves that the storage refuses.
#include "Game/screens/menu/AdvUiMenu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SystemCallback.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/RefusedSaves.h"
#include "support/SaveServices.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        RegisterSaveServicesForTest();
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        confTestSetAnswer(0);
    }
    void TearDown() override {
        pad->Reset();
        TouchEmulationReset();
        confTestSetAnswer(0);
        if (menu) KillTask(menu);
        AdvTestSetProcess(nullptr);
        Frame();
        velmora::test::WindowsReset();
        SlSetLanguage(1);
    }
    // A scene with that restriction word, its interface and a menu opened in it (after
    // the scene played what `before` plays).
    void Open(uint32_t restriction, int32_t language, const std::function<void()>& before = {}) {
        SlSetLanguage(language);
        AdvProcParams params{};
        params.restriction = restriction;
        ASSERT_NE(AdvTestSetProcess(&params), nullptr);
        for (int i = 0; i < 3; ++i) Frame();
        if (before) {
            before();
            for (int i = 0; i < 3; ++i)
                Frame();
        }
        menu = advUiMenuCreate(advInterfaceGetWork()->task, 1);
        ASSERT_NE(menu, nullptr);
        work = advUiMenuGetWork(menu);
    }
    void Opened() {
        for (int i = 0; i < 200 && work->step < 3; ++i) Frame();
        ASSERT_EQ(work->step, 3u);
    }
    static void Frame() {
        SceneHost::Frame();
        wndBroadcastTick();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
    }
    void Press(uint32_t mask, bool fresh = true) {
        pad->held = pad->repeat = mask;
        pad->pressed = fresh ? mask : 0;
        Frame();
        pad->held = pad->repeat = pad->pressed = 0;
    }
    void Point(float x, float y, bool press) {
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->x = x;
        mouse->y = y;
        mouse->moved = 1;
        mouse->pressed[kMouseLeft] = press ? 1 : 0;
        Frame();
        mouse->moved = 0;
        mouse->pressed[kMouseLeft] = 0;
    }
    Task* Child() const { return GetChildTask(menu, 0); }
    void Finish() {
        for (int i = 0; i < 120 && work->step < 7; ++i) Frame();
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
    Task* menu = nullptr;
    AdvUiMenuWork* work = nullptr;
};

TEST_F(Menu, KeysPassOverGreyedEntriesStopWhenHeldAndWrapOnAFreshPress) {
    struct Case {
        int32_t language;
        uint32_t next, previous;  // pad bits
    } const cases[] = {
        {4, 0x4, 0x8},  // the slanted layout: left goes on
        {1, 0x8, 0x4},  // the English column: right goes on
        {1, 0x2, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("language " + std::to_string(c.language) + " key " + std::to_string(c.next));
        Open(kAdvRestrictMenuStatus | kAdvRestrictMenuRecord, c.language);
        Opened();
        EXPECT_TRUE(work->entries[kAdvUiMenuStatus].flags & 1);
        EXPECT_TRUE(work->entries[kAdvUiMenuRecord].flags & 1);
        EXPECT_EQ(work->entries[kAdvUiMenuOptions].flags & 1, 0u);
        std::vector<uint32_t> visited;
        for (int i = 0; i < 4; ++i) {
            Press(c.next, i == 0);
            visited.push_back(work->cursor);
        }
        EXPECT_EQ(visited, (std::vector<uint32_t>{1, 2, 5, 6}));
        Press(c.next, false);
        EXPECT_EQ(work->cursor, 6u) << "a held key stops at the last entry";
        Press(c.next, true);
        EXPECT_EQ(work->cursor, 0u) << "a fresh press wraps";
        Press(c.previous, false);
        EXPECT_EQ(work->cursor, 0u);
        Press(c.previous, true);
        EXPECT_EQ(work->cursor, 6u);
        Press(c.previous, false);
        EXPECT_EQ(work->cursor, 5u) << "and back over the greyed pair";
        Press(c.previous, false);
        EXPECT_EQ(work->cursor, 2u);
        KillTask(menu);
        menu = nullptr;
        AdvTestSetProcess(nullptr);
        Frame();
    }
}

TEST_F(Menu, TheRestrictionWordGreysStatusAndRecordAlone) {
    Open(kAdvRestrictMenuRecord, 4);
    Opened();
    EXPECT_EQ(work->entries[kAdvUiMenuStatus].flags & 1, 0u) << "status stays open";
    EXPECT_TRUE(work->entries[kAdvUiMenuRecord].flags & 1);
    for (uint32_t id : {0u, 1u, 2u, 5u, 6u}) EXPECT_EQ(work->entries[id].flags & 1, 0u) << id;
}

TEST_F(Menu, TheLayoutsPlaceTheEntriesOnTheirSlant) {
    Open(0, 4);
    Opened();
    EXPECT_EQ(work->entries[0].x, 1714);
    EXPECT_EQ(work->entries[0].y, 416);
    EXPECT_EQ(work->entries[6].x, 796);
    EXPECT_EQ(work->entries[6].y, 16);
    EXPECT_FLOAT_EQ(work->entries[3].py.value, work->entries[3].y) << "the entrance has ended";
    KillTask(menu);
    AdvTestSetProcess(nullptr);
    Frame();
    Open(0, 1);
    Opened();
    EXPECT_EQ(work->entries[6].x, 692 + 176 * 6);
    EXPECT_EQ(work->entries[6].y, 530);
    EXPECT_EQ(work->entries[2].cursor.v, 1290);
}

TEST_F(Menu, TheMouseMovesTheCursorPastGreyedEntriesAndATapActivates) {
    Open(kAdvRestrictMenuStatus | kAdvRestrictMenuRecord, 4);
    Opened();
    const AdvUiMenuEntry& status = work->entries[kAdvUiMenuStatus];
    Point(status.x, status.y + 100.0f, false);
    EXPECT_EQ(work->cursor, 0u) << "a greyed entry under the pointer takes no cursor";
    const AdvUiMenuEntry& title = work->entries[kAdvUiMenuTitle];
    Point(title.x, title.y + 100.0f, false);
    EXPECT_EQ(work->cursor, 6u);
    EXPECT_EQ(work->step, 3u) << "moving onto an entry does not activate it";
    TouchEmulation* mouse = GetTouchEmulation();
    mouse->x = title.x + 40.0f;  // still on the entry, but the pointer was not moved there
    mouse->pressed[kMouseLeft] = 1;
    Frame();
    EXPECT_EQ(work->step, 3u) << "a press away from the last move position is no tap";
    mouse->x = title.x + 10.0f;
    Frame();
    mouse->pressed[kMouseLeft] = 0;
    EXPECT_EQ(work->step, 4u);
    EXPECT_NE(work->confirmation, nullptr);
}

// Opened from the keyboard, with the pointer resting on an entry: clicks without a
// movement of the mouse first move the cursor there, then choose it.
TEST_F(Menu, ClicksWithAPointerThatHasNotMovedChooseTheEntryUnderIt) {
    Open(0, 4);
    Opened();
    const AdvUiMenuEntry& title = work->entries[kAdvUiMenuTitle];
    TouchEmulation* mouse = GetTouchEmulation();
    mouse->x = title.x;
    mouse->y = title.y + 100.0f;
    mouse->pressed[kMouseLeft] = 1;
    Frame();
    mouse->pressed[kMouseLeft] = 0;
    EXPECT_EQ(work->cursor, 6u);
    EXPECT_EQ(work->step, 3u);
    mouse->pressed[kMouseLeft] = 1;
    Frame();
    mouse->pressed[kMouseLeft] = 0;
    EXPECT_EQ(work->step, 4u);
    EXPECT_NE(work->confirmation, nullptr);
}

TEST_F(Menu, CancelWaitsForTheOpeningThenClosesWithResultOne) {
    Open(0, 4);
    for (int i = 0; i < 30; ++i) Press(MkPadCancelMask);
    EXPECT_LT(work->step, 3u) << "cancel in the opening is ignored";
    EXPECT_EQ(advUiMenuGetResult(menu), 0);
    Opened();
    Press(MkPadCancelMask);
    EXPECT_EQ(work->step, 6u);
    EXPECT_EQ(advUiMenuGetResult(menu), 0) << "not until the closing has run";
    Finish();
    EXPECT_EQ(advUiMenuGetResult(menu), 1);
    EXPECT_EQ(advUiMenuApplyResult(menu), 1);
    EXPECT_EQ(advUiMenuGetResult(nullptr), 1);
}

TEST_F(Menu, ReturnToTitleAsksAndOnlyYesEndsWithResultThree) {
    Open(0, 4);
    Opened();
    Press(0x8);  // a fresh press from the first entry wraps to the last
    ASSERT_EQ(work->cursor, 6u);
    Press(MkPadDecideMask);
    ASSERT_NE(work->confirmation, nullptr);
    EXPECT_EQ(static_cast<int32_t>(confTestLastParam().word[15]), -1) << "the cursor starts on no";
    Frame();
    EXPECT_EQ(work->step, 4u) << "waits for the answer";
    confTestSetAnswer(-1);
    Frame();
    Frame();
    EXPECT_EQ(work->confirmation, nullptr);
    EXPECT_EQ(work->step, 3u) << "no: back to the menu";
    confTestSetAnswer(0);
    Press(MkPadDecideMask);
    confTestSetAnswer(1);
    Frame();
    EXPECT_EQ(work->step, 6u);
    Finish();
    EXPECT_GT(work->fade.value, 0.99f) << "faded to black";
    EXPECT_EQ(advUiMenuApplyResult(menu), 3);
}

TEST_F(Menu, SavingSavesTheSystemDataBeforeTheSaveDialogOpens) {
    Open(0, 4);
    Opened();
    Press(MkPadDecideMask);
    ASSERT_NE(Child(), nullptr);
    EXPECT_EQ(GetTaskKind(Child()), 1u);
    EXPECT_STREQ(GetTaskName(Child()), "SlSystemData-Save");
    int frames = 0;
    for (; frames < 600 && Child() && GetTaskKind(Child()) == 1; ++frames) Frame();
    ASSERT_NE(Child(), nullptr) << "the save dialog follows the system save";
    EXPECT_EQ(GetTaskKind(Child()), 2u);
    EXPECT_EQ(CountChildTasks(menu), 1u) << "the system save is gone";
    EXPECT_EQ(work->step, 4u);
}

// The save images, and a backlog whose lines have room for the variables, as the engine
// makes them (this binary's backlog came before the images).
bool SaveImagesAndFullLines() {
    if (!AdvMakeSaveImages()) return false;
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (advDataBackLogGetEntrySize() >= advSaveGetGameStateSize()) return true;
    MemoryAreas::FreeResource(data->backLog.base);
    data->backLog.base = nullptr;
    return advDataBackLogCreate();
}

// The save entry makes the latest backlog line the saved game state. After a quick load,
// a backlog jump or a restored novel page that line is a system line without variables;
// it is saved with the current ones, which are the loaded ones, not with every variable at
// 0. A line that stored its own is saved with those.
TEST_F(Menu, TheSaveEntryStoresTheLatestLineWithVariablesThatLoad) {
    constexpr uint32_t kind = kAdvFlagGameParam, index = 5;
    // A line of the story that stored the variable at 4 and may be returned to.
    auto storyLine = [] {
        AdvStateSnapshot* line = advDataBackLogGetEntry(true);
        advDataBackLogAppendText(line, 0, "A line.");
        advDataBackLogSetFlags(line, 1 | 2 | 4);
        advDataBackLogStoreVariables(line);
        advDataBackLogClose();
    };
    const struct {
        const char* what;
        std::function<void()> play;  // runs with the variable at 4 and leaves the latest line
        int32_t saved;
    } cases[] = {
        {"a quick load",
         [&] {
             storyLine();
             advSaveQuickSave();
             advDataFlagSet(kind, index, 9);
             ASSERT_TRUE(advSaveQuickLoad());
             advDataBackLogAddSystemLine("Loaded.");
         },
         4},
        {"a backlog jump",
         [&] {
             storyLine();
             advDataFlagSet(kind, index, 9);
             advDataBackLogAddSystemLine("A later line.");
             advProcBacklogJump(advProcGetState(), 0);
         },
         4},
        {"a restored novel page", [] { advDataBackLogAddSystemLine("Restored."); }, 4},
        {"a line with its own variables, changed since",
         [&] {
             storyLine();
             advDataFlagSet(kind, index, 9);
         },
         4},
    };
    ASSERT_TRUE(SaveImagesAndFullLines());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(0, 4, [&] {
            advDataBackLogClear();
            advDataFlagSet(kind, index, 4);
            c.play();
        });
        Opened();
        Press(MkPadDecideMask);  // the cursor starts on save
        ASSERT_EQ(GetTaskKind(Child()), 1u) << "the system save of the save entry";
        // The image the save dialog writes holds the saved state's variables.
        EXPECT_EQ(advDataFlagGet(kind, index), c.saved);
        advDataBatchFreeLoad();
        KillTask(menu);
        menu = nullptr;
        AdvTestSetProcess(nullptr);
        Frame();
    }
}

// On a storage that refuses every write, the save entry says so after the system data
// and again after the slot, never "saved", and the menu comes back once the dialog has
// closed.
TEST_F(Menu, ASaveTheStorageRefusesSaysSoForEachWriteAndTheMenuComesBack) {
    ASSERT_TRUE(SaveImagesAndFullLines());
    RefusedSaves refused;
    StubClearCalls();
    Open(0, 4);
    Opened();
    Press(MkPadDecideMask);
    // Frames with the per-frame callbacks, which run the save dialog.
    auto frame = [&](uint32_t pressed = 0) {
        pad->pressed = pressed;
        Frame();
        PollSystemCallbacks();
        pad->pressed = 0;
        usleep(50);
    };
    for (int i = 0; i < 2000 && velmora::test::FindWindow("SaveList") == nullptr; ++i)
        frame();
    ASSERT_NE(velmora::test::FindWindow("SaveList"), nullptr) << "the save dialog follows";
    EXPECT_EQ(RefusedSaves::ShownFailure(), 1) << "the system data";
    frame(MkPadDecideMask);  // an empty slot is taken at once
    for (int i = 0; i < 2000 && work->step != 3; ++i)
        frame();
    EXPECT_EQ(work->step, 3u) << "back to the menu's entries";
    EXPECT_EQ(velmora::test::FindWindow("SaveList"), nullptr);
    EXPECT_EQ(RefusedSaves::ShownFailure(), 2) << "and the slot";
    EXPECT_EQ(RefusedSaves::ShownSaved(), 0);
    EXPECT_GE(refused.storage.written.size(), 2u) << "both writes were tried";
    EXPECT_TRUE(refused.storage.files.empty());
}

}  // namespace

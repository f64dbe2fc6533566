// The downloadable scenarios over a fixture scenario table (six scenarios and the
// bonus plate naming a gallery picture) loaded by the real database core, a fresh
// system save image for the cleared marks and textures that stand in for the pool:
// the plates and their marks, the bonus plate locked until all six are cleared, the
// notice once per system data, and the name entry opened over the plates.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "../extras/GalleryFixture.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDatabase.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/parts/PartDlcScript.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/RefusedSaves.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

const char* const kScenarios =
    "record 16\nfield u32 4\nfield u32 8\nfield text 12\n"
    "row 0 100 \"extra_1\"\nrow 0 100 \"extra_2\"\nrow 0 100 \"extra_3\"\n"
    "row 0 100 \"extra_4\"\nrow 0 100 \"extra_5\"\nrow 0 100 \"extra_6\"\n"
    "row 1 0 \"ev_bonus\"\n";

std::vector<std::unique_ptr<FakeTexture>> gTextures;
std::vector<std::string> gPaths;
GptTexture* Load(int32_t, const char* path) {
    gPaths.emplace_back(path);
    gTextures.push_back(std::make_unique<FakeTexture>(512, 864));
    return &gTextures.back()->texture;
}

class DlcScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(SceneHost::Start(), nullptr);
        folder_ = new testpack::TempFolder;
        gallerytest::LoadTables(*folder_, {{"dbDlcScript", kScenarios},
                                           {"dbLibPicture", std::string(gallerytest::kPictureColumns) +
                                                                "row 100 0 0 \"ev_bonus\" 0 0 0 -\n"}});
        ASSERT_NE(dbDlcScriptGet(6), nullptr);
    }
    static void TearDownTestSuite() {
        gallerytest::StopDatabase();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        uiSetSharedTexturesForTest(&common.texture, &number.texture);
        uiExtraSetTextureHooksForTest(Load, nullptr);
        gPaths.clear();
        std::strcpy(getAdvExSystemMyName(1), "Mio");
    }
    void TearDown() override {
        if (part != nullptr && GetTaskState(part) >= 2) KillTask(part);
        for (WindowRecord* window : windows)
            if (wndInDrawList(window)) wndDestroy(window);
        Frame();
        uiExtraSetTextureHooksForTest(nullptr, nullptr);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        pad->Reset();
        TouchEmulationReset();
        gTextures.clear();
    }
    void Frame() {
        SceneHost::Frame();
        pad->pressed = pad->repeat = 0;
        GetTouchEmulation()->moved = 0;
        GetTouchEmulation()->pressed[kMouseLeft] = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    static void Clear(uint32_t n) { advSaveGetSystemExtra()[kDlcClearedByte + n - 1] = 1; }
    // The part with its plate menu shown.
    DlcScriptWork* Open() {
        EXPECT_TRUE(partDlcScriptStart());
        for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
            if (std::string(GetTaskName(t)) == "PartDlcScript") part = t;
        DlcScriptWork* work = partDlcScriptGetWork(part);
        EXPECT_NE(work, nullptr);
        Frames(40);
        EXPECT_EQ(work->step, 11u);
        return work;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    FakeTexture common{1280, 1280};
    FakeTexture number{1280, 1280};
    MkPadState* pad = nullptr;
    Task* part = nullptr;
    std::vector<WindowRecord*> windows;
    static inline testpack::TempFolder* folder_ = nullptr;
};

TEST_F(DlcScript, SevenPlatesStandRightToLeftAndACleanedScenarioShowsItsMark) {
    Clear(2);
    DlcScriptWork* work = Open();
    EXPECT_EQ(advSaveGetSystemExtra()[kDlcOpenedByte], 1);
    for (uint32_t i = 0; i < kDlcPlates; ++i)
        EXPECT_FLOAT_EQ(work->plates[i].x, 1388.0f - 226.0f * i);
    EXPECT_EQ(work->plates[6].kind, 1);
    EXPECT_TRUE(dlcScenarioCleared(2));
    EXPECT_FALSE(dlcScenarioCleared(1));
    EXPECT_FALSE(dlcScenarioCleared(7));
    // The mark is drawn on plate 2 only: centred at (x + 80, y + 818).
    FakePrimKeepDraws(true);
    Frame();
    int marks = 0;
    for (const FakePrimDraw& d : FakePrimDraws())
        if (d.texture == work->icon) {
            ++marks;
            EXPECT_FLOAT_EQ(d.vertices[1].x, work->plates[1].x + 80.0f - 256.0f);
        }
    FakePrimKeepDraws(false);
    EXPECT_EQ(marks, 1);
}

TEST_F(DlcScript, TheBonusPlateStaysLockedUntilTheSixthScenarioIsCleared) {
    for (uint32_t n = 1; n <= 5; ++n)
        Clear(n);
    DlcScriptWork* work = Open();
    EXPECT_TRUE(dlcPlateLocked(work, 6));
    work->cursor = 5;
    EXPECT_TRUE(dlcMoveCursor(work, +1, true));  // passes over the bonus plate, wraps
    EXPECT_EQ(work->cursor, 0u);
    work->cursor = 5;
    EXPECT_FALSE(dlcMoveCursor(work, +1, false));  // a held key stops
    EXPECT_EQ(work->cursor, 5u);
    // The mouse over the bonus plate selects nothing.
    TouchEmulation* mouse = GetTouchEmulation();
    mouse->x = 1404.0f - 226.0f * 6 + 100.0f;
    mouse->y = 500.0f;
    mouse->moved = 1;
    Frame();
    EXPECT_EQ(work->cursor, 5u);
    Clear(6);
    EXPECT_FALSE(dlcPlateLocked(work, 6));
    mouse->moved = 1;
    Frame();
    EXPECT_EQ(work->cursor, 6u);
}

// After a scenario the system data is saved; a save the disk refuses says so once, never
// "saved", and the screen goes on to its menu.
TEST_F(DlcScript, ASaveThatFailsAfterAScenarioIsSaidOnceAndTheMenuComesBack) {
    RefusedSaves refused;
    DlcScriptWork* work = Open();
    work->step = 18;  // as when a scenario has ended
    for (int i = 0; i < 600 && (work->step == 18 || work->step == 19); ++i)
        Frame();
    EXPECT_EQ(RefusedSaves::ShownFailure(), 1);
    EXPECT_EQ(RefusedSaves::ShownSaved(), 0);
    EXPECT_FALSE(refused.storage.written.empty()) << "the write was tried";
    Frames(40);
    EXPECT_EQ(work->step, 11u) << "the menu";
}

TEST_F(DlcScript, TheNoticeIsShownOncePerSystemData) {
    for (uint32_t n = 1; n <= 6; ++n)
        Clear(n);
    DlcScriptWork* work = Open();
    work->step = 20;  // as after a scenario's save
    Frame();
    ASSERT_NE(work->window, nullptr);
    windows.push_back(work->window);
    EXPECT_EQ(advSaveGetSystemExtra()[kDlcNoticeByte], 1);
    for (int i = 0; i < 30 && work->window != nullptr; ++i) {
        pad->pressed = MkPadDecideMask;
        Frame();
    }
    EXPECT_EQ(work->window, nullptr);
    Frames(40);
    ASSERT_EQ(work->step, 11u);
    work->step = 20;
    Frame();
    EXPECT_EQ(work->window, nullptr);
}

TEST_F(DlcScript, TheExtraButtonOpensTheNameEntryOverThePlates) {
    DlcScriptWork* work = Open();
    pad->pressed = 0x8000;
    Frames(2);
    Task* child = GetChildTask(part, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetTaskKind(child), kDlcNameEntryKind);
    EXPECT_NE(work->draw, nullptr);  // the plates stay drawn
    nameEntryOskTestSetAnswer(1);  // the name entry is left
    Frames(2);
    nameEntryOskTestSetAnswer(0);
    EXPECT_EQ(GetChildTask(part, 0), nullptr);
    Frames(20);
    EXPECT_EQ(work->step, 11u);
}

TEST_F(DlcScript, WithoutAPlayerNameTheNameIsAskedAndLeavingItReturnsToTheTitle) {
    getAdvExSystemMyName(1)[0] = '\0';
    nameEntryOskTestRefuse(true);  // no window: the name entry reads "back"
    ASSERT_TRUE(partDlcScriptStart());
    for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
        if (std::string(GetTaskName(t)) == "PartDlcScript") part = t;
    Frames(40);
    EXPECT_EQ(partDlcScriptGetWork(part), nullptr);  // ended: the title comes back
    part = nullptr;
    Task* title = nullptr;
    for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
        if (std::string(GetTaskName(t)) == "PartTitle") title = t;
    nameEntryOskTestRefuse(false);
    ASSERT_NE(title, nullptr);
    KillTask(title);
}

}  // namespace

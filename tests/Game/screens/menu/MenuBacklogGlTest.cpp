// The backlog screen and the in-game menu on screen: the talk, menu and common sheets
// written as ".tid" files into a game archive, loaded through the real file service
// and texture pool, drawn by the screens' draw tasks, replayed into the offscreen
// target and read back. Every piece of a sheet is a flat colour, so each probe tells
// which piece lies where: the backlog's rows newest at the bottom, 352 pixels apart,
// its arrows, buttons and scroll bar; the menu's English column with its cursor.
#include <gtest/gtest.h>

#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvProc.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/menu/AdvCstmUiLog.h"
#include "Game/screens/menu/AdvUiMenu.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/FileServiceFixtures.h"
#include "support/FlatSheet.h"
#include "support/PackFixtures.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;
using testprim::ExpectNear;
using testprim::FlatSheet;
using testprim::Piece;
using testprim::Rgb;

constexpr Rgb kBlack = {0, 0, 0};
// The talk sheet: the backlog's row panel, buttons and arrows.
constexpr Rgb kRow = {200, 40, 40}, kVoice = {40, 200, 40}, kReturn = {40, 40, 240},
              kUp = {240, 240, 0}, kDown = {0, 240, 240};
// The common sheet: the framed panel, the scroll track and its knob.
constexpr Rgb kFramed = {240, 120, 0}, kTrack = {120, 0, 240}, kKnob = {255, 255, 255};
// The menu sheet: the dim swatch, the panel (its left part left clear, so the dim shows
// there), and the English layout's pictures.
constexpr Rgb kDim = {90, 90, 90}, kPanel = {20, 60, 120}, kCursor = {250, 200, 60},
              kOther = {200, 0, 200};

class MenuBacklogGl : public ::testing::Test {
protected:
    // The device, the engine's heaps (the scene host makes them), the file service and
    // the archive of sheets, once.
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        ASSERT_NE(SceneHost::Start(), nullptr);
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        std::vector<Piece> menu = {{1344, 1088, 480, 272, kDim}, {400, 0, 1520, 1088, kPanel}};
        for (uint32_t i = 0; i < 7; ++i) {
            menu.push_back({0, 1090 + 100 * i, 360, 100, kCursor});
            menu.push_back({360, 1090 + 100 * i, 360, 100, kOther});
        }
        folder_ = new testpack::TempFolder;
        testpack::WritePack(*folder_ / "GAME",
                            {{"ADV/PARTS/TALK.tid", FlatSheet("TALK", 2048, 1024,
                                                              {{0, 448, 1792, 320, kRow},
                                                               {0, 0, 128, 128, kVoice},
                                                               {128, 0, 128, 128, kReturn},
                                                               {256, 0, 128, 64, kUp},
                                                               {384, 0, 128, 64, kDown}})},
                             {"ADV/PARTS/ICON.tid", FlatSheet("ICON", 64, 64, {})},
                             {"ADV/PARTS/MENU.tid", FlatSheet("MENU", 2048, 2048, menu)},
                             {"COMMON.tid", FlatSheet("COMMON", 1024, 1280,
                                                      {{0, 1120, 960, 128, kFramed},
                                                       {0, 64, 64, 480, kTrack},
                                                       {576, 64, 96, 96, kKnob}})}});
        ASSERT_TRUE(fsoEntryArchive(kAdvPartsArchive, (*folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
    static void TearDownTestSuite() {
        testfso::StopFileService();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        velmora::test::WindowsReset();
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        confTestSetAnswer(0);
    }
    // A scene with that restriction word and its sheets loaded.
    void Scene(uint32_t restriction) {
        AdvProcParams params{};
        params.restriction = restriction;
        ASSERT_NE(AdvTestSetProcess(&params), nullptr);
        advResourceLoadParts();
        common = gptCreateTextureLoadTid(kAdvPartsArchive, "/COMMON.tid", nullptr, 2, 0, 1);
        ASSERT_NE(common, nullptr);
        const auto ready = [&] {
            return gptIsTextureReady(advResourceGetTexture(kAdvTextureTalk)) &&
                   gptIsTextureReady(advResourceGetTexture(kAdvTextureMenu)) &&
                   gptIsTextureReady(common);
        };
        for (int i = 0; i < 100 && !ready(); ++i) Frame();
        ASSERT_TRUE(ready());
        uiSetSharedTexturesForTest(common, nullptr);
    }
    void TearDown() override {
        pad->Reset();
        confTestSetAnswer(0);
        if (screen) KillTask(screen);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        if (common) gptReleaseTexture(common);
        AdvTestSetProcess(nullptr);
        for (int i = 0; i < 3; ++i) Frame();
        velmora::test::WindowsReset();
        SlSetLanguage(1);
    }
    // A frame of the game, 16 ms after the last: tasks and draw phases, windows, the
    // texture pool and loading.
    static void Frame() {
        SceneHost::AdvanceClock(16);
        SceneHost::Frame();
        wndBroadcastTick();
        wndExecAll(60.0f);
        gptUpdateTexturePool();
        testfso::LoadFrame();
    }
    static testprim::Frame Shot() {
        testprim::BeginRecording();
        Frame();
        return testprim::ReplayFrame();
    }
    void Press(uint32_t mask) {
        pad->held = pad->repeat = pad->pressed = mask;
        Frame();
        pad->held = pad->repeat = pad->pressed = 0;
    }
    static void Settle() {
        for (int i = 0; i < 60; ++i) Frame();
    }

    static inline testpack::TempFolder* folder_ = nullptr;
    GptTexture* common = nullptr;
    MkPadState* pad = nullptr;
    Task* screen = nullptr;
};

// Three voiced, returnable lines, the middle one framed; the list moved one line older,
// so the middle line is current at the centre: the newest below it, the oldest above.
TEST_F(MenuBacklogGl, RowsNewestAtTheBottomWithArrowsButtonsAndTheScrollBar) {
    Scene(0);
    for (int i = 0; i < 3; ++i) {
        AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
        advDataBackLogAppendText(entry, 0, "line");
        advDataBackLogSetFlags(entry, kAdvLogValid | kAdvLogHasText | kAdvLogReturnable |
                                          kAdvLogVoiced | (i == 1 ? kAdvLogFramed : 0u));
        advDataBackLogClose();
    }
    AdvBacklogLayout layout{};
    screen = AdvCstmUiLog(advInterfaceGetWork()->task, 2, &layout);
    ASSERT_NE(screen, nullptr);
    AdvCstmUiLogWork* work = advCstmUiLogGetWork(screen);
    Settle();
    ASSERT_EQ(work->count, 3u);
    Press(0x1);
    Settle();
    ASSERT_EQ(work->current, 1u);
    const testprim::Frame frame = Shot();
    struct Probe {
        int x, y;
        Rgb colour;
        const char* what;
    } const probes[] = {
        {1500, 1000, kRow, "the newest line's panel, a line below the centre (y 892)"},
        {500, 650, kFramed, "the current line's framed panel at the centre"},
        {1500, 540, kBlack, "no talk panel beside the framed one"},
        {1500, 100, kRow, "the oldest line's panel, a line above the centre (y 188)"},
        {1500, 360, kBlack, "the gap between the rows"},
        {928, 395, kUp, "the up arrow above the current line"},
        {928, 716, kDown, "the down arrow below it"},
        {64, 470, kVoice, "the voice button"},
        {64, 600, kReturn, "the return button"},
        {1888, 100, kTrack, "the scroll track"},
        {1887, 540, kKnob, "the knob halfway: one of two lines from the newest"},
    };
    for (const Probe& p : probes) ExpectNear(frame.At(p.x, p.y), p.colour, 8, p.what);
    // On the newest line: no down arrow, no return button, the knob at the bottom.
    Press(0x2);
    Settle();
    ASSERT_EQ(work->current, 0u);
    const testprim::Frame newest = Shot();
    ExpectNear(newest.At(1500, 600), kRow, 8, "the newest line's panel at the centre");
    ExpectNear(newest.At(928, 730), kBlack, 8, "no down arrow");
    ExpectNear(newest.At(64, 600), kRow, 8, "no return button over the panel");
    ExpectNear(newest.At(64, 470), kVoice, 8, "the voice button");
    ExpectNear(newest.At(1887, 1040), kKnob, 8, "the knob at the bottom");
}

// Layout E (language 1): the column from (692, 16) down to the right by 176 x 86 steps,
// the cursor's picture on save, the status greyed at half brightness; right moves the
// cursor to load.
TEST_F(MenuBacklogGl, TheEnglishColumnWithItsCursorOverTheDimAndThePanel) {
    SlSetLanguage(1);
    Scene(kAdvRestrictMenuStatus);
    screen = advUiMenuCreate(advInterfaceGetWork()->task, 1);
    ASSERT_NE(screen, nullptr);
    AdvUiMenuWork* work = advUiMenuGetWork(screen);
    for (int i = 0; i < 200 && work->step < 3; ++i) Frame();
    ASSERT_EQ(work->step, 3u);
    const Rgb half = {kOther[0] / 2, kOther[1] / 2, kOther[2] / 2};
    const testprim::Frame frame = Shot();
    ExpectNear(frame.At(200, 540), kDim, 8, "the dim swatch where the panel is clear");
    ExpectNear(frame.At(1500, 900), kPanel, 8, "the panel");
    ExpectNear(frame.At(692, 66), kCursor, 8, "save with the cursor");
    ExpectNear(frame.At(868, 150), kOther, 8, "load");
    ExpectNear(frame.At(1220, 322), half, 10, "status greyed");
    ExpectNear(frame.At(1748, 580), kOther, 8, "return to title, the last of the column");
    Press(0x8);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(work->cursor, 1u);
    const testprim::Frame moved = Shot();
    ExpectNear(moved.At(692, 66), kOther, 8, "save without the cursor");
    ExpectNear(moved.At(868, 150), kCursor, 8, "load with the cursor");
}

}  // namespace

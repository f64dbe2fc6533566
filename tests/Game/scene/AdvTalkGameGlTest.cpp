// The game's talk window and mode icon on screen: the parts sheets written as ".tid"
// files into a game archive, loaded by the "Resource" task through the real file
// service and texture pool, drawn by the talk window and the icon, replayed into the
// offscreen target and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvProc.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvIcon.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvTalkGame.h"
#include "Game/scene/AdvWindow.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/FileServiceFixtures.h"
#include "support/FlatSheet.h"
#include "support/PackFixtures.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"

namespace {

using testprim::ExpectNear;
using testprim::FlatSheet;
using testprim::Piece;
using testprim::Rgb;

// The pieces of the sheets are filled with flat colours that differ from one another, so a single
// pixel read back tells which piece covered it.
constexpr Rgb kPanel = {200, 40, 40}, kPlate = {40, 200, 40}, kPageIcon = {40, 40, 240};
constexpr Rgb kFrame = {64, 64, 64}, kAuto = {240, 240, 0}, kAutoBlink = {240, 0, 240};

// SetUpTestSuite makes what the tests share: the device, the heaps, the task manager and the data
// pools. SetUp builds a fresh archive, file service and process on top of them for one test, and
// TearDown takes those away again while the shared part stays.
class TalkGameGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(testfso::EngineHeaps());
        ASSERT_GE(CreateTaskManager(&gTaskSystem), 0);
        ASSERT_TRUE(advDataMainCreateData(&kAdvGameInitParams.pools) && AdvMakeSaveImages() &&
                    advDataBackLogCreate());
        ASSERT_TRUE(gptInit(1920, 1080));
    }
    // The steps depend on one another: the file service must run before the archive is entered,
    // and the archive must be entered before the "Resource" task asks for its sheets.
    void SetUp() override {
        velmora::test::WindowsReset();
        scenetest::SceneHost::InstallTestFont(6);
        SlSetLanguage(4);
        ASSERT_TRUE(testfso::StartFileService());
        // A piece is x, y, width, height and colour in sheet texels. The panel's piece starts at
        // row 1092 and is drawn from screen row 792, so screen point (1000, 1000) shows texel
        // (1000, 1300).
        testpack::WritePack(
            folder / "GAME",
            {{"ADV/PARTS/TALK.tid", FlatSheet("TALK", 1920, 2048,
                                              {{0, 1092, 1858, 288, kPanel},
                                               {0, 768, 608, 160, kPlate},
                                               {512, 0, 96, 96, kPageIcon}})},
             {"ADV/PARTS/ICON.tid", FlatSheet("ICON", 2048, 2048,
                                              {{0, 0, 1920, 1080, kFrame},
                                               {0, 1088, 128, 224, kAuto},
                                               {384, 1088, 128, 224, kAutoBlink}})}});
        ASSERT_TRUE(fsoEntryArchive(kAdvPartsArchive, (folder / "GAME.cpk").c_str(), 0, 0, 0));
        const AdvProcParams params{};
        ASSERT_NE(AdvTestSetProcess(&params), nullptr);
        advResourceLoadParts();
        // Loading is spread over frames, so the loop runs them until both textures are ready. The
        // limit of 60 turns a load that never finishes into a failed assertion below instead of a
        // hang.
        for (int i = 0; i < 60 && !(gptIsTextureReady(advResourceGetTexture(kAdvTextureTalk)) &&
                                    gptIsTextureReady(advResourceGetTexture(kAdvTextureIcon)));
             ++i)
            Frame();
        ASSERT_TRUE(gptIsTextureReady(advResourceGetTexture(kAdvTextureTalk)));
        ASSERT_TRUE(gptIsTextureReady(advResourceGetTexture(kAdvTextureIcon)));
        advTalkInstallCallbacks();
        advConfigSetTextSpeed(10);
        advConfigSetWindowAlpha(10);
    }
    void TearDown() override {
        // The process goes first and two more frames run without it. Frame still calls LoadFrame,
        // so the file service is stopped after the last of them.
        AdvTestSetProcess(nullptr);
        Frame();
        Frame();
        testfso::StopFileService();
        velmora::test::WindowsReset();
    }
    // A frame of the game without its draw phases: tasks, windows, the pool, loading.
    static void Frame() {
        RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
        wndBroadcastTick();
        wndExecAll(60.0f);
        gptUpdateTexturePool();
        testfso::LoadFrame();
    }
    // Draws the window pass alone, so what the mode icon's task draws is not in this picture.
    // Recording has to start before the draw, because ReplayFrame renders what was recorded.
    static testprim::Frame Windows() {
        testprim::BeginRecording();
        wndDrawAll(60.0f);
        return testprim::ReplayFrame();
    }

    // A fixture member is destroyed after TearDown, so the folder object outlives the file service
    // that reads the archive in it.
    testpack::TempFolder folder;
};

TEST_F(TalkGameGl, ThePanelThePlateAndThePageIconShowFromTheTalkSheet) {
    AdvWindowRecord* r = advWindowGetRecord(0);
    std::snprintf(r->text, sizeof r->text, "Hello.");
    std::snprintf(r->name, sizeof r->name, "Aoi");
    r->kind = 0;
    // While skipping the window's fade ends at once (the suite runs without the
    // device's frame clock, so fades do not move by themselves).
    AdvProcState* state = advProcGetState();
    // The mode flag and the skip mode setting are both in place before the window opens and stay
    // so for the three frames that settle it.
    state->mode |= kAdvModeSkip;
    advConfigSetSkipMode(1);
    advTalkOpenWindow(r);
    advTalkSetText(r);
    advTalkSetNamePlate(r);
    for (int i = 0; i < 3; ++i)
        Frame();
    state->mode &= ~kAdvModeSkip;
    // Read after the last Frame and before the draw, so the expected icon colour and the drawn
    // icon use the same blink value.
    const float blink = wndCursorAlpha();
    const testprim::Frame frame = Windows();
    // The panel covers (0, 792) to (1858, 1080), so x 1850 is just inside and x 1880 outside. The
    // plate covers (0, 632) to (608, 792), so x 700 lies beside it and y 600 above both.
    ExpectNear(frame.At(1000, 1000), kPanel, 4, "the message panel");
    ExpectNear(frame.At(1850, 800), kPanel, 4, "its right end");
    ExpectNear(frame.At(1880, 1000), {0, 0, 0}, 4, "past the panel");
    ExpectNear(frame.At(500, 700), kPlate, 4, "the name plate");
    ExpectNear(frame.At(700, 700), {0, 0, 0}, 4, "beside the plate");
    ExpectNear(frame.At(1000, 600), {0, 0, 0}, 4, "above the window");
    // The page icon over the panel at the cursor's blink.
    const Rgb icon = {static_cast<int>(kPageIcon[0] * blink + kPanel[0] * (1 - blink)),
                      static_cast<int>(kPageIcon[1] * blink + kPanel[1] * (1 - blink)),
                      static_cast<int>(kPageIcon[2] * blink + kPanel[2] * (1 - blink))};
    // The icon covers (1762, 984) to (1858, 1080), and this point is near its centre. At a blink
    // of 0.5 the mix would be (120, 40, 140).
    ExpectNear(frame.At(1810, 1030), icon, 8, "the page icon");

    // Half opacity: the panels at half strength, over black.
    advConfigSetWindowAlpha(5);
    // No Frame runs after the setting changes, so the draw itself must pick up the new opacity.
    // Setting 5 of 10 gives 200 * 0.5 = 100 for the panel's red.
    const testprim::Frame half = Windows();
    ExpectNear(half.At(1000, 1000), {100, 20, 20}, 5, "half the panel");
    ExpectNear(half.At(500, 700), {20, 100, 20}, 5, "half the plate");
}

TEST_F(TalkGameGl, TheAutoIconShowsOverItsFrame) {
    ASSERT_TRUE(advIconTaskCreate());
    advIconShowAuto();
    // The icon's own task hangs as first child under the managing task; its user data holds the
    // fade and it is the task the draw event needs.
    Task* icon = advIconManageGetWork()->task->firstChild;
    ASSERT_NE(icon, nullptr);
    // The show fade's 0.1 s at its end (the suite runs without the device's clock).
    EaseCurveFinish(&reinterpret_cast<AdvIconState*>(GetTaskUserData(icon))->showFade);
    const float blink = wndCursorAlpha();
    testprim::BeginRecording();
    // The draw event is sent straight to the handler, so no task walk or window pass adds anything
    // to the recording.
    advIconEventGame(icon, kAdvIconDraw, 0, 0);
    const testprim::Frame frame = testprim::ReplayFrame();
    // The frame over the whole screen.
    ExpectNear(frame.At(100, 100), kFrame, 4, "the frame");
    ExpectNear(frame.At(1700, 1000), kFrame, 4, "the frame's far corner");
    // The blinking copy lies over the plain icon with the blink as its alpha. At 0.25 the result
    // would be (240, 180, 60).
    const Rgb mixed = {static_cast<int>(kAutoBlink[0] * blink + kAuto[0] * (1 - blink)),
                       static_cast<int>(kAutoBlink[1] * blink + kAuto[1] * (1 - blink)),
                       static_cast<int>(kAutoBlink[2] * blink + kAuto[2] * (1 - blink))};
    // The icon covers (1774, 34) to (1902, 258), which puts this point at its centre and x 1770
    // four pixels to its left.
    ExpectNear(frame.At(1838, 146), mixed, 8, "the icon under its blinking copy");
    ExpectNear(frame.At(1770, 146), kFrame, 4, "left of the icon");
    advIconHide();
    // A new recording drops the earlier draws. No frame runs after advIconHide, so the icon and
    // its frame must be gone at once, leaving black.
    testprim::BeginRecording();
    advIconEventGame(icon, kAdvIconDraw, 0, 0);
    ExpectNear(testprim::ReplayFrame().At(1838, 146), {0, 0, 0}, 4, "hidden");
}

}  // namespace

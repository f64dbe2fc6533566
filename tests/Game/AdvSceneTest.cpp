// The novel engine end to end on the demo, as the game runs it frame by frame: the
// archives the build packed, the real file service, database tables, script loader,
// VM, scheduler and novel engine under the task walk, with the message windows and
// sound channels real, talk windows without a window system (AdvFakeTalk.h) and the
// rest of the presentation, input and screens stubbed. AdvGameInit runs the start-up
// script, AdvGameStart plays the prologue, each advance press plays the next page, a
// choice branches, a quick load and a game saved to a file come back on their page. Each scenario runs in a child
// process of its own; -V prints what each step reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AdvEngineBoot.h"
#include "AdvFakeTalk.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvUiSelect.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "support/AdvInputPress.h"
#include "support/AdvPresentationStub.h"
#include "support/ChildProcess.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StubLog.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

// The prologue's script entry and the labels it starts at.
constexpr uint32_t kPrologue = 10;

// The presentation's executors, by their stand-ins' names.
const std::set<std::string> kExecutors = {
    "advDataBatchProcWindow",   "advDataBatchProcMessage",
    "advPictureCommand",        "CharaEntry",
    "advDataCharaBatchEmotion", "CharaBatchMove",
    "advBlackoutCommand",       "advDataBatchProcSound",
    "advCameraCommand",         "advEffectCommand",
    "advTalkSetText",           "advTalkSetNamePlate",
};

// The executors of the message windows and the sounds, noted as they run.
bool NotedWindow(Batch_item* item) {
    StubCall("advDataBatchProcWindow");
    return advDataBatchProcWindow(item);
}
bool NotedMessage(Batch_item* item) {
    StubCall("advDataBatchProcMessage");
    return advDataBatchProcMessage(item);
}
bool NotedBlackout(Batch_item* item) {
    StubCall("advBlackoutCommand");
    return advBlackoutCommand(item);
}
bool NotedPicture(Batch_item* item) {
    StubCall("advPictureCommand");
    return advPictureCommand(item);
}
bool NotedSound(Batch_item* item) {
    StubCall("advDataBatchProcSound");
    return advDataBatchProcSound(item);
}

// The demo as the English edition mounts it, its tables loaded, then AdvGameInit and
// the frames until the start-up scripts have run. False when something does not come up.
bool BootDemo() {
    // Frames at 60 a second, so the scene's timed fades (the tint, a face's cross-fade)
    // run their time; the device lives as long as the child process.
    static velmora::test::RecordingGraphicsDevice device(60.0f);
    if (chdir(VELMORA_DEMO_FOLDER) != 0 || !advboot::StartServices()) return false;
    if (!advboot::MountEnglishArchives() || !dbCoreCreate()) return false;
    advboot::Settle();
    // The game core's draw phases, where the characters' draw hooks run (and count the
    // passes a face change waits for).
    if (!GetGameCore() && !CreateGameCorePhases()) return false;
    StubRecordCalls(true);
    AdvGameInit();
    advDataBatchSetProc(kBatchWindow, NotedWindow);
    advDataBatchSetProc(kBatchMessage, NotedMessage);
    advDataBatchSetProc(kBatchSound, NotedSound);
    advDataBatchSetProc(kBatchBlackout, NotedBlackout);
    advDataBatchSetProc(kBatchPicture, NotedPicture);
    for (int frame = 0; frame < 100 && advEngineIsStartupRunning(); ++frame)
        advboot::Frame();
    return !advEngineIsStartupRunning();
}

// What a scene run saw, one line at a time.
struct Play {
    AdvProcState* state = nullptr;
    std::string log;
    std::string leftLabel;  // of the page the next note leaves

    int32_t Page() const { return advDataMainGetData()->batchCounter; }

    // Frames until the page waits for the player or the scene has ended (at most
    // limit); the executors the frames reached, in order.
    std::string Run(int limit = 600) {
        std::string reached;
        StubClearCalls();
        state->lastResult = -1;  // until the runner answers for the page now playing
        for (int frame = 0; frame < limit; ++frame) {
            advboot::Frame();
            advinput::Release();  // a press counts for one frame
            if (state->phase == kAdvPhasePlay &&
                (state->lastResult == kAdvRunWaitClick || state->lastResult == kAdvRunChoice ||
                 state->lastResult == kAdvRunScriptEnd))
                break;
        }
        for (const std::string& call : StubCalls())
            if (kExecutors.count(call)) reached += " " + call;
        StubClearCalls();
        return reached;
    }
    // An advance press on the waiting page, then the frames of the next page; notes
    // what it reached.
    void Press() {
        const int32_t before = Page();
        advinput::Press("advInputAdvance");
        const std::string reached = Run();
        Note("press on page " + std::to_string(before), before, reached);
    }
    // The choice menu's decision on the waiting page, pressed on the pad (down shows
    // the cursor on the first choice, each further down moves it one row, decide takes
    // it), then the frames that follow.
    void Choose(int32_t index) {
        const int32_t before = Page();
        for (int frame = 0; frame < 30 && !ChoiceMenu(); ++frame) advboot::Frame();
        if (!ChoiceMenu()) ADD_FAILURE() << "no choice menu on page " << before;
        advboot::Settle();  // a task walk passes over a task made during it once
        for (int32_t i = 0; i <= index; ++i) {
            advinput::PressButton(0x2);
            advboot::Frame();
            advinput::Release();
        }
        advinput::PressButton(MkPadDecideMask);
        const std::string reached = Run();
        Note("choice " + std::to_string(index) + " on page " + std::to_string(before), before,
             reached);
    }
    // A quick save or quick load asked for on the waiting page and confirmed by the
    // player (this suite runs no window system, so the suite keeps a child 17 in the
    // dialog's place, answers its first poll yes and, once the process has closed it,
    // ends it as the dialog ends when its window is closed), then the frames that follow.
    void Quick(const char* action) {
        const int32_t before = Page();
        advinput::Press(action);
        advboot::Frame();
        advinput::Release();
        AdvStubCreateManager(state->task, kAdvProcConfirmDialog, "Conf", sizeof(Task*));
        gGameEvent = state->event;
        state->event = YesOnce;
        const std::string reached = Run();
        state->event = gGameEvent;
        Note(std::string(action) + " on page " + std::to_string(before), -1, reached);
    }
    static Task* ChoiceMenu() {
        const AdvInterfaceWork* ui = advInterfaceGetWork();
        return ui ? advTaskFindChild(ui, kAdvUiChoiceMenu) : nullptr;
    }
    static uint32_t YesOnce(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out) {
        if (code == kAdvProcEventConfirmPoll && out) {
            out->words[0] = 1;
            return 0;
        }
        const uint32_t answer = gGameEvent(task, code, in, out);
        if (code == kAdvProcEventConfirmDone)
            if (Task* dialog = advTaskFindChild(advProcGetState(), kAdvProcConfirmDialog))
                KillTask(dialog);
        return answer;
    }
    static inline AdvProcEventCallback gGameEvent = nullptr;
    // "<what> (the page left read or unread) -> page N of <label>, result R: executors".
    void Note(const std::string& what, int32_t left, const std::string& reached) {
        const AdvScriptPosition& at = advDataMainGetData()->script.current;
        std::string line = what;
        if (left >= 0)
            line += advSaveCheckReadFlag(kPrologue, leftLabel.c_str(), 0, 0,
                                         static_cast<uint32_t>(left + 1) & 0xFF)
                        ? " (read)"
                        : " (unread)";
        log += line + " -> page " + std::to_string(Page()) + " of " + at.label + ", result " +
               std::to_string(state->lastResult) + ":" + reached + "\n";
        leftLabel = at.label;
    }
};

// The prologue from Aoi's start up to its question (page 2), each step noted.
bool PlayToTheQuestion(Play& play) {
    if (!AdvGameStart(nullptr, kPrologue, "start_aoi", false) || !advfaketalk::Install())
        return false;
    play.state = advProcGetState();
    play.Note("start", -1, play.Run());
    play.Press();  // Aoi's first line, on to the novel page
    play.Press();
    return play.Page() == 3;
}

std::string Variable(const char* name) {
    return std::string(name) + " " + std::to_string(advDataFlagGetByName(name)) + "\n";
}

TEST(AdvScene, PressesPlayTheProloguePageByPageAndStayingInGoesOn) {
    const testchild::Result run = testchild::Run(
        [] {
            if (!BootDemo()) return std::string("boot");
            std::string text;
            // What the start-up script defined.
            int32_t index = -1;
            text += std::string("defined") +
                    (advDbFindFlagDefIndex("walk") < kAdvDbFlagDefCount ? " walk" : "") +
                    (advDbFindFlagDefIndex("trust") < kAdvDbFlagDefCount ? " trust" : "") +
                    (advDbFindBg("room", &index) ? " room" : "") +
                    (advDbFindChara("aoi", &index) ? " aoi" : "") +
                    (advDbFindPoseByName("aoi_a001_body.tid", &index) ? " aoi_a001_body.tid"
                                                                       : "") +
                    "\n";
            Play play;
            if (!PlayToTheQuestion(play)) return text + play.log + "no question";
            // The choice menu decides "Stay in": "walk" takes its value, the page goes on.
            advDataFlagSetByName("walk", 5);
            play.Choose(1);
            text += Variable("walk");
            play.Press();
            text += "exit " + std::to_string(play.state->exitCode) + "\n";
            return text + play.log;
        },
        120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::cout << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("defined walk trust room aoi aoi_a001_body.tid\n"), std::string::npos) << out;
    // The room runs on by itself into Aoi's first line; each press plays the next page
    // and marks the one it leaves as read.
    EXPECT_NE(out.find("start -> page 1 of start_aoi, result 2: advDataBatchProcWindow "
                       "advDataBatchProcWindow advDataBatchProcWindow advPictureCommand "
                       "advDataBatchProcSound"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("press on page 1 (read) -> page 2 of start_aoi, result 2:"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("press on page 2 (read) -> page 3 of start_aoi, result 2:"),
              std::string::npos)
        << out;
    // Staying in cross-fades the room to the kitchen under the tea line.
    EXPECT_NE(out.find("choice 1 on page 3 (read) -> page 4 of start_aoi, result 2: "
                       "advPictureCommand advDataBatchProcMessage"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("walk 0\n"), std::string::npos) << out;
    // The tea line's press plays on to the end: the tea's picture, its erase, the
    // steam's picture and its erase with the music's stop, and the sky's picture.
    EXPECT_NE(out.find("press on page 4 (read) -> page 9 of start_aoi, result 7: "
                       "advPictureCommand advPictureCommand advPictureCommand "
                       "advPictureCommand advDataBatchProcSound advPictureCommand\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("exit 1\n"), std::string::npos) << out;
}

TEST(AdvScene, AoisEntryClaimsHerCharacterAndCameraAndSaysSoInTheDebugPrint) {
    const testchild::Result run = testchild::Run(
        [] {
            setenv("VELMORA_DEBUG", "1", 1);
            if (!BootDemo()) return std::string("boot");
            testing::internal::CaptureStderr();
            Play play;
            const bool started = AdvGameStart(nullptr, kPrologue, "start_aoi", false) != nullptr;
            play.state = advProcGetState();
            if (started) play.Run();
            const std::string print = testing::internal::GetCapturedStderr();
            std::string text = print.find("advDataCharaFindByName : [aoi] claims character "
                                          "record 0\n") != std::string::npos
                                   ? "claim printed\n"
                                   : "no claim in: " + print;
            const AdvCharaRecord* aoi = advDataCharaFind("aoi");
            text += std::string("record ") + (aoi == advDataCharaGet(0) ? "0" : "?") + "\n";
            text += std::string("camera ") +
                    (advCameraFindByName(kAdvCameraCharaOne, "aoi") ? "bound" : "none") + "\n";
            // The page's backlog entry holds her in its characters' region.
            const uint8_t* saved = advDataBackLogGetChara(advDataBackLogGetLatest(), 0);
            text += std::string("saved ") + (saved ? reinterpret_cast<const char*>(saved) : "") +
                    "\n";
            return text;
        },
        120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "claim printed\nrecord 0\ncamera bound\nsaved aoi\n");
}

TEST(AdvScene, WalkingToTheStationJumpsToItsFirstPage) {
    const testchild::Result run = testchild::Run(
        [] {
            if (!BootDemo()) return std::string("boot");
            Play play;
            if (!PlayToTheQuestion(play)) return play.log + "no question";
            play.Choose(0);
            play.Press();
            return play.log + "exit " + std::to_string(play.state->exitCode) + "\n";
        },
        120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::cout << run.output;
    const std::string& out = run.output;
    // The jump reloads the scene at "station": its blackout page runs on into the platform.
    EXPECT_NE(out.find("choice 0 on page 3 (read) -> page 1 of station, result 2: "
                       "advBlackoutCommand"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("press on page 1 (read) -> page 2 of station, result 7:"), std::string::npos)
        << out;
    EXPECT_NE(out.find("exit 1\n"), std::string::npos) << out;
}

TEST(AdvScene, AQuickLoadTwoPagesOnComesBackToTheSavedPageWithItsVariables) {
    const testchild::Result run = testchild::Run(
        [] {
            if (!BootDemo()) return std::string("boot");
            Play play;
            if (!PlayToTheQuestion(play)) return play.log + "no question";
            play.Quick("advInputQuickSave");
            std::string text =
                std::string("quick data ") + (advSaveHasQuickData() ? "yes" : "no") + "\n";
            // Play goes on two pages by the other road; the variables change meanwhile.
            advDataFlagSetByName("trust", 9);
            play.Choose(0);
            play.Quick("advInputQuickLoad");
            text += Variable("trust");
            text += std::string("cueing ") +
                    (advProcIsCueing() || advProcIsResumePending() ? "on" : "off") + "\n";
            play.Choose(1);
            return text + play.log;
        },
        120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::cout << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("quick data yes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("advInputQuickSave on page 3 -> page 3 of start_aoi, result 3:"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("choice 0 on page 3 (read) -> page 1 of station, result 2:"),
              std::string::npos)
        << out;
    // After the cueing: the question again, with the variables it was saved with. The
    // page's tint fades in again as its set-up replays; its flush still puts the
    // question into the talk window with Mio's plate.
    EXPECT_NE(out.find("advInputQuickLoad on page 1 -> page 3 of start_aoi, result 2: "
                       "advDataBatchProcWindow advDataBatchProcWindow advDataBatchProcWindow "
                       "advDataBatchProcMessage advDataBatchProcMessage advDataBatchProcMessage "
                       "advTalkSetText advTalkSetNamePlate\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("trust 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cueing off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("choice 1 on page 3 (read) -> page 4 of start_aoi, result 2:"),
              std::string::npos)
        << out;
}

// A moment of the prologue a player can quick save at, reached from the start. The
// saving keys are taken while a page waits for the player (its line may still type,
// its tint or wipe still run), so each moment is a waiting page; `onward` plays on one
// page before the quick load comes back, where there is a page to play on to; `talk`:
// the page's line is in the talk window (not on the novel page), and the load puts it
// there again with its name plate; `shows` is what the loaded page has to show besides
// (or null).
struct SaveMoment {
    const char* name;
    bool (*reach)(Play& play);
    bool onward;
    bool talk = true;
    const char* shows = nullptr;
};

bool Started(Play& play) {
    if (!AdvGameStart(nullptr, kPrologue, "start_aoi", false) || !advfaketalk::Install())
        return false;
    play.state = advProcGetState();
    play.Run();
    return play.Page() == 1;
}

// Aoi's first line with auto or skip turned on by its key.
bool StartedWith(Play& play, const char* toggle, uint32_t mode) {
    if (!Started(play)) return false;
    advinput::Press(toggle);
    advboot::Frame();
    advinput::Release();
    return (play.state->mode & mode) != 0;
}

const SaveMoment kSaveMoments[] = {
    // Aoi's line as it types, its word in the glossary pop-up.
    {"while a line types, with the glossary pop-up", Started, true, true, "glossary pop-up\n"},
    {"on the novel page",
     [](Play& play) {
         if (!Started(play)) return false;
         play.Press();
         return play.Page() == 2;
     },
     true, false},
    // Mio's question under the tint, once played through: its choice has a time limit.
    {"at the timed question under a tint",
     [](Play& play) {
         advDataFlagSetByName("select_limit", 1);
         return PlayToTheQuestion(play);
     },
     true, true, "choice menu, limit 10000 ms, timed 10 s\n"},
    // The platform's line as the blackout wipe uncovers it; the scene's last page.
    {"as a blackout wipe uncovers the page",
     [](Play& play) {
         if (!PlayToTheQuestion(play)) return false;
         play.Choose(0);
         return std::strcmp(advDataMainGetData()->script.current.label, "station") == 0;
     },
     false},
    {"with auto on",
     [](Play& play) { return StartedWith(play, "advInputToggleAuto", kAdvModeAuto); }, true},
    {"with skip on",
     [](Play& play) { return StartedWith(play, "advInputToggleSkip", kAdvModeSkip); }, true},
};

// The next press or decide on the waiting page; true when it took the story to another
// page.
bool PlaysOn(Play& play) {
    const int32_t page = play.Page();
    const std::string label = advDataMainGetData()->script.current.label;
    if (Play::ChoiceMenu())
        play.Choose(1);
    else
        play.Press();
    return play.Page() != page || label != advDataMainGetData()->script.current.label;
}

// Wherever the player quick saves, the quick load comes back onto the saved page,
// waiting for the player (the question with its choice menu and its time limit again),
// and the next press or decide takes the story on.
TEST(AdvScene, AQuickLoadFromEachSaveMomentPlaysOn) {
    for (const SaveMoment& moment : kSaveMoments) {
        SCOPED_TRACE(moment.name);
        const testchild::Result run = testchild::Run(
            [&] {
                if (!BootDemo()) return std::string("boot");
                Play play;
                if (!moment.reach(play)) return play.log + "not reached";
                play.Quick("advInputQuickSave");
                if (!advSaveHasQuickData()) return play.log + "no quick data";
                const std::string saved = std::to_string(play.Page()) + " of " +
                                          advDataMainGetData()->script.current.label;
                if (moment.onward && !PlaysOn(play)) return play.log + "no page after it";
                play.Quick("advInputQuickLoad");
                const size_t loadNote = play.log.rfind("advInputQuickLoad");
                const bool talkText = loadNote != std::string::npos &&
                                      play.log.find("advTalkSetText advTalkSetNamePlate\n",
                                                    loadNote) != std::string::npos;
                std::string text = talkText ? "talk text\n" : "";
                if (advTaskFindChild(advInterfaceGetWork(), kAdvUiGlossaryPopUp))
                    text += "glossary pop-up\n";
                text += "saved on " + saved + ", loaded onto " + std::to_string(play.Page()) +
                        " of " + advDataMainGetData()->script.current.label + "\n";
                if (advProcIsCueing() || advProcIsResumePending()) text += "still cueing\n";
                if (play.state->mode & (kAdvModeAuto | kAdvModeSkip)) text += "auto or skip on\n";
                const bool waits = play.state->lastResult == kAdvRunWaitClick ||
                                   play.state->lastResult == kAdvRunChoice;
                text +=
                    waits ? "waits\n" : "result " + std::to_string(play.state->lastResult) + "\n";
                if (Task* menu = Play::ChoiceMenu()) {
                    advboot::Settle();
                    const AdvUiSelectState* select = advUiSelectGetState(menu);
                    text += "choice menu, limit " +
                            std::to_string(advDataSelectGetList()->timeLimitMs) + " ms, " +
                            (select && select->timed ? "timed " : "untimed ") +
                            (select ? std::to_string(static_cast<int>(select->timeLeft + 0.5f))
                                    : std::string("?")) +
                            " s\n";
                }
                text += PlaysOn(play) ? "plays on\n" : "stuck\n";
                return text + play.log;
            },
            120);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::cout << moment.name << ":\n" << run.output;
        const std::string& out = run.output;
        EXPECT_EQ(out.find("still cueing"), std::string::npos) << out;
        EXPECT_EQ(out.find("auto or skip on"), std::string::npos) << out;
        EXPECT_NE(out.find("waits\n"), std::string::npos) << out;
        EXPECT_NE(out.find("plays on\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("talk text\n") != std::string::npos, moment.talk) << out;
        if (moment.shows) {
            EXPECT_NE(out.find(moment.shows), std::string::npos) << out;
        }
        const size_t on = out.find("saved on ");
        ASSERT_NE(on, std::string::npos) << out;
        // The same page and scene on both sides of "loaded onto".
        const std::string line = out.substr(on + 9, out.find('\n', on) - on - 9);
        const size_t comma = line.find(", loaded onto ");
        ASSERT_NE(comma, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, comma), line.substr(comma + 14)) << line;
    }
}

TEST(AdvScene, AGameSavedToAFileResumesOnItsPageInAFreshEngine) {
    const testpack::TempFolder folder;
    const std::string file = folder / "game.sav";
    // The in-game menu's save: the latest backlog entry becomes the game image's state.
    const testchild::Result saved = testchild::Run(
        [&] {
            if (!BootDemo()) return std::string("boot");
            Play play;
            if (!PlayToTheQuestion(play)) return play.log + "no question";
            advSaveStoreGameState(advDataBackLogGetLatest());
            uint32_t size = 0;
            const uint8_t* image = advSaveGetGameData(&size);
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image), size);
            return play.log + (out.good() ? "written\n" : "not written\n");
        },
        120);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    ASSERT_NE(saved.output.find("written\n"), std::string::npos) << saved.output;

    const testchild::Result resumed = testchild::Run(
        [&] {
            if (!BootDemo()) return std::string("boot");
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
            std::string text = std::string("accepted ") +
                               (advSaveAcceptGameData(bytes.data(), bytes.size()) ? "yes" : "no") +
                               "\n";
            Play play;
            if (!AdvGameResume(nullptr) || !advfaketalk::Install()) return text + "no process";
            play.state = advProcGetState();
            play.Note("resume", -1, play.Run());
            play.Choose(1);
            return text + play.log;
        },
        120);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
    std::cout << resumed.output;
    const std::string& out = resumed.output;
    EXPECT_NE(out.find("accepted yes\n"), std::string::npos) << out;
    // The saved page replayed behind the reserved layer: its window and message items
    // ran, and its flush put the question into the talk window.
    EXPECT_NE(out.find("resume -> page 3 of start_aoi, result 2: advDataBatchProcWindow "
                       "advDataBatchProcWindow advDataBatchProcWindow advDataBatchProcMessage "
                       "advDataBatchProcMessage advDataBatchProcMessage advTalkSetText "
                       "advTalkSetNamePlate\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("choice 1 on page 3 (read) -> page 4 of start_aoi, result 2:"),
              std::string::npos)
        << out;
}

}  // namespace

// The novel engine's start-up and the ways into a scene, each scenario in a child
// process of its own (the engine task, the database and the start-up run once per
// process): the real file service, database tables, script loader, VM and scheduler
// under the task walk, the scene presentation stubbed.
#include "Game/AdvEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AdvEngineBoot.h"
#include "Game/AdvDataBatch.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvGameBinding.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AdvStartup.h"
#include "Game/command/AdvCommand.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvInput.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "stcm2/Stcm2Assembler.h"
#include "support/AdvPresentationStub.h"
#include "support/ChildProcess.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StubLog.h"

namespace {

// What the child saw, one event a line.
std::string gLog;
// Stamp for the log lines. It stays 0 through Boot, whose settling frames go through
// advboot::Frame directly, so "frame 0" marks what happened between Boot and the scenario's first
// Frame().
int gFrame = 0;

// Lines are appended in the order things happen, so a position in gLog stands for order and the
// "frame N: " stamp tells which walk it was. The tests depend on both, so the format has to stay
// as it is.
void Note(const std::string& line) {
    gLog += "frame " + std::to_string(gFrame) + ": " + line + "\n";
}

// Command 4000 of the test scripts: "mark n".
constexpr uint32_t kMarkCommand = 4000;
// Parameter 0 of the command goes straight into the log, which lets the order of script execution
// be checked by comparing where the marks stand in the child's output.
uint32_t Mark(Stcm2Vm* vm) {
    Note("mark " + std::to_string(GetCommandParamInt(vm, 0)));
    return 1;
}

// The host's system events, noted before the game answers them.
uint32_t NotedEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    // Just these two codes are noted. Whatever the code, the call goes on to AdvSystemEvent with
    // the same blocks and its answer is returned, so noting changes nothing for the engine.
    if (code == kAdvEventInitSystemVariables || code == kAdvEventInitGameVariables)
        Note("host event " + std::to_string(code));
    return AdvSystemEvent(code, request, answer);
}

// A source that does not assemble fails an expectation with the assembler's message, yet the
// function still returns whatever the image holds then, which may be empty.
std::vector<uint8_t> Assembled(const std::string& source) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(stcm2::Assemble(source, &image, &error)) << error;
    return image;
}

// Joins that many copies without a separator, so the text must bring its own line ends. Zero or
// fewer times gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The counter goes up before the walk, so what is noted during the walk carries that walk's
// number, and the first one is frame 1.
void Frame() {
    ++gFrame;
    advboot::Frame();
}

// The services under the engine, the game's tables in the system archive (volume 0)
// and the scripts in the story archive (volume 5), then AdvGameInit with the noting
// host. False when a service does not come up.
bool Boot(const testpack::TempFolder& folder, const std::string& scriptTable,
          const std::vector<pack::Source>& scripts) {
    // The services come first because the mounts below need the file service and the settling
    // frames need the task manager.
    if (!advboot::StartServices()) return false;
    // An empty scriptTable leaves dbEntryScript.gbin out altogether, which is how a scenario asks
    // for no script table. The pack is written even then, because the mount of volume 0 below has
    // to succeed.
    std::vector<pack::Source> tables;
    if (!scriptTable.empty())
        tables.push_back(pack::Source{"database/dbEntryScript.gbin", testgbn::Table(scriptTable)});
    testpack::WritePack(folder / "SYSTEM", tables);
    testpack::WritePack(folder / "STORY", scripts);
    if (!fsoEntryArchive(0, (folder / "SYSTEM.cpk").c_str(), 0, 0, 0) ||
        !fsoEntryArchive(5, (folder / "STORY.cpk").c_str(), 0, 0, 0) || !dbCoreCreate())
        return false;
    // Lets the pending loads finish and makes at least two walks before the engine's tasks are
    // created. These frames are not counted in gFrame.
    advboot::Settle();
    AdvGameInit();
    // Scripts run from the scheduler's step, and no frame passes between AdvGameInit and this
    // line, so the command is known before the first start-up script can reach a mark.
    RegisterScriptCommand(GetScriptVm(), kMarkCommand, Mark);
    // Put in once AdvGameInit has returned, so events sent during the initialisation do not show
    // in the log. A test that looks for an event therefore sees those that came after Boot reached
    // this point.
    if (AdvHostCallbacks* host = advHostGetCallbacks()) host->systemEvent = NotedEvent;
    return true;
}

// Gives "name kind" for each direct child in list order, joined by commas, such as "AdvSeManage
// 4". A null task or one without children gives an empty string, so a missing engine shows up as a
// failed text comparison in the parent.
std::string ChildNames(Task* task) {
    std::string names;
    for (Task* child = task ? task->firstChild : nullptr; child; child = child->next)
        names += std::string(names.empty() ? "" : ", ") + GetTaskName(child) + " " +
                 std::to_string(GetTaskKind(child));
    return names;
}

// Looks at the direct children of the work root and returns the first of that name, or null. Tasks
// deeper down, such as the managers under AdvEngine, are not found this way.
Task* FindWork(const char* name) {
    for (Task* task = gTaskSystem.workRoot->firstChild; task; task = task->next)
        if (std::strcmp(GetTaskName(task), name) == 0) return task;
    return nullptr;
}

// The child gathers its observations as text and the parent looks for the expected lines. With no
// start-up script to wait for, there should be no start-up manager, event 0 should not be sent,
// and the process should go from phase 0 to phase 2 in its first step.
TEST(AdvEngineStartup, WithoutStartupEntriesTheEngineStandsAndAProcessLeavesPhaseZeroAtOnce) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        // A scene entry only: ids past 6 are never start-up scripts.
        if (!Boot(folder,
                  "record 12\nfield u32 0\nfield text 4\nfield text 8\n"
                  "row 7 \"/s/scene.stcm2\" \"main\"\n",
                  {}))
            return std::string("boot");
        std::string text;
        text += "manager " + std::string(advStartupGetManager() ? "yes" : "no") + "\n";
        Task* engine = FindWork("AdvEngine");
        // A missing engine prints priority -1, which cannot pass for the expected 0.
        text += "engine " + std::string(engine && engine == advEngineGetTask() ? "yes" : "no") +
                " priority " + std::to_string(engine ? GetTaskPriority(engine) : -1) + "\n";
        text += "children " + ChildNames(engine) + "\n";
        // A task that is not there loses its word and prints 0. The expected -1 of AdvTouch-End is
        // thus a real priority and not the mark of a missing task.
        text += std::string("touch ") + (FindWork("AdvTouch-Start") ? "start " : "") +
                std::to_string(
                    FindWork("AdvTouch-Start") ? GetTaskPriority(FindWork("AdvTouch-Start")) : 0) +
                (FindWork("AdvTouch-End") ? " end " : "") +
                std::to_string(FindWork("AdvTouch-End") ? GetTaskPriority(FindWork("AdvTouch-End"))
                                                        : 0) +
                "\n";
        const AdvEngine_GlobalData* data = advDataMainGetData();
        text += "tint " + std::to_string(data->tint[0]) + " " + std::to_string(data->tint[1]) +
                " " + std::to_string(data->tint[2]) + "\n";
        text += "face " + std::to_string(advEngineGetCharaFaceFlag()) + "\n";
        // The word "effect" appears just when the engine and the effect module hand out the same
        // work and that work is not null. Two null pointers would be equal too, hence the second
        // condition.
        text += std::string("managers ") + (advEngineGetBlackoutManage() ? "blackout " : "") +
                (advEngineGetScreenEffectManage() == advScreenEffectManageGetWork() &&
                         advScreenEffectManageGetWork()
                     ? "effect"
                     : "") +
                "\n";
        const AdvKeyBinding& backlog = advKeyBindGetTable()[kAdvBindBacklog];
        // std::to_string writes a floating-point value with six decimals, so a factor of 0.1 reads
        // 0.100000 in the expected line.
        text += "backlog binding " + std::to_string(backlog.mode) + " " +
                std::to_string(backlog.value) + " " + std::to_string(backlog.factor) + "\n";
        text += "commands " + std::string(GetScriptVm()->commands[500] ? "yes" : "no") + "\n";

        // Scene 10 has no row in the table. That does not matter for this scenario, which looks at
        // the position taken over and at the first change of phase, not at the scene's script.
        Task* process = AdvGameStart(nullptr, 10, "morning", false);
        AdvProcState* state = advProcGetState();
        text += "process " +
                std::string(process && state && state->task == process ? "yes" : "no") + " phase " +
                std::to_string(state ? state->phase : 99) + " next " +
                std::to_string(data->script.next.scriptId) + " " + data->script.next.label + "\n";
        // The walk after a task's creation passes it over; its first step is the next.
        Frame();
        Frame();
        text += "after its first step phase " + std::to_string(state->phase) + "\n";
        return text + gLog;
    });
    // The exit code is checked before the text, so a child that died is reported as such, with
    // what it had printed, and not as a row of missing lines.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("manager no\n"), std::string::npos) << out;
    EXPECT_NE(out.find("engine yes priority 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("children AdvScreenEffectManage 2, AdvBlackoutManage 3, AdvSeManage 4\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("touch start 100 end -1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tint 137 116 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("face 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("managers blackout effect\n"), std::string::npos) << out;
    EXPECT_NE(out.find("backlog binding 1 1 0.100000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("commands yes\n"), std::string::npos) << out;
    // The new scene's position, the game state cleared (host event 1), and no waiting.
    EXPECT_NE(out.find("process yes phase 0 next 10 morning\n"), std::string::npos) << out;
    // The event is stamped frame 0 because AdvGameStart sends it within the call, before any
    // counted frame.
    EXPECT_NE(out.find("frame 0: host event 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("after its first step phase 2\n"), std::string::npos) << out;
    // Event 0 follows the end of the last start-up script, as the next test shows. Here none ran,
    // so it must be absent.
    EXPECT_EQ(out.find("host event 0"), std::string::npos) << out;
}

// The rows stand in the order 3, 1, 2, 9 to show that the ids decide the order and not the rows.
// Script 1 gives marks 1 and 2, id 2 has no file and is passed over, script 3 gives mark 3, and
// then event 0 comes.
TEST(AdvEngineStartup, StartupScriptsRunOneAfterAnotherAndTheLastEndSendsEventZeroOnce) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        const std::string table =
            "record 12\nfield u32 0\nfield text 4\nfield text 8\n"
            "row 3 \"/s/second.stcm2\" \"go\"\n"
            "row 1 \"/s/first.stcm2\" \"main\"\n"
            "row 2 \"/s/missing.stcm2\" \"main\"\n"  // passed over: no such file
            "row 9 \"/s/scene.stcm2\" \"main\"\n";
        // The scene's file is really in the archive, so the missing mark 9 means that it was not
        // started, not that it could not be found.
        const std::vector<pack::Source> scripts = {
            {"s/first.stcm2",
             Assembled("export main\n    4000 1\n    wait 3\n    4000 2\n    return\n")},
            {"s/second.stcm2", Assembled("export go\n    4000 3\n    return\n")},
            {"s/scene.stcm2", Assembled("export main\n    4000 9\n    return\n")},
        };
        if (!Boot(folder, table, scripts)) return std::string("boot");
        // Counted before any counted frame: ids 1, 2 and 3 have a loader each, the one without a
        // file included, while id 9 has none.
        std::string text = "loaders " + std::to_string(CountChildTasks(advStartupGetManager())) +
                           " under " + GetTaskName(advStartupGetManager()->parent) + "\n";
        // The process is started while the scripts are still to run, so it has to wait in phase 0.
        // The loop below watches for the moment when it may go on.
        AdvGameStart(nullptr, 9, "main", false);
        AdvProcState* state = advProcGetState();
        // Forty frames are a limit against a start-up that never ends. Leaving the loop as soon as
        // the phase changes also matters for the check on mark 9, because process 9 would go on to
        // play that scene by itself.
        for (int i = 0; i < 40; ++i) {
            // The state is read before and after the frame to catch the one in which it changes.
            // The note is written after the walk, so an event 0 sent in the same frame stands
            // before it in the log.
            const bool running = advEngineIsStartupRunning();
            Frame();
            if (running && !advEngineIsStartupRunning()) Note("start-up done");
            if (state->phase != kAdvPhaseStartup) {
                Note("process leaves phase 0");
                break;
            }
        }
        return text + gLog;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("loaders 3 under AdvEngine\n"), std::string::npos) << out;
    // The first script waits three frames between its marks; the second starts only
    // after it has ended, and event 0 follows the second's end, once.
    const size_t first = out.find("mark 1\n"), second = out.find("mark 2\n"),
                 third = out.find("mark 3\n"), event = out.find("host event 0\n"),
                 done = out.find("start-up done\n"), leaves = out.find("process leaves phase 0");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_NE(third, std::string::npos) << out;
    ASSERT_NE(event, std::string::npos) << out;
    ASSERT_NE(leaves, std::string::npos) << out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, event);
    // The position of "start-up done" has no check of its own. If the line were missing, done
    // would be npos, the largest size_t, and the comparison with leaves below would fail.
    EXPECT_LE(event, done);
    EXPECT_LT(done, leaves);
    // Searching from one past the first hit finds a second event 0 if there is one.
    EXPECT_EQ(out.find("host event 0", event + 1), std::string::npos) << out;
    EXPECT_EQ(out.find("mark 9"), std::string::npos) << out;  // the scene is not a start-up script
    // Frames apart: the second script's mark comes in a later frame than the first's end.
    auto frameOf = [&](size_t at) {
        // Goes back from the event to the nearest stamp, which is that of its own line, and reads
        // the number six characters on. For "frame 5: mark 2" that is 5, as stoi stops at the
        // colon.
        const size_t line = out.rfind("frame ", at);
        return std::stoi(out.substr(line + 6));
    };
    EXPECT_GE(frameOf(second) - frameOf(first), 3) << out;
    // Strictly greater: a second script starting in the very frame in which the first one ended
    // would fail here.
    EXPECT_GT(frameOf(third), frameOf(second)) << out;
}

// A damaged start-up container is refused: the loader says so on standard error, once,
// naming it, and the start-up's debug line does not count it among the scripts that ran.
TEST(AdvEngineStartup, ARefusedStartupContainerIsNamedOnceAndNotReportedAsRun) {
    const testchild::Result run = testchild::Run([] {
        // Set ahead of Boot so that the variable is in place when AdvGameInit runs. The child has
        // its own environment, so the parent and the other tests do not see it.
        setenv("VELMORA_DEBUG", "1", 1);
        testpack::TempFolder folder;
        const std::string table =
            "record 12\nfield u32 0\nfield text 4\nfield text 8\n"
            "row 1 \"/system/startup.cl3\" \"main\"\n"
            "row 2 \"/s/second.stcm2\" \"go\"\n";
        // The magic, then sections and offsets that lie far past the file's end.
        std::vector<uint8_t> damaged = {'C', 'L', '3', 'L'};
        // Keeps the four magic bytes and fills the other 60 with 0xFF, so a 32-bit field read from
        // there is 0xFFFFFFFF, far beyond the 64 bytes of the file.
        damaged.resize(64, 0xFF);
        const std::vector<pack::Source> scripts = {
            {"system/startup.cl3", damaged},
            {"s/second.stcm2", Assembled("export go\n    4000 2\n    return\n")},
        };
        // Capturing begins before Boot so that messages printed while the engine comes up are
        // counted too. The early return below has to end the capture as well.
        testing::internal::CaptureStderr();
        if (!Boot(folder, table, scripts)) {
            testing::internal::GetCapturedStderr();
            return std::string("boot");
        }
        // Ends with the start-up or after 40 frames. One more frame follows, so that a message
        // repeated after the end would still be captured and counted.
        for (int i = 0; i < 40 && advEngineIsStartupRunning(); ++i)
            Frame();
        Frame();
        const std::string print = testing::internal::GetCapturedStderr();
        std::string text = gLog;
        // The wording must match to the letter. Archive 5 is the volume on which Boot mounts the
        // story pack.
        const std::string refused =
            "start-up scripts: the container /system/startup.cl3 of "
            "archive 5 was refused; its script does not run\n";
        size_t times = 0;
        // Moves on by one character after each hit, so a repeated message raises the count and the
        // expected "1 times" fails.
        for (size_t at = print.find(refused); at != std::string::npos;
             at = print.find(refused, at + 1))
            ++times;
        text += "refused said " + std::to_string(times) + " times\n";
        const size_t line = print.find("AdvGameInit : start-up scripts");
        // Takes the debug line up to its first semicolon, leaving what follows out of the
        // comparison.
        text += line == std::string::npos ? "no start-up line\n"
                                          : print.substr(line, print.find(';', line) - line) + "\n";
        text += "failed loaders " + std::to_string(advStartupFailedLoaders()) + "\n";
        return text;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("mark 2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("host event 0\n"), std::string::npos) << run.output;
    // The table has two rows, so the figures 2 and 1 fit the ids of the scripts, not counts:
    // script 2 ran and script 1 did not. The last line, by contrast, is a count of loaders.
    EXPECT_NE(run.output.find("refused said 1 times\n"
                              "AdvGameInit : start-up scripts 2 ran and 1 did not\n"
                              "failed loaders 1\n"),
              std::string::npos)
        << run.output;
}

// Calls advEngineFrameUpdate directly, once with a picture's request in flight and once without.
// In the first round the camera, the move and the tint must all stand still; in the second each
// must take its step.
TEST(AdvEngineStartup, TheEngineHoldsItsStepsWhileAPictureLoads) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        if (!Boot(folder, "", {}) || !AdvGameStart(nullptr, 10, "x", false))
            return std::string("boot");
        auto* picture =
            static_cast<AdvPictureRecord*>(advTaskFindChildWork(advPictureManageGetWork(), 0));
        // The camera's plane reads 0 until the engine steps and 1 afterwards, so this value makes
        // the camera's step visible in the output.
        picture->currentPlane = 1;
        // Aoi's incoming picture still loads; Ren has a move under way.
        AdvCharaRecord* aoi = advDataCharaFindByName("aoi", true, nullptr);
        AdvCharaRecord* ren = advDataCharaFindByName("ren", true, nullptr);
        int32_t index = -1;
        AdvCharaPicture* pose = advDataCharaAllocPicture(&index);
        if (!aoi || !ren || !pose) return std::string("charas");
        // The load state, the pending mark, the slot and the character's flag are set together by
        // hand to imitate a picture on its way in, without a file having to be read.
        pose->loadState = kAdvCharaLoadStarted;
        pose->pending = kAdvCharaPictureLoadRequested;
        advDataCharaSetSlotPicture(aoi, 1, index);
        aoi->flags |= kAdvCharaChangePending;
        AdvCharaTween* x = advDataCharaGetTween(ren, kAdvCharaX);
        *x = AdvCharaTween{0.0f, 0.0f, 100.0f, 0, 10, kAdvCharaTweenRunning, 0};
        // The tween alone is not the whole state of a move; the character carries a flag for it as
        // well. A step of the move shows as elapsed going from 0 to 1.
        ren->flags |= kAdvCharaMovingFlag;
        StubRecordCalls(true);
        // A tint fading in, at 60 frames a second: it steps only when nothing holds the
        // engine.
        velmora::test::RecordingGraphicsDevice device(60.0f);
        advScreenEffectSetFade(kAdvScreenEffectTint, 0, 1.0f, 0.0f);
        std::string text;
        // The value of busy is printed, and whether it is zero decides the request below. It is
        // not handed to the engine, which has to find the load from the picture itself.
        for (int32_t busy : {static_cast<int32_t>(kAdvCharaLoading), 0}) {
            pose->read.request = busy != 0;  // stands for the service's request in flight
            StubClearCalls();
            advEngineFrameUpdate();
            text += "busy " + std::to_string(busy) + ":";
            // Leaves out the blackout query and the calls whose names begin with advChara,
            // advDataChara or renew; rfind with position 0 tests for a prefix. Any other
            // presentation call would be listed after "busy", so the expected text also says that
            // there was none.
            for (const std::string& call : StubCalls())
                if (call != "advBlackoutGetStateBits" && call.rfind("advChara", 0) != 0 &&
                    call.rfind("advDataChara", 0) != 0 && call.rfind("renew", 0) != 0)
                    text += " " + call;
            text += ", camera " + std::to_string(advCameraManageGetWork()->plane) + ", moved " +
                    std::to_string(x->elapsed) + ", tint " +
                    (advScreenEffectGetLevel(0) > 0.0f ? "rising" : "held") + "\n";
        }
        return text;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "busy 4:, camera 0, moved 0, tint held\n"
              "busy 0:, camera 1, moved 1, tint rising\n");
}

// Goes through the entries in four situations: before the engine exists, a start over compiled
// pages, a resume over the same pages, and a resume with no scene left. The steps build on one
// another, so their order matters.
TEST(AdvEngineStartup, AStillCompiledSceneKeepsItsPagesAndAResumeLoadsTheGameImage) {
    const testchild::Result run = testchild::Run([] {
        std::string text;
        // Before the engine exists neither entry runs a process.
        if (!testfso::EngineHeaps() || CreateTaskManager(&gTaskSystem) < 0)
            return std::string("boot");
        // At this point there are just the heaps and the task manager, without AdvGameInit, so
        // both calls have to decline. The Boot that follows finds the work root in place and does
        // not create a second task manager.
        text += "before " +
                std::string(AdvGameStart(nullptr, 10, "x", false) ? "process" : "none") + " " +
                (AdvGameResume(nullptr) ? "true" : "false") + "\n";
        testpack::TempFolder folder;
        if (!Boot(folder, "", {})) return std::string("boot");
        AdvEngine_GlobalData* data = advDataMainGetData();

        // A compiled scene of two pages, on its second.
        advDataBatchCreateData();
        advDataBatchFlushPage();
        data->batchCounter = 2;
        advDataScriptSetPos(&data->script.next, 5, "old", 0, 0, 0);
        Batch* first = advDataBatchGetFirst();
        // Asks for 10 "new" with the last argument true. Since a compiled scene is there, the
        // position must still read 5 "old" and the chain must begin with the same batch. The
        // comparison with tailBatch rules out an empty chain whose first batch is just its tail.
        Task* process = AdvGameStart(nullptr, 10, "new", true);
        text += "kept " + std::string(process ? "process " : "none ") +
                std::to_string(data->script.next.scriptId) + " " + data->script.next.label +
                (advDataBatchGetFirst() == first && first != &data->tailBatch ? " batches" : "") +
                "\n";
        // The first process is ended so that the resume has to make its own. With the pages still
        // there it answers true and leaves nothing pending, as no image needs loading.
        KillTask(process);
        text += "resume kept " + std::string(AdvGameResume(nullptr) ? "true " : "false ") +
                std::to_string(advProcIsResumePending()) + "\n";

        // No scene: the game image's saved position comes back, resume pending.
        KillTask(advProcGetState()->task);
        // Freeing the chain and clearing the counter together leaves no scene to keep, which sends
        // the resume to the stored game state.
        advDataBatchFreeAll();
        data->batchCounter = 0;
        // A zeroed state of the size the save module asks for, with nothing but the script
        // position written at its field's offset. Comparing against 20 "saved" later proves that
        // the position came from this image and not from the old scene.
        std::vector<uint8_t> saved(advSaveGetGameStateSize(), 0);
        AdvImage image(saved.data(), saved.size());
        AdvScriptPosition position{};
        advDataScriptSetPos(&position, 20, "saved", 0, 0, 3);
        image.PutPosition(AdvSnapOffset(AdvSnapField::ScriptPosition), position);
        advSaveStoreGameState(reinterpret_cast<AdvStateSnapshot*>(saved.data()));
        const bool resumed = AdvGameResume(nullptr);
        AdvProcState* state = advProcGetState();
        text += "resume " + std::string(resumed ? "true " : "false ") +
                std::to_string(advProcIsResumePending()) + " phase " +
                std::to_string(state->phase) + " next " +
                std::to_string(data->script.next.scriptId) + " " + data->script.next.label +
                " load " + (advDataBatchGetLoad() ? "yes" : "no") + "\n";
        return text;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("before none false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("kept process 5 old batches\n"), std::string::npos) << out;
    EXPECT_NE(out.find("resume kept true 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("resume true 1 phase 1 next 20 saved load yes\n"), std::string::npos) << out;
}

// A resume whose load snapshot cannot be made (the resource heap is full) answers
// false and leaves no process and nothing pending; once memory is back it resumes.
TEST(AdvEngineStartup, AResumeWithoutMemoryForItsSnapshotAnswersFalse) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        if (!Boot(folder, "", {})) return std::string("boot");
        std::vector<uint8_t> saved(advSaveGetGameStateSize(), 0);
        AdvImage image(saved.data(), saved.size());
        AdvScriptPosition position{};
        advDataScriptSetPos(&position, 20, "saved", 0, 0, 3);
        image.PutPosition(AdvSnapOffset(AdvSnapField::ScriptPosition), position);
        advSaveStoreGameState(reinterpret_cast<AdvStateSnapshot*>(saved.data()));

        std::vector<void*> taken;
        // Takes blocks of 64 MiB until one is refused, then halves the size, down to 256 bytes.
        // Starting large fills the heap with few calls, and the small sizes then close the gaps,
        // so that no block of 256 bytes is left for the snapshot.
        for (size_t block = size_t{64} << 20; block >= 256; block /= 2)
            while (void* p = MemoryAreas::AllocResourceLow(block, "filler")) taken.push_back(p);
        const bool resumed = AdvGameResume(nullptr);
        // The state may be null or have no task after the refused resume; both count as "process
        // no".
        const AdvProcState* state = advProcGetState();
        std::string text = "full " + std::string(resumed ? "true" : "false") + " pending " +
                           std::to_string(advProcIsResumePending()) + " process " +
                           (state && state->task ? "yes" : "no") + " load " +
                           (advDataBatchGetLoad() ? "yes" : "no") + "\n";
        for (void* p : taken) MemoryAreas::FreeResource(p);
        // The game state is not stored again, so this also shows that the refused attempt left the
        // stored one usable.
        const bool again = AdvGameResume(nullptr);
        text += "freed " + std::string(again ? "true" : "false") + " pending " +
                std::to_string(advProcIsResumePending()) + "\n";
        return text;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("full false pending 0 process no load no\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("freed true pending 1\n"), std::string::npos) << run.output;
}

// First a resume that cannot find its script, then a new game. A snapshot left over from the first
// would make the second cue towards the saved place, so the test checks that it is gone and that
// the new scene begins on page 0.
TEST(AdvEngineStartup, ANewGameDropsTheSnapshotOfAResumeThatNeverPlayed) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        // The saved game names a script the story archive does not hold; the new game's
        // scene has five pages (a scene's path takes the language folder).
        const std::vector<uint8_t> scene = Assembled(
            "export main\n" + Repeated("    text 0, \"line\"\n    batch\n", 5) + "    return\n");
        // Both ids are past 6, so no start-up script runs. The scene is packed under three
        // language folders, so the scenario does not depend on which of them is chosen.
        if (!Boot(folder,
                  "record 12\nfield u32 0\nfield text 4\nfield text 8\n"
                  "row 20 \"/s/gone.stcm2\" \"\"\n"
                  "row 10 \"/s/scene.stcm2\" \"\"\n",
                  {{"s/jp/scene.stcm2", scene}, {"s/cn/scene.stcm2", scene},
                   {"s/en/scene.stcm2", scene}}))
            return std::string("boot");
        std::vector<uint8_t> saved(advSaveGetGameStateSize(), 0);
        AdvImage image(saved.data(), saved.size());
        AdvScriptPosition position{};
        advDataScriptSetPos(&position, 20, "saved", 0, 0, 3);
        image.PutPosition(AdvSnapOffset(AdvSnapField::ScriptPosition), position);
        advSaveStoreGameState(reinterpret_cast<AdvStateSnapshot*>(saved.data()));
        if (!AdvGameResume(nullptr)) return std::string("no resume");
        // The process gives the load up; the screen resets and ends it, as on exit.
        Task* resumed = advProcGetState()->task;
        // The exit code is 0 while the process is still trying. Two hundred frames are the limit;
        // if it had not given up by then, the text would read "gave up 0" and the parent's check
        // would fail.
        for (int i = 0; i < 200 && advProcGetExitCode(resumed) == 0; ++i)
            Frame();
        std::string text = "gave up " + std::to_string(advProcGetExitCode(resumed)) + "\n";
        AdvResetAll();
        KillTask(resumed);

        Task* process = AdvGameStart(nullptr, 10, "main", false);
        // Read before the next frame, so the snapshot must have been dropped by AdvResetAll or
        // AdvGameStart and not by a later step of the process.
        text += std::string("load ") + (advDataBatchGetLoad() ? "yes" : "no") + "\n";
        bool cueing = false;
        for (int i = 0; i < 30; ++i) {
            Frame();
            // Keeps a true once seen, because a cue could begin and end within the 30 frames and
            // would be missed by a single look at the end.
            cueing = cueing || advProcIsCueing();
        }
        text += std::string("cueing ") + (cueing ? "yes" : "no") + " page " +
                std::to_string(advDataMainGetData()->batchCounter) + "\n";
        return text + (process ? "" : "no process\n");
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("gave up 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("load no\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cueing no page 0\n"), std::string::npos) << out;
}

}  // namespace

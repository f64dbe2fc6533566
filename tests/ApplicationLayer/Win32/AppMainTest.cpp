/*
 * Tests the process body of the game, from start-up through the frame loop to shutdown, by running
 * it in a forked child and comparing what it left behind. RunChild installs a fake clock, a
 * recording message box and a recording framework, lets AppMain or WinMain run, and sends the list
 * of recorded calls back through a pipe. Hooks that fire on a recorded call let a scenario quit,
 * pause, raise a signal or throw at an exact step. That list is sent only after the body returns,
 * so an empty list with a normal exit status means the process ended inside a step. A last test
 * checks a plain function without a child.
 */
#include "ApplicationLayer/Win32/AppMain.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/SystemCallback.h"
#include "DeviceLayer/TimeFPS.h"
#include "Game/AppFramework.h"
#include "Game/AppServices.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MessageManager.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamInternal.h"
#include "platform/win32/Win32Dialog.h"
#include "platform/win32/Win32Window.h"
#include "support/ChildProcess.h"
#include "support/StorefrontSandbox.h"
#include "support/StubLog.h"

// Scenarios name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// What a run of the process body did, seen from outside.
struct ChildRun {
    int exitCode = -1;   // -1 when the child did not exit normally
    Calls calls;         // the stubs reached, in order, then the child's own notes
    std::string errors;  // what the child wrote to standard error
};

// The body is run in a child process, as the game would be: every run starts from a
// fresh process, and a run that ends the process cannot take the test with it.
struct Scenario {
    // Names exactly as they are passed to StubCall, such as "HIDInitialize"; a name spelled
    // differently would simply never fail.
    std::vector<std::string> failing;
    // Receives the name of each recorded call while the body runs. A hook may record calls itself,
    // so it has to compare the name first or it would set itself off again.
    StubCallHook hook = nullptr;
    bool winMain = false;  // through WinMain (signals, catch-all) instead of AppMain
    // Runs in the child just before the body, after the standard hooks are installed, so it can
    // replace them. Being a plain function pointer, it cannot carry captures; values reach it
    // through statics or globals.
    void (*before)() = nullptr;
};

// Time moves only when the body sleeps, so frame pacing and waits take no real time and come out
// the same on every run.
uint64_t gFakeNow = 0;
uint64_t FakeClock() {
    return gFakeNow;
}
void FakeSleep(uint32_t microseconds) {
    gFakeNow += microseconds;
}

// The application object, recording its operations as the stand-ins record theirs;
// a failing KeepRunning ends the loop.
class RecordingFramework final : public AppFramework {
public:
    // Constructs the object in memory supplied by the caller and allocates nothing itself. The
    // size registered along with this function in RunChild has to be that of this class.
    static AppFramework* Make(void* memory) { return new (memory) RecordingFramework(); }
    bool Initialize() override {
        StubCall("CFramework::Initialize");
        return true;
    }
    void Finalize() override { StubCall("CFramework::Finalize"); }
    void BeginFrame() override { StubCall("CFramework::BeginFrame"); }
    void PadUpdate() override { StubCall("CFramework::PadUpdate"); }
    // StubCall answers true when the named call is set to fail, hence the negation: listing
    // "CFramework::KeepRunning" in a scenario's failing names makes this return false.
    bool KeepRunning() override { return !StubCall("CFramework::KeepRunning"); }
};

// Turns a message box into one recorded line and answers OK at once, so no run waits for a player.
// The caption comes first, then the text, then the type as a number, as in "box Multiple load
// error. | The game has already been loaded. | 0". Each UTF-16 unit is cut to one char, so only
// ASCII text comes through unchanged.
int RecordBox(void*, HWND, const char16_t* text, const char16_t* caption, UINT type) {
    std::string note = "box ";
    for (const char16_t* c = caption; *c; ++c)
        note += static_cast<char>(*c);
    note += " | ";
    for (const char16_t* c = text; *c; ++c)
        note += static_cast<char>(*c);
    note += " | " + std::to_string(type);
    // The copy outlives this function, unlike the local string; it is left to go with the child
    // process.
    StubCall(strdup(note.c_str()));
    return IDOK;
}

// Forks, runs the body in the child, and gathers its exit status, recorded calls and error output
// in the parent. Globals set by the test before this call are inherited by the child, while
// changes the child makes to them never come back; only the pipes, the status and files on disk
// do.
ChildRun RunChild(const Scenario& scenario) {
    int calls[2], errors[2];
    // Without pipes the default result is returned, whose exit code of -1 matches no status a
    // child can exit with.
    if (pipe(calls) != 0 || pipe(errors) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(calls[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        // A child that hangs is killed by SIGALRM after 20 seconds. That is not a normal exit, so
        // exitCode stays -1 and the test fails instead of blocking.
        alarm(20);
        gTimeFPS.SetClock(FakeClock, FakeSleep);
        SetMessageBoxHook(RecordBox, nullptr);
        AppSetFrameworkMaker(sizeof(RecordingFramework), RecordingFramework::Make);
        StubRecordCalls(true);
        for (const auto& name : scenario.failing)
            StubFailCall(name.c_str());
        StubSetCallHook(scenario.hook);
        // Comes last so that it can override the set-up above, as the test that swaps RecordBox
        // for SignalledBox does.
        if (scenario.before) scenario.before();
        char commandLine[] = "";
        const int result = scenario.winMain
                               ? WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT)
                               : AppMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
        // The notes below go through StubCall as well; with the hook cleared they cannot trigger
        // the scenario's actions again.
        StubSetCallHook(nullptr);
        // From here on the child inspects its own state, which the parent cannot see, and adds
        // each finding to the call list as a note. A note appears only when its condition holds,
        // so its absence can be tested too.
        if (FileAccessLock.initialized && Cp932Lock.initialized) StubCall("note: locks made");
        if (GetMessageManager()->capacity == 1024) StubCall("note: message queue of 1024");
        if (gDefaultAllocHooks.aligned == customMemAlign &&
            gSecondAllocHooks.aligned == customMem2Align &&
            gSmallStorageAllocHooks.aligned == customSmallStrageAlign) {
            StubCall("note: engine hooks");
        }
        // A null handle alone would not prove the single-instance guard was let go. Creating the
        // same named mutex again must also report ERROR_SUCCESS, where a mutex still held
        // elsewhere would give ERROR_ALREADY_EXISTS.
        if (!gAppInstanceMutex) {
            HANDLE again = CreateMutexW(nullptr, TRUE, kAppTitle);
            if (again && GetLastError() == ERROR_SUCCESS) StubCall("note: guard free");
        }
        std::string text;
        for (const auto& call : StubCalls())
            text += call + "\n";
        testchild::WriteAll(calls[1], text);
        // Leaves without running exit handlers or static destructors, which belong to the test
        // process that was forked, and without flushing its buffered output a second time. The
        // mask keeps the low byte, so a result of -1 arrives as 255.
        _exit(result & 0xFF);
    }
    // The parent has to drop its own write ends; otherwise the reads below would never see end of
    // file, even after the child has gone.
    close(calls[1]);
    close(errors[1]);
    ChildRun run;
    // Both pipes are drained before waitpid, since a child blocked on a full pipe would never
    // reach its exit.
    const std::string text = testchild::ReadAll(calls[0]);
    run.errors = testchild::ReadAll(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status and keeps the default of -1, which sets it
    // apart from one whose handler chose a status and exited.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.calls = testchild::Lines(text);
    return run;
}

int Count(const Calls& calls, const std::string& name) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// One call a line, so a failure shows where two runs part.
std::string Join(const Calls& calls) {
    std::string text;
    for (const auto& call : calls)
        text += call + "\n";
    return text;
}

bool Has(const Calls& calls, const std::string& name) {
    return Count(calls, name) > 0;
}

// Quits inside the n-th message pump.
int gPumps = 0;
// Read in the child but set by the test beforehand; with 4, passes one to three run in full and
// the fourth pump takes the quit.
int gQuitAtPump = 2;
void QuitAtPump(const char* name) {
    // The counter goes up only on pump calls, because the name is tested first. Comparing for
    // equality makes the request once, not again on later pumps.
    if (std::string(name) == "libWinPumpMessages" && ++gPumps == gQuitAtPump) libWinRequestQuit();
}

uint32_t StepTask(TaskManager*, uint32_t message, Task*) {
    // Other messages the task receives are ignored, so the record shows steps alone.
    if (message == kTaskMsgStep) StubCall("task step");
    return 0;
}

int32_t RecordSystemCallback(uintptr_t) {
    StubCall("system callback");
    return 0;
}

// The handler and the posted record both carry this number, which is how the dispatch pairs them.
constexpr uint32_t kProbeMessage = 77;
void RecordMessage(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    StubCall("message");
}

struct StorefrontProbe final : CCallbackBase {
    void Run(void*) override { StubCall("storefront callback"); }
};
// Registration is given this object's address, so it is a global that lasts as long as the
// process.
StorefrontProbe gStorefrontProbe;

// When the framework starts: a task, a system callback, a message handler and a
// storefront callback, so that the task walk, the callback poll, the message
// dispatch and the storefront's callbacks show in the frame. Each pump then posts a
// message and a storefront record for that pass.
void ProbeFrames(const char* name) {
    const std::string call = name;
    if (call == "CFramework::Initialize") {
        CreateTask(gTaskSystem.workRoot, 0, "probe", 0, 0, StepTask, 0);
        AddSystemCallback("probe", RecordSystemCallback, 0);
        GetMessageManager()->handlers.push_back({kProbeMessage, RecordMessage, 0, 0});
        SteamAPI_RegisterCallback(&gStorefrontProbe, DlcInstalled_t::k_iCallback);
    }
    if (call == "libWinPumpMessages") {
        MessageManager* manager = GetMessageManager();
        manager->records[manager->writeIndex] = {0, kProbeMessage, {}, {}};
        // The queue is a ring: the index wraps to 0 after the last slot, for example from 1023
        // when the capacity is 1024.
        manager->writeIndex = (manager->writeIndex + 1) % manager->capacity;
        SteamPost(DlcInstalled_t{1});
    }
    QuitAtPump(name);
}

// Recorded start-up steps in the order they must happen. The full run expects all of them, and the
// fatal-step test expects the list cut off after the step that failed. The task manager and the
// script loader record nothing here, so they have tests of their own.
const Calls kStartup = {
    "SteamStartup",
    "SaveDataUtilityLockInit",
    "libWinSetAppParams",
    "libWinInitialize",
    "HIDInitialize",
    "gfxCreateGpuMemLock",
    "gfxCreateGraphicsDevice",
    "gfxInitializeDevice",
    "gfxCreateMatrixStack",
    "CreateSceneGraph",
    "RenderEnvInitialize",
    "fsoInit",
    "wndWorkSize",
    "wndInit",
    "lrlInit",
};

// One full pass after its message pump, with every probe from ProbeFrames firing. The position of
// a probe's line fixes when that service runs: tasks and system callbacks before the scene update,
// messages after the input update, storefront callbacks at the very end.
const Calls kFrame = {
    "CFramework::BeginFrame",
    "CFramework::KeepRunning",
    "CFramework::PadUpdate",
    "task step",
    "system callback",
    "SceneGraphUpdate",
    "RenderEnvSwap",
    "SceneGraphRender",
    "gfxEndFrame",
    "libWinPresent",
    "HIDUpdate",
    "message",
    "gptUpdateTexturePool",
    "fsoUpdate",
    "libWinMemoryReport",
    "storefront callback",
};

class AppMainTest : public ::testing::Test {
protected:
    // Gives each test a fresh runtime folder, so the single-instance lock of one test cannot be
    // found by another. The counters are reset here as well, before any fork copies them.
    void SetUp() override {
        char runtime[] = "/tmp/velmora-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(runtime), nullptr);
        runtime_ = runtime;
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        gPumps = 0;
        gQuitAtPump = 2;
    }
    void TearDown() override { fs::remove_all(runtime_); }
    fs::path runtime_;
    StorefrontSandbox storefront_;
};

TEST_F(AppMainTest, StartsUpRunsFramesAndShutsDownInOrder) {
    gQuitAtPump = 4;
    const ChildRun run = RunChild({.hook = ProbeFrames});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    Calls expected = kStartup;
    expected.push_back("CFramework::Initialize");
    // A child of the work root made before the first pass is first stepped in the third.
    for (int pass = 0; pass < 3; ++pass) {
        expected.push_back("libWinPumpMessages");
        for (const auto& call : kFrame) {
            if (call != "task step" || pass == 2) expected.push_back(call);
        }
    }
    // The quit taken in the fourth pass's pump ends the loop before any frame work.
    expected.push_back("libWinPumpMessages");
    expected.insert(
        expected.end(),
        {"CFramework::Finalize", "SaveDataUtilityLockTerm", "SteamShutdown", "note: locks made",
         "note: message queue of 1024", "note: engine hooks", "note: guard free"});
    EXPECT_EQ(Join(run.calls), Join(expected));
}

// A fatal step ends the process with status 1 and one line on standard error that
// says what failed; nothing after the step runs and nothing is shut down.
TEST_F(AppMainTest, FailingFatalStepEndsWithStatusOneAndSaysWhich) {
    // Each step named here must also be in kStartup, because the expected calls are found by
    // looking the step up there.
    const std::vector<std::pair<std::string, std::string>> fatal = {
        {"SteamStartup", "the storefront could not be started"},
        {"libWinSetAppParams", "the window parameters could not be set"},
        {"libWinInitialize", "the window and its OpenGL context could not be made"},
        {"HIDInitialize", "the input devices could not be opened"},
        {"gfxCreateGpuMemLock", "the graphics memory lock could not be made"},
        {"gfxCreateGraphicsDevice", "the graphics device could not be made"},
        {"gfxInitializeDevice", "the graphics device could not be set up"},
        {"gfxCreateMatrixStack", "the matrix stack could not be made"},
        {"CreateSceneGraph", "the scene graph could not be made"},
        {"RenderEnvInitialize", "the render targets could not be made"},
        {"fsoInit", "the file service could not be started"},
        {"wndInit", "the window system could not be started"},
        {"lrlInit", "the animation loader could not be started"}};
    for (const auto& [step, why] : fatal) {
        const ChildRun run = RunChild({.failing = {step}});
        EXPECT_EQ(run.exitCode, 1) << step;
        // Compared whole, so a second line on standard error fails the test as surely as a wrong
        // one.
        EXPECT_EQ(run.errors, "velmoramiro: cannot start: " + why + "\n") << step;
        Calls calls = run.calls;
        // How many of these notes appear depends on how far start-up got, so they are dropped
        // before the comparison. The "guard free" note is kept, so a run that recorded it would
        // fail.
        std::erase(calls, "note: locks made");
        std::erase(calls, "note: engine hooks");
        std::erase(calls, "note: message queue of 1024");
        const auto at = std::find(kStartup.begin(), kStartup.end(), step);
        // The failing step is itself recorded, hence the + 1: for "libWinInitialize" the list is
        // SteamStartup, SaveDataUtilityLockInit, libWinSetAppParams and libWinInitialize.
        Calls expected(kStartup.begin(), at + 1);
        EXPECT_EQ(calls, expected) << step;  // no box, no framework, no shutdown
    }
}

TEST_F(AppMainTest, TaskManagerThatCannotBeMadeEndsStartUp) {
    // The task manager has no recorded call to fail, so one is made in advance and start-up's own
    // attempt is the one that fails.
    const ChildRun run = RunChild({.before = [] { CreateTaskManager(&gTaskSystem); }});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("velmoramiro: cannot start: the task manager could not be made\n"),
              std::string::npos)
        << run.errors;
    // These checks place the step: after the window is made, before the message queue is sized and
    // before the input devices are opened.
    EXPECT_TRUE(Has(run.calls, "libWinInitialize"));
    EXPECT_FALSE(Has(run.calls, "note: message queue of 1024"));
    EXPECT_FALSE(Has(run.calls, "HIDInitialize"));
    EXPECT_FALSE(Has(run.calls, "SteamShutdown"));
}

TEST_F(AppMainTest, ScriptLoaderThatCannotBeMadeEndsStartUp) {
    // An early initialization makes the one in start-up fail. The checks below place that step
    // between wndInit and lrlInit.
    const ChildRun run = RunChild({.before = [] { sclInit(1, 1); }});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("velmoramiro: cannot start: the script loader could not be started\n"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(Has(run.calls, "wndInit"));
    EXPECT_FALSE(Has(run.calls, "lrlInit"));
    EXPECT_FALSE(Has(run.calls, "SteamShutdown"));
}

// The default set as start-up installs it, except that the framework gets no memory.
void* RefuseFramework(size_t size, size_t alignment, const char* name) {
    // Only the allocation with this name is refused; the rest still goes to the engine's own
    // function, so nothing else in the run is disturbed.
    if (name && std::string(name) == "FrameworkInstance") {
        StubCall("FrameworkInstance refused");
        return nullptr;
    }
    return customMemAlign(size, alignment, name);
}

TEST_F(AppMainTest, FrameworkThatCannotBeAllocatedShutsTheStorefrontDown) {
    const ChildRun run = RunChild({.hook = [](const char* name) {
        // lrlInit is the last recorded start-up step, so the swap takes effect just before the
        // framework's memory is requested.
        if (std::string(name) == "lrlInit") {
            SetDefaultAllocHooks(customMamAlloc, RefuseFramework, customMamFree);
        }
    }});
    EXPECT_EQ(run.exitCode, 0);
    const auto at = std::find(run.calls.begin(), run.calls.end(), "lrlInit");
    ASSERT_NE(at, run.calls.end());
    // No framework call appears because no object was ever constructed, yet the save lock and the
    // storefront are still shut down. The engine hooks note is absent because RefuseFramework has
    // replaced one of the functions it checks.
    EXPECT_EQ(Join(Calls(at, run.calls.end())),
              Join({"lrlInit", "FrameworkInstance refused", "SaveDataUtilityLockTerm",
                    "SteamShutdown", "note: locks made", "note: message queue of 1024"}));
}

// No folder for the lock (no runtime folder, a home that cannot hold one): the
// game says why on standard error and ends with a failure status.
TEST_F(AppMainTest, NoFolderForTheUsersFilesSaysWhyAndFails) {
    const ChildRun run = RunChild({.before = [] {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_DATA_HOME");
        unsetenv("VELMORA_CLOUD_DIR");
        // No directory can be created under /proc, so the last place left for the files fails too.
        setenv("HOME", "/proc/velmora-no-such-home", 1);
    }});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("velmoramiro: cannot start: there is no folder for the user's files"),
              std::string::npos)
        << run.errors;
    // The folder is needed before the storefront is started, so the run has to stop ahead of that
    // call.
    EXPECT_FALSE(Has(run.calls, "SteamStartup"));
}

// The second start shares the cloud folder but not the runtime folder.
TEST_F(AppMainTest, SecondInstanceShowsTheMessageAndLeavesTheFirstAlone) {
    // Held by the test process itself, which plays the first instance. ERROR_SUCCESS confirms that
    // the mutex is new and not left over from elsewhere.
    HANDLE first = CreateMutexW(nullptr, TRUE, kAppTitle);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);

    const ChildRun run = RunChild({.before = [] { unsetenv("XDG_RUNTIME_DIR"); }});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.front(),
              "box Multiple load error. | The game has already been loaded. | 0");
    EXPECT_FALSE(Has(run.calls, "SteamStartup"));

    // Releasing succeeds only for the owner, so this shows that the second start did not take the
    // guard away.
    EXPECT_TRUE(ReleaseMutex(first));
    CloseHandle(first);
}

// Paused in the first pump, restored in the third.
void PauseThenResume(const char* name) {
    if (std::string(name) != "libWinPumpMessages") return;
    ++gPumps;
    if (gPumps == 1) libWinSetPause(true);
    if (gPumps == 3) libWinSetPause(false);
    if (gPumps == 15) libWinRequestQuit();
}

TEST_F(AppMainTest, PausedAndResumeWaitPassesDoNoFrameWork) {
    const ChildRun run = RunChild({.hook = PauseThenResume});
    ASSERT_EQ(run.exitCode, 0);
    // Passes 1 and 2 are paused, 3 to 12 the resume wait, 13 and 14 frames.
    EXPECT_EQ(Count(run.calls, "libWinIdleSleep"), 2);
    EXPECT_EQ(Count(run.calls, "libWinResumeWaitTick"), 10);
    EXPECT_EQ(Count(run.calls, "CFramework::BeginFrame"), 2);
    EXPECT_EQ(Count(run.calls, "libWinPumpMessages"), 15);
    const auto firstFrame = std::find(run.calls.begin(), run.calls.end(), "CFramework::BeginFrame");
    // The count takes in the pump of the frame's own pass: two paused passes, ten waiting ones,
    // then the pump that leads into the first frame, 13 in all.
    EXPECT_EQ(std::count(run.calls.begin(), firstFrame, "libWinPumpMessages"), 13);
}

TEST_F(AppMainTest, KeepRunningFalseEndsTheLoopAfterThatFrame) {
    const ChildRun run = RunChild({.failing = {"CFramework::KeepRunning"}});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(Count(run.calls, "CFramework::BeginFrame"), 1);
    // fsoUpdate comes late in the pass, well after KeepRunning, so a count of one shows that the
    // rest of that frame was still carried out.
    EXPECT_EQ(Count(run.calls, "fsoUpdate"), 1);
    EXPECT_TRUE(Has(run.calls, "SteamShutdown"));
}

TEST_F(AppMainTest, ExitRequestEndsTheLoopAndBecomesTheExitCode) {
    const ChildRun run = RunChild({.hook = [](const char* name) {
        // The request is made at the start of the first frame; a single BeginFrame shows no second
        // pass began, and the framework and storefront are still shut down.
        if (std::string(name) == "CFramework::BeginFrame") AppRequestExit(3);
    }});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(Count(run.calls, "CFramework::BeginFrame"), 1);
    EXPECT_TRUE(Has(run.calls, "CFramework::Finalize"));
    EXPECT_TRUE(Has(run.calls, "SteamShutdown"));
}

TEST_F(AppMainTest, StorefrontStepSetsThePlayersLanguageBeforeTheFileService) {
    for (const char* chosen : {"", "1", "0", "2"}) {
        // A static, because the captureless function that sets the variable in the child has to
        // reach it. It is assigned anew on each turn, before the fork copies it.
        static std::string language;
        language = chosen;
        const ChildRun run = RunChild(
            {.failing = {"CFramework::KeepRunning"},
             .hook =
                 [](const char* name) {
                     // Reading the language at this step proves it was already set when the file
                     // service starts.
                     if (std::string(name) == "fsoInit")
                         StubCall(
                             strdup(("note: language " + std::to_string(SlGetLanguage())).c_str()));
                 },
             .before = [] { setenv("VELMORA_LANGUAGE", language.c_str(), 1); }});
        // An empty setting gives 4, while "0" is a real choice and must come through as 0 rather
        // than count as unset.
        EXPECT_TRUE(Has(run.calls, "note: language " + (language.empty() ? "4" : language)))
            << chosen;
    }
}

TEST_F(AppMainTest, TerminationSignalQuitsAndShutsDownInOrder) {
    for (int signal : {SIGTERM, SIGINT}) {
        gPumps = 0;
        static int chosen;
        chosen = signal;
        const ChildRun run =
            RunChild({.hook =
                          [](const char* name) {
                              // The first pass runs a frame; the signal comes in the second pump,
                              // so that pass does no frame work and BeginFrame is counted once.
                              if (std::string(name) == "libWinPumpMessages" && ++gPumps == 2) {
                                  raise(chosen);
                              }
                          },
                      .winMain = true});
        ASSERT_EQ(run.exitCode, 0) << signal;
        EXPECT_EQ(Count(run.calls, "CFramework::BeginFrame"), 1) << signal;
        // The last seven entries are the three shutdown calls followed by the four notes, the same
        // ending as a run that quits by itself.
        const Calls tail(run.calls.end() - 7, run.calls.end());
        EXPECT_EQ(tail, (Calls{"CFramework::Finalize", "SaveDataUtilityLockTerm", "SteamShutdown",
                               "note: locks made", "note: message queue of 1024",
                               "note: engine hooks", "note: guard free"}))
            << signal;
    }
}

// A box that a quit signal arrives at while it waits for the player.
int SignalledBox(void*, HWND, const char16_t*, const char16_t*, UINT) {
    // The return below is reached only if the process survives the signal, and the test expects
    // that it does not.
    raise(SIGTERM);
    return IDOK;
}
int gBoxStatus = 0;

// While a box is up inside the frame loop nothing takes the quit request: the
// signal ends the game at once, with the status it would have after that box.
TEST_F(AppMainTest, TerminationSignalWhileABoxIsUpEndsTheGameAtOnce) {
    // Two different statuses show that the exit code is taken from the value set before the box
    // and is not a fixed one.
    for (int status : {1, 0}) {
        gPumps = 0;
        gBoxStatus = status;
        const ChildRun run = RunChild(
            {.hook =
                 [](const char* name) {
                     if (std::string(name) == "libWinPumpMessages" && ++gPumps == 2) {
                         SetMessageBoxQuitStatus(gBoxStatus);
                         MessageBoxW(nullptr, u"Could not open data/SOUND.cpk.", u"t", MB_OK);
                     }
                 },
             .winMain = true,
             .before = [] { SetMessageBoxHook(SignalledBox, nullptr); }});
        EXPECT_EQ(run.exitCode, status);
        EXPECT_TRUE(run.calls.empty()) << Join(run.calls);  // ended inside the box
    }
}

TEST_F(AppMainTest, TerminationSignalBeforeTheLoopEndsTheProcessAtOnce) {
    // Nothing would take the request while start-up runs or the guard's box waits.
    const ChildRun run = RunChild({.hook =
                                       [](const char* name) {
                                           if (std::string(name) == "fsoInit") raise(SIGTERM);
                                       },
                                   .winMain = true});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.calls.empty()) << Join(run.calls);  // ended inside the step
}

// All the signals share one sandbox folder, so a note left by the previous signal could still be
// there. Checking the signal's own number in the text proves that the note was written anew each
// time.
TEST_F(AppMainTest, FatalSignalWritesTheCrashNoteAndEndsWithStatus255) {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        static int chosen;
        chosen = signal;
        const ChildRun run = RunChild({.hook =
                                           [](const char* name) {
                                               if (std::string(name) == "fsoInit") raise(chosen);
                                           },
                                       .winMain = true});
        EXPECT_EQ(run.exitCode, 255) << signal;
        char code[16];
        // Eight upper-case hex digits: signal 11 becomes "0x0000000B".
        std::snprintf(code, sizeof(code), "0x%08X\n", static_cast<unsigned>(signal));
        const std::string note =
            StorefrontSandbox::ReadFile(storefront_.storefrontFolder() + "/crash-note.txt");
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // opening of the note and leaves whatever follows it open.
        EXPECT_EQ(
            note.rfind("Minidump comment: VelmoraMiro.exe\nfault code: " + std::string(code), 0),
            0u)
            << signal << ": " << note;
    }
}

TEST_F(AppMainTest, EscapingExceptionAnswersMinusOne) {
    const ChildRun run = RunChild({.hook =
                                       [](const char* name) {
                                           if (std::string(name) == "lrlInit") {
                                               throw std::runtime_error("fault");
                                           }
                                       },
                                   .winMain = true});
    // WinMain's catch-all answers -1, which the mask in RunChild turns into 255.
    EXPECT_EQ(run.exitCode, 255);
}

}  // namespace

// MainTargetSampleCode depends only on its two arguments, so it is called directly. A setting that
// is not empty decides by itself: "0" gives 0, and both "1" and "2" give 2. Without one, the
// renderer's name decides, and an empty or null name is treated like hardware and gives 2.
TEST(MainTargetSamplesTest, SettingWinsElseSoftwareRasterisersGoWithoutMultisampling) {
    struct Case {
        const char* setting;
        const char* renderer;
        uint32_t code;
    };
    const Case cases[] = {
        {nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {nullptr, "softpipe", 0},
        {nullptr, "Mesa X11 swrast", 0},
        {nullptr, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 2},
        {nullptr, "", 2},
        {nullptr, nullptr, 2},
        {"", "llvmpipe (LLVM 15.0.6, 256 bits)", 0},  // set but empty counts as unset
        {"2", "llvmpipe (LLVM 15.0.6, 256 bits)", 2},
        {"0", "AMD Radeon RX 6600", 0},
        {"1", "AMD Radeon RX 6600", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainTargetSampleCode(c.setting, c.renderer), c.code)
            << (c.setting ? c.setting : "unset") << " / " << (c.renderer ? c.renderer : "null");
}

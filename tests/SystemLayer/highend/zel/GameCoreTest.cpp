/*
 * Runs the engine core's task tree headless and checks its shape, its hooks and the order of a
 * frame. The suite set-up builds the tree once, and later tests share it along with the pad table
 * and the call log. Frame sends one step message through all tasks; what they call is logged as
 * text by the stubs, and the tests compare that log with expected lists. Because the tree
 * persists, tests that count or order tasks depend on what the set-up created.
 */
#include "SystemLayer/highend/zel/GameCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/StubLog.h"

namespace {

using Calls = std::vector<std::string>;

// One engine core for the whole suite, made as start-up makes it (the block is never
// freed, so it cannot be made again). Each test adds only draw tasks of its own.
class GameCoreTest : public ::testing::Test {
protected:
    // The order matters: memory areas and the task manager come first, since the tasks are created
    // in them, and the window system must be up before the window task. CreateGameCorePhases comes
    // last and completes the tree.
    static void SetUpTestSuite() {
        ASSERT_GE(MemoryAreas::Initialize(), 0);
        ASSERT_EQ(CreateTaskManager(&gTaskSystem), 0);
        MkPadInitialize();
        // Static because the window system keeps working in this buffer after the set-up returns.
        // Its size is asked for first, with a null argument.
        static std::vector<uint8_t> windows(wndWorkSize(nullptr));
        WindowSystemInit init{};
        init.work = windows.data();
        init.size = static_cast<uint32_t>(windows.size());
        ASSERT_TRUE(wndInit(&init));
        // Switched on before the tasks are created, so that gCreationCalls takes in the calls
        // their creation makes.
        StubRecordCalls(true);
        CreateWindowTask();
        CreateMultimediaTask();
        CreateLumenreelLoaderTask();
        CreateScriptLoaderTask();
        ASSERT_TRUE(CreateGameCorePhases());
        gCreationCalls = StubCalls();
        // New tasks are passed over by the first walk of their list.
        Frame();
        Frame();
    }
    // Drops whatever the set-up or an earlier test logged, so each test starts with an empty log.
    void SetUp() override { StubClearCalls(); }

    static void Frame() { RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep); }

    static Calls gCreationCalls;
};
Calls GameCoreTest::gCreationCalls;

// The defaulted comparison covers name and priority, so a list of entries matches only if both
// agree at every position.
struct Entry {
    std::string name;
    int32_t priority;
    bool operator==(const Entry&) const = default;
};

// Keeps the order of the child list, which is the order the tests want to verify; nothing is
// sorted here.
std::vector<Entry> Children(Task* parent) {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < CountChildTasks(parent); ++i) {
        Task* child = GetChildTask(parent, i);
        entries.push_back({GetTaskName(child), GetTaskPriority(child)});
    }
    return entries;
}

// Returns the first child of that name, or null if there is none.
Task* Child(Task* parent, const std::string& name) {
    for (uint32_t i = 0; i < CountChildTasks(parent); ++i) {
        Task* child = GetChildTask(parent, i);
        if (name == GetTaskName(child)) return child;
    }
    return nullptr;
}

// Lets the test framework print readable entries when two lists differ.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.name << " " << entry.priority;
}

// The calls from the first of `from` to the first of `to` after it, both included.
Calls Between(const Calls& calls, const std::string& from, const std::string& to) {
    // If from is missing, both searches stop at the end and the result is empty. If only to is
    // missing, the rest of the log is returned. Either way the compare fails with a useful
    // difference.
    auto begin = std::find(calls.begin(), calls.end(), from);
    auto end = std::find(begin, calls.end(), to);
    return Calls(begin, end == calls.end() ? end : end + 1);
}

// A window that shows the three window passes in the frame: the tick (message 27), the
// per-frame step (its open-animation question) and the draw pass (message 2).
uint32_t RecordingWindowProc(WindowRecord*, uint32_t message, uint32_t, uintptr_t) {
    if (message == kWndMsgTick) StubCall("wnd tick");
    if (message == kWndMsgBeforeDraw) StubCall("wnd draw");
    return 0;
}
uint32_t RecordingWindowAnim(WindowRecord*, uint32_t mode) {
    if (mode == kWndAnimOpened) StubCall("wnd step");
    return 1;
}

// Logs the task's own name, so its place among the renderer calls shows when it was stepped. Other
// messages leave no trace.
uint32_t RecordingDraw(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep) StubCall(GetTaskName(task));
    return 0;
}

TEST_F(GameCoreTest, StandingTasksStandUnderTheWorkRootInPriorityOrder) {
    // Higher priorities stand first, and the two tasks at -10 keep the order shown. Comparing
    // whole lists also catches an extra or missing task, so a new standing task needs a row here.
    const std::vector<Entry> expected = {
        {"WindowExecMsg", -1},     {"LumenreelLoader", -4},   {"ScriptLoader", -5},
        {"ZelCoreStart", -6},      {"IsmAnmStart", -10},      {"FaceAnmStart", -10},
        {"WindowExec", -900},      {"FaceAnmEnd", -998},      {"IsmAnmEnd", -999},
        {"DrawShadow", -1000},     {"DrawSolidEdge", -1100},  {"DrawSolidBG", -1500},
        {"DrawSolid", -2000},      {"DrawEffect", -3000},     {"DrawPostEffect", -4000},
        {"DrawScreen", -5000},     {"ZelCoreEnd", -99999},    {"Window", -100000},
        {"DrawWinFront", -120000}, {"ZelCoreSound", -199999}, {"Multimedia", -200000},
    };
    EXPECT_EQ(Children(gTaskSystem.workRoot), expected);
    EXPECT_EQ(Children(Child(gTaskSystem.workRoot, "Window")),
              (std::vector<Entry>{{"WindowRender", 0}}));
    EXPECT_EQ(GetTaskKind(Child(gTaskSystem.workRoot, "DrawScreen")), 70000u);
    EXPECT_EQ(GetTaskKind(Child(gTaskSystem.workRoot, "Window")), 80000u);

    // The draw tasks of the engine core, each phase's BeginPrimDraw first.
    const int32_t first = 2147483647;
    EXPECT_EQ(Children(Child(gTaskSystem.workRoot, "DrawEffect")),
              (std::vector<Entry>{{"ZelExecBegin3D", 0}, {"ZelExec3D", 0}}));
    const std::vector<Entry> solidBG = Children(Child(gTaskSystem.workRoot, "DrawSolidBG"));
    // Guards the index below. Only the first entry and the presence of ZelExecBG are pinned down,
    // so further draw tasks may stand in the phase.
    ASSERT_GE(solidBG.size(), 2u);
    EXPECT_EQ(solidBG[0], (Entry{"BeginPrimDraw", first}));
    EXPECT_TRUE(std::count(solidBG.begin(), solidBG.end(), Entry{"ZelExecBG", 0}));
    const std::vector<Entry> screen = Children(Child(gTaskSystem.workRoot, "DrawScreen"));
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[0], (Entry{"BeginPrimDraw", first}));
    EXPECT_TRUE(std::count(screen.begin(), screen.end(), Entry{"ZelExec2D", 1}));

    // Made once: a second call finds the block.
    EXPECT_FALSE(CreateGameCorePhases());
    EXPECT_EQ(CountChildTasks(gTaskSystem.workRoot), expected.size());
}

TEST_F(GameCoreTest, CreationStartsTheActorModuleAndTheStandingTasksSetTheirServicesUp) {
    ASSERT_NE(GetScriptVm(), nullptr);
    EXPECT_EQ(GetScriptVm()->threadCount, 1600);
    EXPECT_EQ(GetJointCount(), 1600);
    EXPECT_EQ(wndGetInputHook(), WindowInputBits);
    EXPECT_EQ(wndGetSoundHook(), WindowSoundHook);
}

TEST_F(GameCoreTest, AFrameWalksThePhasesWithTheirLayersAndBeginPrimDrawFirst) {
    // These have the same top priority as BeginPrimDraw but are registered later, so they are
    // expected directly after it and before the core's own draw tasks.
    RegisterDrawSolidBGTask("TestBG", 2147483647, RecordingDraw, 0);
    RegisterDrawScreenTask("TestScreen", 2147483647, RecordingDraw, 0);
    RegisterDrawWinFrontTask("TestWinFront", 2147483647, RecordingDraw, 0);
    WindowDescriptor descriptor{};
    wndInitDesc(&descriptor);
    descriptor.proc = RecordingWindowProc;
    descriptor.animProc = RecordingWindowAnim;
    WindowRecord* window = wndCreate(&descriptor);
    ASSERT_NE(window, nullptr);
    Frame();  // passed over as new
    Frame();  // the window's first frame
    // The joint tick of "ZelCoreEnd" steps the shake once a frame.
    ShakeStart(GetJointShake(), 0, 0, 0.1f, 0, 0, 1, 0, 0, 0, 0, -1);
    // Cleared last, so the log holds the one measured frame and nothing of the settling frames.
    StubClearCalls();
    Frame();
    EXPECT_FLOAT_EQ(GetJointShake()->phase[0], 0.1f * 1.570795f);
    const Calls beginPrimDraw = {"gptResetViewMatrix", "gptSetCullMode 0 0", "gptSetDepthState 4 1",
                                 "gptSetBlendMode 0 0"};
    // Builds a phase's expected calls: its mode, the four state calls of BeginPrimDraw, the test
    // task and, if given, one call after that.
    auto phase = [&](const std::string& mode, const std::string& test, const std::string& last) {
        Calls expected = {mode};
        expected.insert(expected.end(), beginPrimDraw.begin(), beginPrimDraw.end());
        expected.push_back(test);
        if (!last.empty()) expected.push_back(last);
        return expected;
    };
    const Calls calls = StubCalls();
    // The actor draw phases select their own mode and layer and flush after drawing.
    Calls background = phase("PrimSetMode 1 0", "TestBG", "PrimSetMode 1 0");
    background.push_back("gptFlush");
    EXPECT_EQ(Between(calls, "PrimSetMode 1 0", "gptFlush"), background);
    // "DrawPostEffect", which has no draw tasks, selects the same layer just before.
    Calls screen = phase("PrimSetMode 1 3", "TestScreen", "");
    // Between starts at the first match, which here belongs to the phase before, so that extra
    // call is put in front.
    screen.insert(screen.begin(), "PrimSetMode 1 3");
    EXPECT_EQ(Between(calls, "PrimSetMode 1 3", "TestScreen"), screen);
    Calls front = phase("PrimSetMode 1 4", "TestWinFront", "PrimSetMode 1 4");
    front.push_back("gptFlush");
    EXPECT_EQ(Between(calls, "PrimSetMode 1 4", "gptFlush"), front);

    // The whole frame in priority order (the draw phases' children elided).
    Calls order;
    // Keeps only mode changes, flushes and the window and multimedia calls. State calls and test
    // task names were checked above and would only clutter the sequence.
    for (const std::string& call : calls)
        if (call.rfind("PrimSetMode", 0) == 0 || call == "gptFlush" ||
            call.rfind("wnd", 0) == 0 || call.rfind("mm", 0) == 0)
            order.push_back(call);
    const Calls expected = {
        "wnd tick",         "wnd step",
        "PrimSetMode 0 1",  "PrimSetMode 1 0", "PrimSetMode 1 0", "gptFlush",         // ZelExecBG
        "PrimSetMode 0 2",  "PrimSetMode 0 2", "PrimSetMode 0 1", "gptFlush",         // ZelExecBegin3D
        "PrimSetMode 0 2",  "gptFlush",                                               // ZelExec3D
        "PrimSetMode 1 3",  "PrimSetMode 1 3", "PrimSetMode 1 3", "gptFlush",         // ZelExec2D
        "PrimSetMode 1 -1", "wnd draw",        "gptFlush",
        "PrimSetMode 1 4",  "PrimSetMode 1 4", "gptFlush",                            // ZelExecWinFront
    };
    EXPECT_EQ(order, expected);
    // Destroyed so that frames in later tests do not log its passes.
    wndDestroy(window);
}

TEST_F(GameCoreTest, DrawScreenRegistrationCutsTheNameAndRaisesLowPriorities) {
    struct Case {
        const char* name;
        int32_t priority;
        const char* storedName;
        int32_t storedPriority;
    };
    // Names are cut to 23 characters, and priorities below 1 are raised to 1 unless the stored
    // name contains UiConf-Draw. So 0 and -50 both become 1 for ordinary names, while -50 and -7
    // survive with the marker. In the last row 16 x's and "UiConf-" fill the 23 characters, the
    // marker is incomplete, and -9 becomes 1.
    const Case cases[] = {
        {"UiSimple-Draw", -50, "UiSimple-Draw", 1},
        {"UiConf-Draw", -50, "UiConf-Draw", -50},
        {"MyUiConf-Draw-2", -7, "MyUiConf-Draw-2", -7},
        {"Draw-Zero", 0, "Draw-Zero", 1},
        {"Draw-Five", 5, "Draw-Five", 5},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", 3, "ABCDEFGHIJKLMNOPQRSTUVW", 3},
        // The cut comes first: a marker past the 23rd character no longer counts.
        {"xxxxxxxxxxxxxxxxUiConf-Draw", -9, "xxxxxxxxxxxxxxxxUiConf-", 1},
    };
    for (const Case& c : cases) {
        Task* task = RegisterDrawScreenTask(c.name, c.priority, RecordingDraw, 0);
        // A fatal check, because the lines below dereference the task.
        ASSERT_NE(task, nullptr) << c.name;
        EXPECT_STREQ(GetTaskName(task), c.storedName);
        EXPECT_EQ(GetTaskPriority(task), c.storedPriority) << c.name;
        EXPECT_EQ(task->parent, Child(gTaskSystem.workRoot, "DrawScreen"));
        // Both flags must be set; masking ignores any others the task carries.
        EXPECT_EQ(task->flags & (kTaskFlagNoCreateMsg | kTaskFlagNoKillMsg),
                  kTaskFlagNoCreateMsg | kTaskFlagNoKillMsg);
        // Removed at once, so DrawScreen does not collect test tasks from row to row.
        KillTask(task);
    }
    // The other two phases take name and priority as they are.
    Task* bg = RegisterDrawSolidBGTask("UiSimple-Draw", -50, RecordingDraw, 7);
    Task* front = RegisterDrawWinFrontTask("ABCDEFGHIJKLMNOPQRSTUVW", -3, RecordingDraw, 0);
    EXPECT_EQ(GetTaskPriority(bg), -50);
    EXPECT_EQ(GetTaskUserData(bg), 7u);
    EXPECT_EQ(bg->parent, Child(gTaskSystem.workRoot, "DrawSolidBG"));
    EXPECT_EQ(GetTaskPriority(front), -3);
    EXPECT_EQ(front->parent, Child(gTaskSystem.workRoot, "DrawWinFront"));
    KillTask(bg);
    KillTask(front);
}

TEST_F(GameCoreTest, WindowInputBitsFollowThePadTable) {
    // This is the live state that WindowInputBits reads. No frame runs between writing and asking,
    // and the state is zeroed at the end so later tests find an idle pad.
    MkPadState* pad = MkPadGetState(0);
    ASSERT_NE(pad, nullptr);
    struct Case {
        uint32_t held, pressed, repeat;
        uint32_t bits;
    };
    // Held, pressed and repeat each add bits of their own. For pad bit 0x1, held gives 0x8, repeat
    // 0x100 and pressed 0x4000, so the row with all three expects their sum and the row without a
    // press lacks 0x4000. Pad bits 0x100 and 0x4 share the result 0x1000, and 0x200 and 0x8 share
    // 0x2000, both on repeat.
    const Case cases[] = {
        {0, 0, 0, 0},
        {0x1010, 0x1000, 0, 0x10007},  // decide pressed while 0x10 is held
        {0x1000, 0, 0, 0},             // decide held, not new
        {0x2000, 0x2000, 0, 0x20000},
        {0x1, 0x1, 0x1, 0x8 | 0x100 | 0x4000},
        {0x1, 0, 0x1, 0x8 | 0x100},
        {0x2, 0x2, 0x2, 0x10 | 0x200 | 0x8000},
        {0x2, 0, 0, 0x10},
        {0x100, 0, 0x100, 0x1000},
        {0x4, 0, 0x4, 0x1000},
        {0x200, 0, 0x200, 0x2000},
        {0x8, 0, 0x8, 0x2000},
    };
    for (const Case& c : cases) {
        // All three fields are overwritten for every row, so nothing carries over from the row
        // before.
        pad->held = c.held;
        pad->pressed = c.pressed;
        pad->repeat = c.repeat;
        EXPECT_EQ(WindowInputBits(nullptr), c.bits) << std::hex << c.held << " " << c.pressed;
    }
    *pad = MkPadState{};
}

TEST_F(GameCoreTest, SoundHookPlaysOnlyTheNineSystemEffects) {
    // Without a multimedia manager no effect can start: ids 0 to 8 answer false.
    EXPECT_EQ(WindowSoundHook(0, 5), 0u);
    EXPECT_EQ(WindowSoundHook(8, 0), 0u);
    // From 9 on the id itself comes back. The largest value is tried as well, because a signed
    // compare would read it as -1 and take it for a low id.
    EXPECT_EQ(WindowSoundHook(9, 0), 9u);
    EXPECT_EQ(WindowSoundHook(0xFFFFFFFF, 0), 0xFFFFFFFFu);
    // Screen coordinates are doubled: 480 becomes 960.
    EXPECT_EQ(ScaleScreenCoord(480.0f), 960.0f);
}

}  // namespace

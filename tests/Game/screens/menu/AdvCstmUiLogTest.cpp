// The backlog screen over the real backlog ring and a running test process: the fill
// (newest first, lines without text left out, the newest not returnable), clamped
// moves, the wheel stopping at both ends, the right stick a line a frame, a backlog of
// 0 or 1 lines, the voice replay, and the return with its question, the restriction
// bit and result 2 once the fade has ended.
#include "Game/screens/menu/AdvCstmUiLog.h"

#include <gtest/gtest.h>

#include <string>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvProc.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

// Drives the backlog screen one frame at a time and reads its work record directly, so positions,
// phases and flags are checked rather than pixels. A test first fills the ring through Write, then
// opens the screen, feeds it input through the pad or the mouse state, and runs frames until the
// effect shows. The lines have to be written before the screen is opened, since its list is
// checked straight after the opening frame. The main data and the ring may outlive a test, so
// SetUp creates them only when absent and empties the ring.
class Backlog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        SlSetLanguage(1);
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        // An answer of 0 leaves a question open, -1 is no and 1 is yes.
        confTestSetAnswer(0);
        const AdvProcParams params{};
        ASSERT_NE(AdvTestSetProcess(&params), nullptr);
        for (int i = 0; i < 3; ++i) Frame();
        // The ring hangs off the main data, so that data must exist before backLog.base can be
        // looked at.
        if (!advDataMainGetData()) {
            ASSERT_TRUE(advDataMainCreateData(&kAdvGameInitParams.pools));
        }
        if (!advDataMainGetData()->backLog.base) {
            ASSERT_TRUE(advDataBackLogCreate());
        }
        advDataBackLogClear();
    }
    // The screen is killed before the process it was opened in is taken away, and one more frame
    // runs before the windows are reset. A test that kills its own screen must set log to null, or
    // it would be killed twice.
    void TearDown() override {
        pad->Reset();
        TouchEmulationReset();
        confTestSetAnswer(0);
        if (log) KillTask(log);
        AdvTestSetProcess(nullptr);
        Frame();
        velmora::test::WindowsReset();
    }
    static void Frame() {
        SceneHost::Frame();
        wndBroadcastTick();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
    }
    // Lines "line 0" (oldest) .. "line n-1", each returnable; an empty one where asked.
    static void Write(int n, int empty = -1, uint32_t extra = 0) {
        // An entry is opened, filled, flagged and then closed, once per line. The empty line still
        // gets kAdvLogHasText, so leaving it out cannot rest on that flag alone.
        for (int i = 0; i < n; ++i) {
            AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
            if (i != empty) advDataBackLogAppendText(entry, 0, ("line " + std::to_string(i)).c_str());
            advDataBackLogSetFlags(entry, kAdvLogValid | kAdvLogHasText | kAdvLogReturnable | extra);
            advDataBackLogClose();
        }
    }
    void Open() {
        AdvBacklogLayout layout{};
        log = AdvCstmUiLog(advInterfaceGetWork()->task, 2, &layout);
        ASSERT_NE(log, nullptr);
        work = advCstmUiLogGetWork(log);
        Frame();
    }
    // The mask counts as held, repeated and freshly pressed for exactly one frame, then is
    // released, so later frames see no key.
    void Press(uint32_t mask) {
        pad->held = pad->repeat = pad->pressed = mask;
        Frame();
        pad->held = pad->repeat = pad->pressed = 0;
    }
    // Twenty frames give a started movement or closing time to end before positions or results are
    // read.
    void Settle() {
        for (int i = 0; i < 20; ++i) Frame();
    }
    std::string Text(uint32_t i) const { return work->entries[i].message.text; }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
    Task* log = nullptr;
    AdvCstmUiLogWork* work = nullptr;
};

TEST_F(Backlog, FillsNewestFirstSkippingEmptyLinesAndTheNewestCannotBeReturnedTo) {
    Write(5, /*empty=*/2);
    Open();
    ASSERT_EQ(work->count, 4u);
    EXPECT_EQ(Text(0), "line 4");
    EXPECT_EQ(Text(1), "line 3");
    EXPECT_EQ(Text(2), "line 1") << "the empty line is left out";
    EXPECT_EQ(work->entries[0].flags & kAdvLogReturnable, 0u);
    EXPECT_TRUE(work->entries[1].flags & kAdvLogReturnable);
    EXPECT_EQ(work->current, 0u);
    EXPECT_EQ(advCstmUiLogGetResult(log), 0);
}

TEST_F(Backlog, MovesAndTheWheelStopAtTheOldestAndTheNewestLine) {
    Write(4);
    Open();
    Press(0x2);  // newer than the newest: nothing
    EXPECT_EQ(work->current, 0u);
    Press(0x1);
    Settle();
    EXPECT_EQ(work->current, 1u);
    EXPECT_FLOAT_EQ(work->entries[1].y.value, 540.0f) << "the current line sits at the centre";
    // Lines stand 352 apart with newer ones further down, so entry 0 is at 892 while entry 1 is at
    // 540.
    EXPECT_FLOAT_EQ(work->entries[0].y.value, 540.0f + 352.0f);
    Press(0x4);  // three older from 1: clamped to the oldest
    Settle();
    EXPECT_EQ(work->current, 3u);
    Press(0x200);
    Settle();
    EXPECT_EQ(work->current, 0u);
    TouchEmulation* mouse = GetTouchEmulation();
    mouse->x = 960.0f;
    mouse->y = 540.0f;
    // Three steps of 352 make 1056 the largest offset for four lines, so 3000 is cut to that. The
    // wheel takes effect within the one frame, without settling.
    mouse->wheel = -30;  // 3000 px older: stops at the oldest
    Frame();
    mouse->wheel = 0;
    EXPECT_EQ(work->current, 3u);
    EXPECT_FLOAT_EQ(work->offset, 3 * 352.0f);
    mouse->wheel = 30;
    Frame();
    mouse->wheel = 0;
    EXPECT_EQ(work->current, 0u);
    EXPECT_FLOAT_EQ(work->offset, 0.0f);
    mouse->wheel = -2;  // 200 px: the line within 176 of the centre is the next one
    Frame();
    mouse->wheel = 0;
    EXPECT_EQ(work->current, 1u);
}

TEST_F(Backlog, TheRightStickMovesOneLineAFrame) {
    Write(6);
    Open();
    pad->stick[0].y = -1.0f;
    std::vector<uint32_t> seen;
    // Only changes of the current line are recorded, so a skipped line would show up as a gap in
    // the sequence. The limit of 30 frames ends the loop if the stick moves nothing, and six lines
    // keep the oldest out of reach.
    for (int i = 0; i < 30 && seen.size() < 3; ++i) {
        const uint32_t before = work->current;
        Frame();
        if (work->current != before) seen.push_back(work->current);
    }
    pad->stick[0].y = 0.0f;
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(Backlog, NoLinesOrOneLineOffersNothingAndCancelCloses) {
    for (int lines : {0, 1}) {
        SCOPED_TRACE(lines);
        advDataBackLogClear();
        Write(lines);
        Open();
        EXPECT_EQ(work->count, static_cast<uint32_t>(lines));
        // The keys include the return request 0x4000, which must not open the question even when
        // the single line is current.
        for (uint32_t mask : {0x1u, 0x2u, 0x4u, 0x100u, 0x4000u}) Press(mask);
        EXPECT_EQ(work->phase, 1u) << "no move and no return";
        EXPECT_EQ(advCstmUiLogGetCurrent(log), 0);
        Press(MkPadCancelMask);
        EXPECT_EQ(work->current, kAdvLogNone);
        Settle();
        EXPECT_EQ(advCstmUiLogGetResult(log), 1);
        EXPECT_EQ(advCstmUiLogGetTarget(log), 0);
        KillTask(log);
        // Cleared so that the next round and TearDown do not touch the killed task.
        log = nullptr;
    }
    // A null screen reports the same result as one closed by cancel.
    EXPECT_EQ(advCstmUiLogGetResult(nullptr), 1);
}

TEST_F(Backlog, ReturningAsksFirstAndYesDarkensToResultTwo) {
    Write(3);
    Open();
    // Moves off the newest line, which offers no return, to entry 1.
    Press(0x1);
    Settle();
    Press(0x4000);
    ASSERT_EQ(work->phase, 2u);
    ASSERT_NE(work->confirmation, nullptr);
    confTestSetAnswer(-1);
    Frame();
    EXPECT_EQ(work->phase, 1u) << "no: back to the list";
    EXPECT_EQ(work->current, 1u) << "on the same line";
    // Back to 0 before asking again, so that the earlier no does not answer the second question.
    confTestSetAnswer(0);
    Press(0x4000);
    confTestSetAnswer(1);
    Frame();
    EXPECT_EQ(work->phase, 3u);
    EXPECT_TRUE(advProcGetParams()->restriction & 4);
    EXPECT_EQ(advCstmUiLogGetResult(log), 0) << "the fade runs first";
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(advCstmUiLogGetResult(log), 2);
    // The target is the entry's stored index, not its position in the screen's list.
    EXPECT_EQ(advCstmUiLogGetTarget(log), work->entries[1].index);
    EXPECT_GT(work->fade.value, 0.99f);
}

TEST_F(Backlog, AReplayRequestWaitsAFrameAndTheNewestLineHasNoReturn) {
    Write(2, -1, kAdvLogVoiced);
    // Opened by hand because Open passes an all-zero layout, while this test needs replayVoice
    // set.
    AdvBacklogLayout layout{};
    layout.replayVoice = 1;
    log = AdvCstmUiLog(advInterfaceGetWork()->task, 2, &layout);
    work = advCstmUiLogGetWork(log);
    Frame();
    Press(MkPadDecideMask);
    // The request holds the entry's position, here 0 for the newest line, and -1 means that none
    // is waiting.
    EXPECT_EQ(work->replay, 0) << "played on the next frame";
    Frame();
    EXPECT_EQ(work->replay, -1);
    Press(MkPadDecideMask);
    EXPECT_EQ(work->replay, 0) << "a second press asks again";
    Press(0x4000);
    EXPECT_EQ(work->phase, 1u) << "the newest line cannot be returned to";
}

}  // namespace

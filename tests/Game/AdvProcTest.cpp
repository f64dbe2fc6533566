// The novel process frame by frame: pages built by hand and played through
// AdvProcUpdate with the input bindings' answers set per frame, and the phase machine
// stepped through the task walk.
#include "Game/AdvProc.h"
#include "support/AdvInputPress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AdvFakeTalk.h"
#include "AdvSaveTestEngine.h"
#include "AdvTestProcess.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataScript.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/AdvShared.h"

namespace {

// An effect of the process's real manager, fading over a second. Its file never loads
// here (no frame-animation pool), so it is not loading unless a test gives it a
// pending work.
AdvEffectRecord* FadingEffect(AdvEngine_GlobalData* data) {
    data->host.resourcePath = [](AdvRequestBlock*, uint32_t* archive, char* path, size_t size) {
        *archive = 6;
        std::snprintf(path, size, "/ADV/EFFECT/1.CL3");
        return true;
    };
    Batch_item create{};
    create.params[0] = kAdvEffectOpCreate;
    create.params[1] = 1;
    create.params[2] = -1;
    create.params[3] = 1;
    advEffectCommand(&create);
    Batch_item fade{};
    fade.params[0] = kAdvEffectOpFade;
    fade.params[1] = 1;
    fade.params[2] = 1000;
    advEffectCommand(&fade);
    return advEffectFind(1);
}

const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

struct Recorded {
    uint32_t code;
    int32_t word0;
    int32_t word1;
};
std::vector<Recorded> gEvents;
uint32_t gReplay = 0;
// The player's answer to the open confirmation (0: none yet); the dialogs themselves
// are the scene_ui suite's.
int32_t gConfAnswer = 0;

uint32_t RecordingEvent(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out) {
    gEvents.push_back({code, in ? in->words[0] : -1, in ? in->words[1] : -1});
    if (code == kAdvProcEventReplay || code == kAdvProcEventReplayHidden) return gReplay;
    if (code == kAdvProcEventConfirmPoll && out) {
        out->words[0] = gConfAnswer;
        return 0;
    }
    return AdvProcEvent(task, code, in, out);
}

bool HasEvent(uint32_t code, int32_t word0 = -2) {
    for (const Recorded& e : gEvents)
        if (e.code == code && (word0 == -2 || e.word0 == word0)) return true;
    return false;
}

size_t CountCalls(const char* name) {
    size_t n = 0;
    for (const std::string& call : StubCalls())
        n += call == name;
    return n;
}

class Proc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        state->event = RecordingEvent;
        state->phase = kAdvPhasePlay;
        ASSERT_TRUE(advfaketalk::Install());
        gEvents.clear();
        gReplay = 0;
        gConfAnswer = 0;
        advConfigSetSkipMode(0);
        data->script.current = AdvScriptPosition{};
        data->script.current.scriptId = 4;
        std::strcpy(data->script.current.label, "scene");
    }
    void TearDown() override {
        advDataBatchFreeAll();
        AdvTestSetProcess(nullptr);
    }

    // Pages of a flush each, with page flags.
    void Pages(const std::vector<uint32_t>& flags) {
        for (uint32_t f : flags) {
            Batch* batch = advDataBatchCreateData();
            batch->pageFlags = f;
            advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
        }
        advDataBatchFirst();
        state->alreadyRead = advProcComputeAlreadyRead();
    }
    void ShowText() {
        AdvWindowRecord* record = advWindowGetRecord(0);
        ASSERT_NE(record, nullptr);
        std::strcpy(record->text, "Hello.");
        advTalkOpenWindow(record);
    }
    // One frame with the named inputs pressed.
    void Frame(std::initializer_list<const char*> pressed = {}) {
        for (const char* input : pressed)
            advinput::Press(input);
        AdvProcUpdate(state);
        advinput::Release();
    }
    int32_t Page() const { return data->batchCounter; }

    AdvEngine_GlobalData* data = nullptr;
    AdvProcState* state = nullptr;
};

TEST_F(Proc, AClickCompletesTheTextAndTheNextClickAdvances) {
    Pages({kBatchPageMessage, kBatchPageMessage});
    ShowText();
    AdvStubSetAnswer("advTalkIsTextComplete", 0);
    Frame();
    EXPECT_EQ(state->lastResult, kAdvRunWaitClick);
    StubClearCalls();
    Frame({"advInputAdvance"});
    EXPECT_EQ(CountCalls("advTalkShowAllText"), 1u);
    EXPECT_EQ(Page(), 0);
    AdvStubSetAnswer("advTalkIsTextComplete", 1);
    Frame();
    EXPECT_EQ(Page(), 0) << "no click, no advance";
    Frame({"advInputAdvance"});
    EXPECT_EQ(Page(), 1);
}

TEST_F(Proc, APageWithoutTextRunsOnByItself) {
    Pages({0, 0, kBatchPageMessage});
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(state->lastResult, kAdvRunWaitClick);
}

TEST_F(Proc, CancelWithAutoOnStopsAutoAndNothingElse) {
    Pages({0, 0});
    state->mode |= kAdvModeAuto;
    Frame({"advInputCancel"});
    EXPECT_EQ(state->mode & kAdvModeAuto, 0u);
    EXPECT_EQ(Page(), 0) << "the page did not run this frame";
}

TEST_F(Proc, CancelWhileHiddenShowsTheWindowOrAsksToLeaveAReplay) {
    Pages({kBatchPageMessage});
    state->mode |= kAdvModeHidden;
    Frame({"advInputCancel"});
    EXPECT_EQ(state->mode & kAdvModeHidden, 0u);
    EXPECT_TRUE(HasEvent(kAdvProcEventVisibility, kAdvVisibleWindow));
    EXPECT_FALSE(HasEvent(kAdvProcEventConfirmOpen));

    gReplay = 1;
    state->mode |= kAdvModeHidden;
    Frame({"advInputCancel"});
    EXPECT_TRUE(HasEvent(kAdvProcEventConfirmOpen, kAdvDialogLeaveReplay));
    EXPECT_EQ(state->dialogKind, kAdvDialogLeaveReplay);
    EXPECT_NE(state->mode & kAdvModeHidden, 0u);
}

TEST_F(Proc, ANoToLeavingTheReplayClosesTheDialogAndShowsTheWindow) {
    Pages({kBatchPageMessage});
    gReplay = 1;
    state->mode |= kAdvModeHidden;
    Frame({"advInputCancel"});
    ASSERT_EQ(state->dialogKind, kAdvDialogLeaveReplay);
    ASSERT_NE(advTaskFindChild(state, kAdvProcConfirmDialog), nullptr);
    gEvents.clear();
    gConfAnswer = -1;  // the player answers no
    Frame();
    EXPECT_TRUE(HasEvent(kAdvProcEventConfirmDone));
    EXPECT_EQ(state->mode & kAdvModeHidden, 0u);
    EXPECT_TRUE(HasEvent(kAdvProcEventVisibility, kAdvVisibleWindow));
    EXPECT_EQ(state->exitCode, kAdvExitRunning);
}

TEST_F(Proc, TheMenuStaysShutUnderRestrictionBit4) {
    Pages({kBatchPageMessage});
    state->params.restriction = kAdvRestrictMenu;
    Frame();
    StubClearCalls();
    Frame({"advInputOpenMenu"});
    EXPECT_EQ(state->mode & kAdvModeMenu, 0u);
    state->params.restriction = 0;
    Frame({"advInputOpenMenu"});
    EXPECT_NE(state->mode & kAdvModeMenu, 0u);
}

// A backlog that has ended (cancel on its list) is taken down by the process, windows,
// draw task and all; clearing the mode alone left its picture over the scene, and the
// next open stacked a second one on it.
TEST_F(Proc, AClosedBacklogIsTakenDown) {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    ASSERT_NE(ui, nullptr);
    ui->query = [](Task*, uint32_t what, const int32_t*, int32_t* out) -> int32_t {
        if (what != kAdvUiQueryBacklog) return 0;
        if (out) out[0] = 1;  // closed
        return 1;
    };
    const TaskCallback idle = [](TaskManager*, uint32_t, Task*) -> uint32_t { return 0; };
    ASSERT_NE(CreateTask(ui->task, 0, "Backlog", kAdvUiBacklog, 0, idle, 0), nullptr);
    Pages({kBatchPageMessage});
    state->mode |= kAdvModeBacklog;
    Frame();
    EXPECT_EQ(state->mode & kAdvModeBacklog, 0u);
    EXPECT_EQ(advTaskFindChild(ui, kAdvUiBacklog), nullptr);
}

TEST_F(Proc, QuickLoadWithoutDataShowsTheMessageAndChangesNothing) {
    Pages({kBatchPageMessage, kBatchPageMessage});
    Frame();
    const AdvScriptPosition next = data->script.next;
    Frame({"advInputQuickLoad"});
    ASSERT_TRUE(HasEvent(kAdvProcEventMessageOpen, 1500));
    EXPECT_FALSE(HasEvent(kAdvProcEventConfirmOpen));
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(state->phase, kAdvPhasePlay);
    EXPECT_EQ(data->script.next.scriptId, next.scriptId);
    EXPECT_EQ(advDataBatchGetLoad(), nullptr);
}

TEST_F(Proc, SkippingReadTextStopsAtTheFirstUnreadPageUntilAReload) {
    advSaveSetReadFlag(4, "scene", 0, 0, 1);  // the read mark keeps the furthest page
    Pages({kBatchPageMessage, kBatchPageMessage, kBatchPageMessage, kBatchPageMessage});
    ShowText();
    EXPECT_EQ(state->alreadyRead, 1);
    state->mode |= kAdvModeSkip;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Page(), 1) << "skipped the read page, stopped at the unread one";
    // Later pages read by now (another run) are still not skipped in this run.
    advSaveSetReadFlag(4, "scene", 0, 0, 4);
    ShowText();  // the page's own line (the end of the last page cleared the records)
    Frame({"advInputAdvance"});
    EXPECT_EQ(Page(), 2);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(state->alreadyRead, 0);
}

TEST_F(Proc, AutoWaitsForTheWindowsAutoWait) {
    Pages({kBatchPageMessage, kBatchPageMessage});
    ShowText();
    state->mode |= kAdvModeAuto;
    AdvStubSetAnswer("advTalkIsAutoWaiting", 1);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Page(), 0);
    AdvStubSetAnswer("advTalkIsAutoWaiting", 0);
    Frame();
    EXPECT_EQ(Page(), 1);
}

TEST_F(Proc, PageNumbersOfTheReadMarksWrapAt256) {
    Pages({kBatchPageMessage});
    struct Case {
        int32_t number;
        uint32_t page;
    } cases[] = {{256, 1}, {255, 0}, {0, 1}};
    for (const Case& c : cases) {
        advSaveSetReadFlag(4, "scene", 0, 0, c.page);
        data->currentBatch->number = c.number;
        EXPECT_EQ(advProcComputeAlreadyRead(), 1) << c.number;
    }
}

TEST_F(Proc, AChoiceWithATargetJumpsOneWithoutGoesOn) {
    Pages({kBatchPageChoice, kBatchPageMessage});
    advDataSelectAddItem("stay", 1, -1, "");
    advDataSelectAddItem("go", 2, 9, "station");
    data->script.next.scriptId = 4;
    advDataSelectDecide(5);  // past the count: ignored
    EXPECT_EQ(Page(), 0);
    advDataSelectDecide(0);
    EXPECT_EQ(Page(), 1) << "the same script goes on";
    EXPECT_EQ(state->phase, kAdvPhasePlay);
    advDataSelectAddItem("go", 2, 9, "station");
    advDataSelectDecide(0);
    EXPECT_EQ(advDataBatchGetFirst(), &data->tailBatch) << "every batch freed";
    EXPECT_EQ(data->script.next.scriptId, 9u);
    EXPECT_STREQ(data->script.next.label, "station");
    EXPECT_EQ(state->phase, kAdvPhaseVariables);
    EXPECT_TRUE(advSaveCheckReadFlag(9, "station", 0, 0, 0));
}

TEST_F(Proc, EndOfScriptSetsExitCode1AndPlayGoesOn) {
    Batch* batch = advDataBatchCreateData();
    Batch_item* end = advDataBatchCreateItemData(batch, nullptr);
    advDataBatchSetItemCode(end, kBatchEndResult);
    advDataBatchSetItemParam(end, 0, kAdvRunScriptEnd);
    advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
    advDataBatchFirst();
    Frame();
    EXPECT_EQ(state->exitCode, kAdvExitScriptEnd);
    EXPECT_EQ(state->phase, kAdvPhasePlay);
    Frame();
    EXPECT_EQ(state->lastResult, kAdvRunScriptEnd);
}

TEST_F(Proc, EndingAReplaySkipsTheSystemSave) {
    gReplay = 1;
    advProcRequestExit(true);
    EXPECT_EQ(state->phase, kAdvPhaseFinish);
    gReplay = 0;
    advProcRequestExit(true);
    EXPECT_EQ(state->phase, kAdvPhaseNotify);
    advProcRequestExit(false);
    EXPECT_EQ(state->phase, kAdvPhaseFinish);
}

TEST_F(Proc, AQuickSaveComesBackWithItsPositionAndVariables) {
    Pages(std::vector<uint32_t>(6, kBatchPageMessage));
    auto click = [&] {
        ShowText();
        Frame({"advInputAdvance"});
    };
    // A confirmation dialog that the player answers yes. The process's own dialog task
    // is child 17; this suite runs no task walk, so the test gives the dialog the step
    // in which it ends once its window is closing.
    auto confirm = [&] {
        ASSERT_NE(advTaskFindChild(state, kAdvProcConfirmDialog), nullptr);
        gConfAnswer = 1;
        Frame();
        gConfAnswer = 0;
        if (Task* dialog = advTaskFindChild(state, kAdvProcConfirmDialog))
            if (dialog->callback(&gTaskSystem.manager, kTaskMsgStep, dialog) == kTaskStepKill)
                KillTask(dialog);
        ASSERT_EQ(advTaskFindChild(state, kAdvProcConfirmDialog), nullptr);
    };
    Frame();
    click();
    click();
    ASSERT_EQ(Page(), 2);
    advDataFlagSet(kAdvFlagGameParam, 1, 5);
    advDataBackLogStoreVariables(advDataBackLogGetEntry(true));  // the third page's line
    Frame({"advInputQuickSave"});
    EXPECT_EQ(state->dialogKind, kAdvDialogQuickSave);
    confirm();
    ASSERT_TRUE(advSaveHasQuickData());
    advDataBackLogClose();
    click();
    click();
    ASSERT_EQ(Page(), 4);
    advDataFlagSet(kAdvFlagGameParam, 1, 9);
    Frame({"advInputQuickLoad"});
    EXPECT_EQ(state->dialogKind, kAdvDialogQuickLoad);
    confirm();
    EXPECT_EQ(state->phase, kAdvPhaseVariables);
    ASSERT_NE(advDataBatchGetLoad(), nullptr);
    EXPECT_EQ(advDataBatchGetLoadKind(), kAdvLoadQuick);
    EXPECT_EQ(data->script.next.scriptId, 4u);
    EXPECT_STREQ(data->script.next.label, "scene");
    EXPECT_EQ(data->script.next.page, 2);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 1), 5);
    advDataBatchFreeLoad();
}

TEST_F(Proc, AQuickSaveOfALineWithoutVariablesKeepsTheCurrentOnes) {
    Pages({kBatchPageMessage});
    advDataFlagSet(kAdvFlagGameParam, 1, 7);
    advDataBackLogAddSystemLine("Loaded.");  // a system line stores no variables
    advSaveQuickSave();
    ASSERT_TRUE(advSaveHasQuickData());
    advDataFlagSet(kAdvFlagGameParam, 1, 0);
    ASSERT_TRUE(advSaveQuickLoad());
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 1), 7);
    advDataBatchFreeLoad();
}

TEST_F(Proc, AClickWhileThePagePlaysFastForwardsItUnlessForbidden) {
    for (const uint32_t restriction : {uint32_t{0}, uint32_t{kAdvRestrictFastForward}}) {
        advDataBatchFreeAll();
        Batch* batch = advDataBatchCreateData();
        Batch_item* wait = advDataBatchCreateItemData(batch, nullptr);
        advDataBatchSetItemCode(wait, kBatchWait);
        advDataBatchSetItemParam(wait, 0, 120);
        advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchPicture);
        advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
        advDataBatchFirst();
        state->params.restriction = restriction;
        Frame();
        ASSERT_NE(FadingEffect(data), nullptr);
        // A layer fading out over 300 frames: the forward steps it by the wait left.
        Task* blackouts = advBlackoutManageCreate(nullptr, 3);
        for (std::vector<int32_t> params : {std::vector<int32_t>{9, kAdvBlackoutOpAlpha, 255, 0},
                                            {9, kAdvBlackoutOpTiming, 300, 0, 0},
                                            {9, kAdvBlackoutOpStart, 1}}) {
            Batch_item item{};
            for (size_t i = 0; i < params.size(); ++i) item.params[i] = params[i];
            advBlackoutCommand(&item);
        }
        StubClearCalls();
        Frame({"advInputAdvance"});
        const bool forward = restriction == 0;
        EXPECT_EQ(data->waitCounter, forward ? 0 : 119) << restriction;
        EXPECT_EQ(advEffectIsBusy(kAdvEffectFading), !forward) << restriction;
        advEffectDeleteAll();
        EXPECT_EQ(advBlackoutFindLayer(9)->state[0].counter, forward ? 119 : 0) << restriction;
        KillTask(blackouts);
    }
}

TEST_F(Proc, AClickFastForwardsWhileAnEffectIsStillLoading) {
    Batch* batch = advDataBatchCreateData();
    Batch_item* wait = advDataBatchCreateItemData(batch, nullptr);
    advDataBatchSetItemCode(wait, kBatchWait);
    advDataBatchSetItemParam(wait, 0, 120);
    advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
    advDataBatchFirst();
    Frame();
    AdvEffectRecord* effect = FadingEffect(data);
    ASSERT_NE(effect, nullptr);
    LrlWork pending{};  // on no list of the loader: still loading
    effect->animation = &pending;
    ASSERT_TRUE(advEffectIsBusy(kAdvEffectLoading));  // only pictures and characters hold a click back
    StubClearCalls();
    Frame({"advInputAdvance"});
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectFading));
    effect->animation = nullptr;
    EXPECT_EQ(data->waitCounter, 0);
}

class ProcPhases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        ASSERT_NE(AdvSaveTestEngine(), nullptr);
        AdvTestSetProcess(nullptr);
        task = advProcCreate(nullptr, nullptr, false);
        ASSERT_NE(task, nullptr);
    }
    void TearDown() override {
        if (advProcGetState()) KillTask(task);
        advDataBatchFreeAll();
    }
    static void Frame() { RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep); }
    Task* task = nullptr;
};

TEST_F(ProcPhases, AScriptThatNeverLoadsEndsWithExitCode1AfterThreeTries) {
    advDataMainGetData()->script.next.scriptId = 77;
    std::strcpy(advDataMainGetData()->script.next.label, "missing");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 40 && advProcGetExitCode(task) == 0; ++i)
        Frame();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(advProcGetExitCode(task), kAdvExitScriptEnd);
    EXPECT_NE(printed.find("AdvProc : script 77 \"missing\" failed to load 3 times"),
              std::string::npos)
        << printed;
}

TEST_F(ProcPhases, PhasesRunToTheEndWithExitCode3) {
    AdvProcState* state = advProcGetState();
    ASSERT_NE(state, nullptr);
    for (int i = 0; i < 4 && state->phase != kAdvPhasePlay; ++i)
        Frame();
    ASSERT_EQ(state->phase, kAdvPhasePlay);
    advProcRequestExit(true);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(state->phase, kAdvPhaseFinish);
    EXPECT_EQ(advProcGetExitCode(task), kAdvExitFinished);
}

}  // namespace

// The batch runner frame by frame against the presentation stand-ins: what each frame
// answers, which executors it reached, and the read marks, waits and pending results a
// page leaves.
#include "AdvTestProcess.h"
#include "Game/AdvDataBatchRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AdvFakeTalk.h"
#include "AdvSaveTestEngine.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDisplayParam.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvMovie.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvTalkShake.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "support/WindowTestSupport.h"

namespace {

// The debug lines are part of what these tests read.
const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

// One batch item written as a literal. The params fill the item's slots from 0 upward, the text
// goes to text slot 0, and a null text leaves that slot unset, which suits items such as a wait or
// a flush.
struct ItemSpec {
    uint32_t code;
    std::vector<int32_t> params;
    const char* text = nullptr;
};

// Builds one page through the same creation calls a script loader would use, keeping the items in
// list order. A second call adds a further page behind the first, so a test reaches it with
// advDataBatchNext. Nothing here makes the page current: advDataBatchFirst must follow before
// advDataBatchRun can answer for it.
Batch* MakePage(const std::vector<ItemSpec>& items, uint32_t flags = 0) {
    Batch* batch = advDataBatchCreateData();
    EXPECT_NE(batch, nullptr);
    if (!batch) return nullptr;
    batch->pageFlags = flags;
    for (const ItemSpec& spec : items) {
        // The null is passed where an item could be named; the pages here are built purely by
        // repeated calls in list order.
        Batch_item* item = advDataBatchCreateItemData(batch, nullptr);
        advDataBatchSetItemCode(item, spec.code);
        for (size_t i = 0; i < spec.params.size(); ++i)
            advDataBatchSetItemParam(item, static_cast<uint32_t>(i), spec.params[i]);
        if (spec.text) advDataBatchSetItemText(item, 0, spec.text, 0);
    }
    return batch;
}

// The calls of the executors and presentation events among the recorded ones.
std::vector<std::string> Calls(const std::set<std::string>& names) {
    // Order and repeats are both kept, so comparing the result with a list also checks how often
    // each call was made and in what sequence.
    std::vector<std::string> kept;
    for (const std::string& call : StubCalls())
        if (names.count(call)) kept.push_back(call);
    return kept;
}

// Fixture that gives each test an engine with page managers and a fake talk layer, and takes down
// the pages, windows and tasks it left. Tests that swap handlers in the global proc table must put
// them back themselves, as TearDown does not touch that table.
class Runner : public ::testing::Test {
protected:
    // Each step is asserted because the later ones and the tests work on what it provides; data in
    // particular is dereferenced right after its check. Clearing the hook keeps one test's
    // pageHook from firing in the next.
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(AdvTestPageManagers());
        ASSERT_TRUE(advfaketalk::Install());
        data->pageHook = nullptr;
        advConfigSetSkipMode(0);
    }
    // Pages, talk windows and lip-sync tasks go before the managers end. The blackout task exists
    // only in tests that called BlackoutBusyFor, hence the check.
    void TearDown() override {
        advDataBatchFreeAll();
        advTalkCloseAll();
        advLipsyncKillAll();
        if (blackouts) KillTask(blackouts);
        AdvTestEndPageManagers();
    }

    // Answers of `frames` frames of the runner.
    std::vector<int32_t> Run(int frames) {
        std::vector<int32_t> results;
        for (int i = 0; i < frames; ++i) {
            advBlackoutManageUpdate(false);  // the engine's frame steps the layers first
            results.push_back(advDataBatchRun());
        }
        return results;
    }
    // A real blackout layer that fades in for the next `frames` runner frames.
    void BlackoutBusyFor(int32_t frames) {
        // The manager is made once and reused by later calls in the same test. The reset command
        // at the head of the list then clears what an earlier fade left.
        if (!blackouts) blackouts = advBlackoutManageCreate(nullptr, 3);
        // The fade needs frames + 1 steps because Run steps the layers before it calls the runner.
        // With frames = 2 the timing is 3: steps 1 and 2 leave the layer busy, step 3 finishes it,
        // and the runner's third frame already finds it idle.
        for (std::vector<int32_t> params : {std::vector<int32_t>{9, kAdvBlackoutOpReset},
                                            {9, kAdvBlackoutOpAlpha, 0, 255},
                                            {9, kAdvBlackoutOpTiming, frames + 1, 0, 0},
                                            {9, kAdvBlackoutOpStart, 0}}) {
            // A fresh zeroed item for each command, so params missing from a shorter list are 0
            // and not left over from the previous command.
            Batch_item item{};
            for (size_t i = 0; i < params.size(); ++i) item.params[i] = params[i];
            advBlackoutCommand(&item);
        }
    }

    AdvEngine_GlobalData* data = nullptr;
    Task* blackouts = nullptr;
};

TEST_F(Runner, AFlushOnlyPageCompletesOnTheFrameItsFlushSucceeds) {
    // The page's flags alone pick the final answer here: a plain page continues, a message page
    // waits for a click.
    struct Case {
        uint32_t flags;
        int32_t done;
    } cases[] = {{0, kAdvRunContinue}, {kBatchPageMessage, kAdvRunWaitClick}};
    for (const Case& c : cases) {
        // Frees the previous case's page first, since advDataBatchFirst would otherwise start on
        // it and not on the new one.
        advDataBatchFreeAll();
        MakePage({{kBatchFlush, {}}}, c.flags);
        advDataBatchFirst();
        BlackoutBusyFor(2);
        // Two busy frames, then the answer twice. The runner does not move to the next page by
        // itself, so it repeats the page's result until advDataBatchNext is called.
        EXPECT_EQ(Run(4), (std::vector<int32_t>{0, 0, c.done, c.done})) << c.flags;
    }
}

// Wraps the real picture handler and notes each call under its name, so the test can count runs
// without changing what the item does.
bool NotedPicture(Batch_item* item) {
    StubCall("advPictureCommand");
    return advPictureCommand(item);
}

TEST_F(Runner, AWaitLetsOneItemRunPerFrameAndHoldsTheFlush) {
    // The proc table is shared by all tests, so the original handler is kept and put back before
    // the first expectation.
    const BatchProc saved = advDataBatchProcTable[kBatchPicture];
    advDataBatchSetProc(kBatchPicture, NotedPicture);
    // Frame 1 sets the count to 30 and runs no picture. Frames 2, 3 and 4 run one picture each,
    // and frame 5 reaches the flush, which stays held while the count is above 0.
    MakePage({{kBatchWait, {30}},
              {kBatchPicture, {}},
              {kBatchPicture, {}},
              {kBatchPicture, {}},
              {kBatchFlush, {}}});
    advDataBatchFirst();
    std::vector<size_t> picturesPerFrame;
    std::vector<int32_t> results;
    for (int frame = 0; frame < 32; ++frame) {
        // Cleared before each frame so that the size noted below is that frame's own picture count
        // and not a running total.
        StubClearCalls();
        results.push_back(advDataBatchRun());
        picturesPerFrame.push_back(Calls({"advPictureCommand"}).size());
    }
    advDataBatchSetProc(kBatchPicture, saved);
    EXPECT_EQ(std::vector<size_t>(picturesPerFrame.begin(), picturesPerFrame.begin() + 5),
              (std::vector<size_t>{0, 1, 1, 1, 0}));
    // The count reaches 0 on the 31st frame's tick; only then does the flush succeed.
    EXPECT_EQ(results[29], kAdvRunBusy);
    EXPECT_EQ(results[30], kAdvRunContinue);
    // The loop runs one frame past the end of the wait, so this also shows that the count stops at
    // 0 and does not go negative.
    EXPECT_EQ(data->waitCounter, 0);
}

TEST_F(Runner, SkippingShortensAWaitBySkipSpeed) {
    // The first frame sets 30 and the second takes it down. Speed 0 removes just the normal 1 and
    // leaves 29; speed 3 removes 3 more and leaves 26; speed 10 ends the wait outright, where the
    // same subtraction would have left 19.
    struct Case {
        int32_t speed;
        int32_t left;  // after the frame that set it and one more
    } cases[] = {{10, 0}, {3, 26}, {0, 29}};
    for (const Case& c : cases) {
        advDataBatchFreeAll();
        MakePage({{kBatchWait, {30}}, {kBatchPicture, {}}, {kBatchFlush, {}}});
        advDataBatchFirst();
        advConfigSetSkipReadSpeed(c.speed);
        const AdvProcParams params{};
        AdvProcState* state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        // Skipping takes both this mode bit and the read state below; the bit is or-ed in so the
        // other mode bits survive.
        state->mode |= kAdvModeSkip;
        state->alreadyRead = 1;  // skip mode 0 skips read pages only
        Run(2);
        EXPECT_EQ(data->waitCounter, c.left) << c.speed;
    }
}

TEST_F(Runner, AJumpSetMidPageIsAnsweredAtTheTailWhenNothingIsBusy) {
    // The item's params are the result to answer and the target script id, and its text is the
    // label. Running it only stores the result: the picture and the flush behind it still run
    // before the page answers with the jump.
    MakePage({{kBatchEndResult, {kAdvRunJump, 5}, "next_scene"},
              {kBatchPicture, {}},
              {kBatchFlush, {}}});
    advDataBatchFirst();
    // The flush passes on the second frame; the tail then waits for one more busy frame.
    BlackoutBusyFor(3);
    EXPECT_EQ(Run(4), (std::vector<int32_t>{0, 0, 0, kAdvRunJump}));
    // The target is left in script.next, apart from script.current, for whoever acts on the jump
    // answer.
    EXPECT_EQ(data->script.next.scriptId, 5u);
    EXPECT_STREQ(data->script.next.label, "next_scene");
}

TEST_F(Runner, AnEmptyPageAnswersItsEndResultAtOnce) {
    // With no items there is no flush to wait for, so the first frame already answers from the
    // page flags. Once the pages are freed the runner reports that there is no batch.
    MakePage({}, kBatchPageMessage);
    advDataBatchFirst();
    EXPECT_EQ(advDataBatchRun(), kAdvRunWaitClick);
    advDataBatchFreeAll();
    EXPECT_EQ(advDataBatchRun(), kAdvRunNoBatch);
}

TEST_F(Runner, TheReplayRunsOnlyFlushSystemWindowAndMessageItems) {
    // Static because the handler below must convert to a plain function pointer, and a lambda that
    // captures cannot. For the same reason it has to be cleared by hand before use.
    static std::vector<uint32_t> ran;
    BatchProc saved[kBatchCodeCount];
    // The whole table is copied, since every handler from code 1 up is about to be replaced.
    std::memcpy(saved, advDataBatchProcTable, sizeof saved);
    for (uint32_t code = 1; code < kBatchCodeCount; ++code)
        advDataBatchSetProc(code, [](Batch_item* item) {
            ran.push_back(item->code);
            return true;
        });
    Batch_item item{};
    ran.clear();
    for (uint32_t code = 1; code < kBatchCodeCount; ++code) {
        item.code = code;
        // The second argument asks for a replay. An item the replay leaves out is still answered
        // as done, so skipped items cannot hold up the page; the list of codes that ran is what
        // tells the two apart.
        EXPECT_TRUE(advDataBatchProcStart(&item, true)) << code;
    }
    EXPECT_EQ(ran, (std::vector<uint32_t>{1, 4, 5, 6}));
    // A movie holds every item, replayed or not.
    velmora::test::WindowsReset();
    ASSERT_TRUE(advMoviePlay(3, "movie/op.bik"));
    item.code = kBatchPicture;
    EXPECT_FALSE(advDataBatchProcStart(&item, false));
    velmora::test::WindowsReset();
    EXPECT_FALSE(advMovieIsPlaying());
    std::memcpy(advDataBatchProcTable, saved, sizeof saved);
}

TEST_F(Runner, CodesOutsideTheTableAndEmptySlotsAreDoneAtOnce) {
    Batch_item item{};
    // A code with no table entry counts as done, so a page holding one moves on and does not
    // stall.
    for (uint32_t code : {0u, 19u, 1000u}) {
        item.code = code;
        EXPECT_TRUE(advDataBatchProcStart(&item, false)) << code;
    }
    const BatchProc saved = advDataBatchProcTable[kBatchCamera];
    advDataBatchSetProc(kBatchCamera, nullptr);
    item.code = kBatchCamera;
    // An empty slot inside the table is also done at once, but it leaves a debug line with the
    // code, here 15 for the camera.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(advDataBatchProcStart(&item, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "advDataBatchProcStart---NonFunction[code:15]\n");
    advDataBatchSetProc(kBatchCamera, saved);
}

TEST_F(Runner, APageIsMarkedReadWhenItEndsAndAgainAfterTheNextBecameCurrent) {
    // Read marks are kept per script id, label and page number, so the current script is set
    // before any page ends.
    data->script.current.scriptId = 3;
    std::strcpy(data->script.current.label, "scene");
    MakePage({{kBatchFlush, {}}});
    MakePage({{kBatchFlush, {}}});
    advDataBatchFirst();
    // Making a page current does not mark it; the mark comes from leaving it. The first
    // advDataBatchNext marks page 1 and not page 2, and the second, which finds no further page,
    // marks page 2.
    EXPECT_FALSE(advSaveCheckReadFlag(3, "scene", 0, 0, 1));
    EXPECT_EQ(advDataBatchNext(), kAdvRunContinue);
    EXPECT_TRUE(advSaveCheckReadFlag(3, "scene", 0, 0, 1));
    EXPECT_FALSE(advSaveCheckReadFlag(3, "scene", 0, 0, 2));
    EXPECT_EQ(data->batchCounter, 1);
    // The last page: its end is marked, and the next is the tail.
    EXPECT_EQ(advDataBatchNext(), kAdvRunNoBatch);
    EXPECT_TRUE(advSaveCheckReadFlag(3, "scene", 0, 0, 2));
    // Asking again at the tail gives the same answer, so a caller may repeat the call after the
    // last page.
    EXPECT_EQ(advDataBatchNext(), kAdvRunNoBatch);
}

TEST_F(Runner, TheEndOfAPageClearsTheWindowRecordsAndCallsTheHook) {
    static std::vector<std::pair<Batch*, uint32_t>> hooks;
    hooks.clear();
    // Records which batch each stage was given; both vector and lambda avoid captures so that the
    // hook can be a plain function pointer.
    data->pageHook = [](Batch* batch, uint32_t stage) { hooks.emplace_back(batch, stage); };
    AdvWindowRecord* record = advWindowGetRecord(0);
    ASSERT_NE(record, nullptr);
    // Fills every part of the record that the end of a page is expected to clear: text, line
    // count, name and the flag for a shown name.
    std::strcpy(record->text, "line");
    record->lineCount = 1;
    advDataWindowSetName(record, "Aoi");
    EXPECT_EQ(record->flags & kAdvWindowNameShown, kAdvWindowNameShown);
    ASSERT_NE(advTalkOpenWindow(record), nullptr);
    ASSERT_NE(advLipsyncCreate(10001, "aoi"), nullptr);
    Batch* page = MakePage({{kBatchFlush, {}}});
    MakePage({});
    advDataBatchFirst();
    EXPECT_EQ(advDataBatchRun(), kAdvRunContinue);
    // Drops what the run itself recorded, so the calls compared below belong to advDataBatchNext
    // alone.
    StubClearCalls();
    advDataBatchNext();
    // Stage 1 receives the page that is ending, while stage 2 comes with no batch. A hook
    // therefore has to check the pointer before using it.
    EXPECT_EQ(hooks, (std::vector<std::pair<Batch*, uint32_t>>{{page, 1}, {nullptr, 2}}));
    EXPECT_STREQ(record->text, "");
    EXPECT_STREQ(record->name, "");
    EXPECT_EQ(record->lineCount, 0u);
    EXPECT_EQ(record->flags & kAdvWindowNameShown, 0u);
    // (The glossary pop-up's close is the interface's own, covered by its suite.)
    EXPECT_EQ(Calls({"advDictClearWords", "advTalkBroadcastEvent3"}),
              (std::vector<std::string>{"advDictClearWords", "advTalkBroadcastEvent3"}));
    // The page's lip-sync tasks die with it (the kill runs at the next task walk).
    RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
    EXPECT_EQ(advLipsyncFind(10001), nullptr);
}

TEST_F(Runner, TheFlushShowsTheTalkTextOfTheWrittenRecords) {
    AdvWindowRecord* written = advWindowGetRecord(1);
    AdvWindowRecord* emptyNew = advWindowGetRecord(2);
    ASSERT_TRUE(written && emptyNew);
    std::strcpy(written->text, "Hello.");
    advDataWindowSetName(written, "Aoi");
    // The flush looks at records carrying this flag. Record 1 has text and a name to show; record
    // 2 gets the flag with nothing in it, to prove that the flag alone opens no window.
    written->flags |= kAdvWindowWritten;
    emptyNew->flags |= kAdvWindowWritten;
    MakePage({{kBatchFlush, {}}}, kBatchPageMessage);
    // A shake set on the page: the flush starts it.
    Task* shakes = advTalkShakeManageCreate(nullptr, kAdvProcTalkShakeManage);
    advTalkShakeSetTime(1, 10);
    advDataBatchFirst();
    StubClearCalls();
    EXPECT_EQ(advDataBatchRun(), kAdvRunWaitClick);
    ASSERT_NE(advTalkShakeFind(1), nullptr);
    EXPECT_EQ(advTalkShakeFind(1)->active, 1);
    KillTask(shakes);
    // Record 2 has no window and no text: it is passed over.
    EXPECT_EQ(
        Calls({"advTalkOpenWindow", "advTalkSetText", "advTalkSetNamePlate", "advDictShowPending"}),
        (std::vector<std::string>{"advTalkOpenWindow", "advTalkSetText", "advTalkSetNamePlate",
                                  "advDictShowPending"}));
    // Showing the record uses up these two flags, so a later flush does not treat the same name
    // and text as new.
    EXPECT_EQ(written->flags & (kAdvWindowNameShown | kAdvWindowTextAdded), 0u);
    EXPECT_NE(advTalkFindWindow(1), nullptr);
    EXPECT_EQ(advTalkFindWindow(2), nullptr);
    // The window records belong to the engine and not to the page, so they are blanked here to
    // keep this text out of later tests.
    for (uint32_t i = 0; i < kAdvWindowRecordCount; ++i)
        *advWindowGetRecord(static_cast<int32_t>(i)) = {};
}

TEST_F(Runner, SystemOperations) {
    static std::vector<std::vector<int32_t>> events;
    static std::vector<std::string> texts;
    events.clear();
    texts.clear();
    // Stands in for the host and keeps the code, the first two words and the first pointer of each
    // request. A null pointer is noted as an empty string, which keeps events and texts the same
    // length and index.
    data->host.systemEvent = [](uint32_t code, AdvRequestBlock* request, AdvRequestBlock*) {
        events.push_back({static_cast<int32_t>(code), request->words[0], request->words[1]});
        texts.push_back(request->pointers[0] ? static_cast<const char*>(request->pointers[0]) : "");
        return 0u;
    };
    AdvProcParams params{};
    params.restriction = 0x10;
    AdvTestSetProcess(&params);
    const std::string longName(300, 'n');
    // Runs each system operation in one page. The achievement with -1 and the unknown operation 99
    // must pass without an event and without holding the flush, so the whole page completes in a
    // single frame.
    MakePage({{kBatchSystem, {kAdvSysSaveName}, longName.c_str()},
              {kBatchSystem, {kAdvSysSaveIcon, 12}},
              {kBatchSystem, {kAdvSysSetVariable, 1, 2, 9}},
              {kBatchSystem, {kAdvSysAddVariable, 1, 2, 5}},
              {kBatchSystem, {kAdvSysRestriction, 0x3, 1}},
              {kBatchSystem, {kAdvSysRestriction, 0x10, 0}},
              {kBatchSystem, {kAdvSysAchievement, -1}},
              {kBatchSystem, {kAdvSysMarkSeen, 1}, "cg01"},
              {kBatchSystem, {kAdvSysMarkSeen, 2, 7}},
              {kBatchSystem, {kAdvSysGlossaryWord, 42}, "word"},
              {kBatchSystem, {99}},
              {kBatchFlush, {}}});
    advDataBatchFirst();
    EXPECT_EQ(advDataBatchRun(), kAdvRunContinue);
    // The 300 characters are cut to 255, leaving the name terminated.
    EXPECT_EQ(std::strlen(data->saveName), 255u);
    EXPECT_EQ(data->saveIcon, 12u);
    // Set to 9, then 5 added, gives 14. Both steps raise a variable event that carries the
    // variable's two indices and not its value.
    EXPECT_EQ(advDataFlagGet(1, 2), 14);
    // Starts at 0x10; the operation with 1 adds 0x3, giving 0x13, and the one with 0 takes 0x10
    // away, leaving 0x3.
    EXPECT_EQ(advProcGetParams()->restriction, 0x3u);
    EXPECT_EQ(events, (std::vector<std::vector<int32_t>>{{kAdvEventVariableChanged, 1, 2},
                                                         {kAdvEventVariableChanged, 1, 2},
                                                         {kAdvEventRegisterSeen, 1, 0},
                                                         {kAdvEventRegisterSeen, 2, 7},
                                                         {kAdvEventGlossaryWord, 42, 42}}));
    EXPECT_EQ(texts, (std::vector<std::string>{"", "", "cg01", "", "word"}));
}

TEST_F(Runner, TheMovieItemPlaysThroughTheHostsPathAndStopsAutoAndSkip) {
    // The host turns the item's text into an archive and a path. It refuses any other request
    // kind, so the movie plays only if the item asks with the expected one.
    data->host.resourcePath = [](AdvRequestBlock* request, uint32_t* archive, char* path,
                                 size_t size) {
        if (request->words[2] != 11) return false;
        *archive = 3;
        std::snprintf(path, size, "movie/%s.bik", static_cast<const char*>(request->pointers[0]));
        return true;
    };
    velmora::test::WindowsReset();
    // Two movie items in a row: while the first plays it holds every later item, so the second
    // must not start in the same frame.
    MakePage({{kBatchMovie, {0}, "op"}, {kBatchMovie, {1}, "op"}, {kBatchFlush, {}}});
    advDataBatchFirst();
    advDataBatchRun();
    ASSERT_TRUE(advMovieIsPlaying());
    EXPECT_EQ(advMovieGetState()->archive, 3);
    EXPECT_STREQ(advMovieGetState()->path, "movie/op.bik");
    // A single hide call shows that just one of the two movie items got through.
    EXPECT_EQ(Calls({"advIconHide"}), (std::vector<std::string>{"advIconHide"}));
    // Finishing the window does not by itself end the movie state; advMovieUpdate has to run
    // afterwards to notice it.
    wndFinish(velmora::test::FindWindow("AdvMovie"));
    advMovieUpdate();
    EXPECT_FALSE(advMovieIsPlaying());
}

TEST_F(Runner, TheVoicePreScanPlaysEachVoiceOnceAfterOneStop) {
    // The first item is plain text and must be left for the normal run. The two voice items have
    // the ids 10001 and 10002 and the mouth modes 3 and 5 as their last params.
    Batch* page = MakePage({{kBatchMessage, {1, 0}, "text"},
                            {kBatchMessage, {4, 10001, 1, 3}, "aoi"},
                            {kBatchMessage, {4, 10002, 0, 5}, "aoi"},
                            {kBatchFlush, {}}});
    advDataBatchPreScanVoices(page);
    // Without a sound player no voice starts, so no lip-sync follows one; every voice item
    // is marked, and the last one's mouth mode stays. (The voices themselves: scene_sound.)
    std::vector<uint8_t> done;
    // The list ends at the tail item embedded in the page and not at a null pointer, so the walk
    // compares against that address.
    for (Batch_item* item = advDataBatchGetFirstItem(page); item != &page->tailItem;
         item = item->next)
        done.push_back(item->done);
    EXPECT_EQ(done, (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(advLipsyncFind(10001), nullptr);
    EXPECT_EQ(advDataCharaGetRoot()->mouthOption, 5);
    // 2 differs from both items' modes, so a voice item handled a second time would show up as 3
    // or 5.
    advDataCharaGetRoot()->mouthOption = 2;
    advDataBatchPreScanVoices(page);
    EXPECT_EQ(advDataCharaGetRoot()->mouthOption, 2) << "a marked item is not played again";
}

TEST_F(Runner, AFlushStuckOnLoadingSaysWhatItWaitsForOnce) {
    void* manage = advPictureManageGetWork();
    ASSERT_NE(manage, nullptr);
    // The manager's work starts with its own task pointer, and the picture records are the user
    // data of that task's children; the first child is enough here.
    Task* picture = (*static_cast<Task**>(manage))->firstChild;
    AdvPictureRecord* work = reinterpret_cast<AdvPictureRecord*>(GetTaskUserData(picture));
    gptCreateTexturePool(16);
    GptTexture* texture = gptCreateTexture("bg", 4, 4);  // no device here: never ready
    ASSERT_NE(texture, nullptr);
    ASSERT_FALSE(gptIsTextureReady(texture));
    // The waiting state together with a texture that is not ready is what keeps the flush busy.
    work->planes[0].partsState = kAdvPlaneWaiting;
    work->planes[0].parts[0].texture = texture;
    MakePage({{kBatchFlush, {}}});
    advDataBatchFirst();
    testing::internal::CaptureStderr();
    // Runs twice the stuck limit, so a message repeated at each limit would appear two times in
    // the captured text.
    for (uint32_t frame = 0; frame < kAdvFlushStuckFrames * 2; ++frame)
        ASSERT_EQ(advDataBatchRun(), kAdvRunBusy);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "advDataBatchProcFlush : page 0 still waits after 600 frames for a picture "
              "texture or animation\n");
    // The record's pointer is cleared before the texture is released below, so the picture never
    // refers to a released texture.
    work->planes[0].parts[0].texture = nullptr;  // as if the picture gave up on it
    EXPECT_EQ(advDataBatchRun(), kAdvRunContinue);
    gptReleaseTexture(texture);
}

// A picture texture whose image failed (a 32-bit TID whose check refuses it) will
// never be ready: the flush does not wait for it.
TEST_F(Runner, AFlushDoesNotWaitForATextureThatFailed) {
    void* manage = advPictureManageGetWork();
    ASSERT_NE(manage, nullptr);
    Task* picture = (*static_cast<Task**>(manage))->firstChild;
    AdvPictureRecord* work = reinterpret_cast<AdvPictureRecord*>(GetTaskUserData(picture));
    gptCreateTexturePool(16);
    // 80 zero bytes with only the signature and the byte at offset 60 (16 + 44) set, so the data
    // is recognised as a TID but its image is refused.
    std::vector<uint8_t> damaged(80, 0);
    std::memcpy(damaged.data(), "TID", 3);
    damaged[16 + 44] = 32;  // the first image's bits per texel; no size, no data
    GptTexture* texture = gptCreateTextureDataTid(nullptr, damaged.data(), damaged.size());
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(gptIsTextureFailed(texture));
    work->planes[0].partsState = kAdvPlaneWaiting;
    work->planes[0].parts[0].texture = texture;
    MakePage({{kBatchFlush, {}}});
    advDataBatchFirst();
    // Same waiting state as in the stuck case, yet the first frame completes: a failed texture
    // counts as settled.
    EXPECT_EQ(advDataBatchRun(), kAdvRunContinue);
    work->planes[0].parts[0].texture = nullptr;
    gptReleaseTexture(texture);
}

// ---- Display records ----

TEST(DisplayRecords, ABlockRestsOnItsBaseValuesWithTheRotationInTurns) {
    AdvDispParam display{};
    // Every byte is set to 0xFF so that a field advDispInit forgets keeps a value the checks would
    // catch. The shake timer is left out because the init relies on it being zero already.
    std::memset(&display, 0xFF, sizeof display);
    display.shakeTimer = EaseCurve{};  // the owner's record is zero-filled
    advDispInit(&display);
    EXPECT_EQ(display.value[kAdvDispPositionY], 0.0f);
    EXPECT_EQ(display.value[kAdvDispBlue], 1.0f);
    EXPECT_EQ(display.look[4].value, 1.0f);
    EXPECT_EQ(display.shake[2].envelope.type, kEaseLinear);
    EXPECT_FALSE(advDispIsMoving(&display));
    display.value[kAdvDispRotation] = 90.0f;
    advDispResetChannels(&display);
    // 90 degrees is 90 / 360 = 0.25 of a turn; the start and the current value agree, so the reset
    // causes no rotation.
    EXPECT_FLOAT_EQ(display.rotation.curve.from, 0.25f);
    EXPECT_FLOAT_EQ(display.rotation.current, 0.25f);
}

// Adds cameras to the runner fixture and kills them before the base TearDown ends the managers
// they hang under.
class CameraRecords : public Runner {
protected:
    // Creates a camera under the manager's task and returns its data in place. The reference is
    // valid until TearDown kills the task.
    AdvCameraData& Camera(uint32_t kind) {
        Task* task = advCameraCreate(advCameraManageGetWork()->task, kind);
        EXPECT_NE(task, nullptr);
        tasks_.push_back(task);
        return *reinterpret_cast<AdvCameraData*>(GetTaskUserData(task));
    }
    void TearDown() override {
        for (Task* task : tasks_)
            KillTask(task);
        Runner::TearDown();
    }
    std::vector<Task*> tasks_;
};

TEST_F(CameraRecords, TheFlushStartsAHeadOnceUntilTheNextCameraCommand) {
    AdvCameraData& camera = Camera(kAdvCameraMain);
    AdvCameraSlot& slot = camera.slots[0];
    EXPECT_EQ(slot.matrix.m[15], 1.0f);
    EXPECT_EQ(slot.request[4].scale[1].value, 100);
    EXPECT_EQ(slot.accumulated.colour[2], 255);
    // The flags choose which channels of the request take part; the entry below gives the target,
    // the curve and the time in milliseconds.
    slot.request[0].flags = kAdvMovePositionX;  // x to 100 over one second
    slot.request[0].position[0] = {100, kEaseLinear, 1000};
    advCameraEvaluateAll(advCameraManageGetWork());
    EXPECT_EQ(camera.applied, 1);
    EXPECT_TRUE(advDispIsMoving(&slot.display));
    // Stands for a move already half done. A second flush that started the request again would put
    // this back to 0.
    slot.display.placement[0].time = 0.5f;  // the camera's step would advance it
    advCameraEvaluateAll(advCameraManageGetWork());
    EXPECT_EQ(slot.display.value[kAdvDispPositionX], 0.0f) << "a second flush changes nothing";
    EXPECT_EQ(slot.display.placement[0].time, 0.5f) << "the move was not restarted";
}

TEST_F(CameraRecords, TheBusyTestWaitsOnAQueuedMoveNotOnAnIdleCamera) {
    AdvCameraData& moving = Camera(kAdvCameraMain);
    Camera(kAdvCameraBg);  // idle
    advCameraEvaluateAll(advCameraManageGetWork());
    // Both outputs begin at -1, so a 0 afterwards proves the count was really written.
    int32_t count = -1;
    int32_t looping = -1;
    advCameraCountMoving(advCameraManageGetWork(), &count, &looping);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(advDataBatchIsBusy());
    moving.applied = 0;  // as a camera command does
    moving.slots[1].request[1].flags = kAdvMoveScaleX;  // queued behind an empty head
    // Scales are given in percent: the target 200 becomes 2.0 in the display block once the move
    // is finished.
    moving.slots[1].request[1].scale[0] = {200, kEaseLinear, 500};
    advCameraCountMoving(advCameraManageGetWork(), &count, &looping);
    EXPECT_EQ(count, 0) << "not yet flushed";
    advCameraEvaluateAll(advCameraManageGetWork());
    advCameraCountMoving(advCameraManageGetWork(), &count, &looping);
    // The count rises only after the flush evaluated the request, and the empty request in front
    // of it did not block it.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(looping, 0);
    EXPECT_TRUE(advDataBatchIsBusy());
    // Puts the moves at their targets without any time passing, which also ends the busy state.
    advCameraFinishAll(advCameraManageGetWork());
    EXPECT_FLOAT_EQ(moving.slots[1].display.value[kAdvDispScaleX], 2.0f);
    EXPECT_FALSE(advDataBatchIsBusy());
}

TEST(DisplayRecordsLayers, ReleasingResetsBothLayersAndFreesTheirParts) {
    AdvPicturePlane layers[2] = {};
    std::strcpy(layers[1].parts[8].name, "part");
    gptCreateTexturePool(16);
    // Uses a late part and the second layer, so a release that stopped early would leave it
    // behind.
    layers[1].parts[8].texture = gptCreateTexture("part", 4, 4);
    ASSERT_NE(layers[1].parts[8].texture, nullptr);
    layers[0].transform.owner.alpha = 0.5f;
    layers[1].type = kAdvPlaneStill;
    layers[1].partsState = kAdvPlaneReady;
    std::strcpy(layers[1].placements[2].part, "part");
    StubRecordCalls(true);
    StubClearCalls();
    // Read after the texture was created, so the rise by exactly 1 is that one part's texture
    // being queued for release.
    const uint32_t released = gptGetTexturePool()->release.count;
    advPictureReleaseLayers(layers);
    EXPECT_EQ(gptGetTexturePool()->release.count, released + 1);
    // Both layers must come out in the same resting state, whichever fields were disturbed in
    // each.
    for (const AdvPicturePlane& layer : layers) {
        EXPECT_EQ(layer.animation, nullptr);
        EXPECT_EQ(layer.transform.owner.alpha, 1.0f);
        EXPECT_EQ(layer.transform.scale[2], 1.0f);
        EXPECT_EQ(layer.type, kAdvPlaneEmpty);
        EXPECT_EQ(layer.partsState, 0u);
        EXPECT_STREQ(layer.placements[2].part, "");
        EXPECT_EQ(layer.parts[8].texture, nullptr);
        EXPECT_STREQ(layer.parts[8].name, "");
    }
}

TEST(DisplayRecordsLayers, ScreenEffectFadesAndPictureFinish) {
    AdvScreenEffectManageWork effect{};
    for (AdvTween& fade : effect.fades)
        advTweenInit(&fade);
    EXPECT_FALSE(advScreenEffectIsFading(&effect));
    // One unfinished fade, even one late in the array, is enough to count as fading.
    effect.fades[9].duration = 0.5f;
    EXPECT_TRUE(advScreenEffectIsFading(&effect));
    // Without a manager there is nothing to fade, so null is answered as idle.
    EXPECT_FALSE(advScreenEffectIsFading(nullptr));

    AdvPictureRecord picture{};
    // The first fade runs from 0 to 1 and is a tenth of the way through; the second runs from 1 to
    // 0 and has not begun. Finishing sets each to its own end value, 1 and 0, and moves the first
    // one's time up to its full duration of 1.0.
    picture.planes[0].fade = {kEaseLinear, 0.0f, 1.0f, 0.1f, 1.0f, 0.0f, 0.1f};
    picture.planes[1].fade = {kEaseLinear, 1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f};
    advPictureFinishTweens(&picture);
    EXPECT_EQ(picture.planes[0].fade.value, 1.0f);
    EXPECT_EQ(picture.planes[0].fade.time, 1.0f);
    EXPECT_EQ(picture.planes[1].fade.value, 0.0f);
}

}  // namespace

// The demo's first scene played through the batch runner with the presentation
// stand-ins, the way the novel process drives it without input: a page that waits for
// a click is advanced at once. Each page prints the executors its frames reached.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

#include "AdvDemoPrologue.h"
#include "AdvSaveTestEngine.h"
#include "Game/AdvDataBatchRun.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

// The executors of the presentation, by their stand-ins' names.
const std::set<std::string> kExecutors = {"advDataBatchProcWindow",
                                          "advDataBatchProcMessage",
                                          "advPictureCommand",
                                          "CharaEntry",
                                          "advDataCharaBatchEmotion",
                                          "CharaBatchMove",
                                          "advBlackoutCommand",
                                          "advDataBatchProcSound",
                                          "advCameraCommand",
                                          "advEffectCommand",
                                          "advTalkSetText",
                                          "advTalkSetNamePlate",
                                          "advTalkShakeStartAll",
                                          "advTalkShakeSetX",
                                          "advTalkShakeSetY",
                                          "advTalkShakeSetTime",
                                          "advMoviePlay"};

TEST(RunnerDemoScene, TheProloguePlaysThroughToItsEnd) {
    ASSERT_NE(AdvSaveTestEngine(), nullptr);
    // Frames at 60 a second: Mio's 500 ms cross-fade runs its time.
    velmora::test::RecordingGraphicsDevice device(60.0f);
    ScriptVmHarness harness;
    ASSERT_TRUE(DefineDemoDatabase(harness));
    const Stcm2Image prologue = harness.Load(ReadDemoSource("/demo/STORY/script/prologue.s2"));
    ASSERT_TRUE(CompileDemoLabel(harness, prologue, "start_aoi"));

    advDataBatchFirst();
    std::vector<int32_t> pageResults;
    int32_t result = kAdvRunBusy;
    for (int frame = 0; frame < 2000; ++frame) {
        DemoCharaFrame();
        const int32_t page = advDataMainGetData()->batchCounter;
        StubClearCalls();
        result = advDataBatchRun();
        std::string calls;
        for (const std::string& call : StubCalls())
            if (kExecutors.count(call)) calls += " " + call;
        if (!calls.empty() || result != kAdvRunBusy)
            std::cout << "page " << page << " answers " << result << ":" << calls << "\n";
        if (result == kAdvRunWaitClick || result == kAdvRunContinue) {
            pageResults.push_back(result);
            if (advDataBatchNext() == kAdvRunNoBatch) break;
        } else if (result != kAdvRunBusy) {
            pageResults.push_back(result);
            break;
        }
    }
    // The morning's ten pages: the room (runs on), the first line, the novel page, the
    // question and the tea line (clicks), the tea's picture, its erase, the steam's
    // picture and its erase (run on), the sky's page with the end of script.
    EXPECT_EQ(pageResults,
              (std::vector<int32_t>{kAdvRunContinue, kAdvRunWaitClick, kAdvRunWaitClick,
                                    kAdvRunWaitClick, kAdvRunWaitClick, kAdvRunContinue,
                                    kAdvRunContinue, kAdvRunContinue, kAdvRunContinue,
                                    kAdvRunScriptEnd}));
    EXPECT_EQ(advDataMainGetData()->batchCounter, 9);
    advDataBatchFreeAll();
}

}  // namespace

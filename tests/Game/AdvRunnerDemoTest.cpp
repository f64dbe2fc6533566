// The demo's first scene played through the batch runner with the presentation
// stand-ins, the way the novel process drives it without input: a page that waits for
// a click is advanced at once. Each page prints the executors its frames reached.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "AdvSaveTestEngine.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommand.h"
#include "advscene/AdvSceneRuntime.h"
#include "support/ScriptVmHarness.h"

namespace {

std::string ReadSource(const char* path) {
    std::ifstream in(std::string(VELMORA_PROJECT_DIR) + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    ASSERT_TRUE(advDbCreate());
    advscene::InstallDatabaseHost();
    ScriptVmHarness harness;
    RegisterGameCommands(harness.vm());
    const Stcm2Image startup =
        harness.Load(ReadSource("/demo/containers/STORY/system/startup/startup.s2"));
    ASSERT_GT(harness.Spawn(startup, "main"), 0);
    ASSERT_EQ(harness.Pass(), 0);
    const Stcm2Image prologue = harness.Load(ReadSource("/demo/STORY/script/prologue.s2"));
    advDataBatchFreeAll();
    ASSERT_NE(advDataBatchCreateData(), nullptr);
    ASSERT_GT(harness.Spawn(prologue, "start_aoi"), 0);
    ASSERT_EQ(harness.Pass(), 0);
    advDataBatchFlushPage();

    advDataBatchFirst();
    std::vector<int32_t> pageResults;
    int32_t result = kAdvRunBusy;
    for (int frame = 0; frame < 2000; ++frame) {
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
    // The morning's five pages: the room (runs on), two lines and the question (clicks),
    // the tea page's end of script.
    EXPECT_EQ(pageResults,
              (std::vector<int32_t>{kAdvRunContinue, kAdvRunWaitClick, kAdvRunWaitClick,
                                    kAdvRunWaitClick, kAdvRunScriptEnd}));
    EXPECT_EQ(advDataMainGetData()->batchCounter, 4);
    advDataBatchFreeAll();
}

}  // namespace

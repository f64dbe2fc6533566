// The demo's first scene played by the novel process with scripted presses: each
// press prints the page reached and its read mark, and the scene ends on its
// "end_script()" with exit code 1.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>

#include "AdvDemoPrologue.h"
#include "AdvFakeTalk.h"
#include "AdvSaveTestEngine.h"
#include "AdvTestProcess.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/scene/AdvWindow.h"
#include "support/AdvInputPress.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

TEST(ProcDemoScene, PressesPlayThePrologueToItsEnd) {
    AdvEngine_GlobalData* data = AdvSaveTestEngine();
    // Frames at 60 a second: Mio's 500 ms cross-fade runs its time.
    velmora::test::RecordingGraphicsDevice device(60.0f);
    ASSERT_NE(data, nullptr);
    ScriptVmHarness harness;
    ASSERT_TRUE(DefineDemoDatabase(harness));
    const Stcm2Image prologue = harness.Load(ReadDemoSource("/demo/STORY/script/prologue.s2"));
    const AdvProcParams params{};
    AdvProcState* state = AdvTestSetProcess(&params);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(advfaketalk::Install());  // windows without a window system
    // As the process's loading step leaves it: the scene compiled, its first page current.
    data->script.current = AdvScriptPosition{};
    data->script.current.scriptId = 1;
    std::strcpy(data->script.current.label, "start_aoi");
    ASSERT_TRUE(CompileDemoLabel(harness, prologue, "start_aoi"));
    advDataBatchFirst();
    state->phase = kAdvPhasePlay;

    int presses = 0;
    for (int frame = 0; frame < 3000 && state->exitCode == kAdvExitRunning; ++frame) {
        const bool press = state->lastResult == kAdvRunWaitClick;
        if (press) {
            EXPECT_STRNE(advWindowGetRecord(0)->text, "") << "the page's line is in its record";
            advinput::Press("advInputAdvance");
        }
        const int32_t before = data->batchCounter;
        DemoCharaFrame();
        AdvProcUpdate(state);
        advinput::Release();
        if (press) {
            ++presses;
            std::cout << "press " << presses << ": page " << before << " -> " << data->batchCounter
                      << ", page " << before + 1 << " read "
                      << advSaveCheckReadFlag(1, "start_aoi", 0, 0, before + 1) << "\n";
        }
    }
    std::cout << "end result " << state->lastResult << ", exit code " << state->exitCode << "\n";
    // The first line, the novel page, the question and the tea line wait for a press.
    EXPECT_EQ(presses, 4);
    EXPECT_EQ(state->lastResult, kAdvRunScriptEnd);
    EXPECT_EQ(state->exitCode, kAdvExitScriptEnd);
    EXPECT_EQ(data->batchCounter, 9);
    EXPECT_TRUE(advSaveCheckReadFlag(1, "start_aoi", 0, 0, 9));
    AdvTestSetProcess(nullptr);
    advDataBatchFreeAll();
}

}  // namespace

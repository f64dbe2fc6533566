// The demo's frames drawn both ways: the game's WinMain runs on the demo's working
// folder in a child process, and at the end of every frame, before the recording is
// discarded, the window's picture as the pipeline presented it (passes left out, a
// picture kept) is read back; then the same recording is drawn again with every pass
// of the full pipeline and read back too. Each pair must be equal pixel for pixel,
// from the first black frames through the rating still's fade-in and the menu, the
// character and the typed line over it, to the page standing still; and through the
// scene as a play script drives it: the prologue's page typing its line, the line
// complete with the characters blinking and the page icon turning, the backlog and
// the in-game menu, most of them drawn as the changed rectangles of the frame before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "Game/AppServices.h"
#include "Game/screens/parts/PartLogo.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "support/ChildProcess.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Frames compared once the still has faded in, with the line typing itself out.
constexpr int kFramesAfterFade = 60;
constexpr int kFrameLimit = 4000;
// Every frame is drawn twice and read back twice, so a run takes some three minutes on
// a quiet machine and several times that on a busy one: the child gets three games'
// bound, what the runner gives a game suite's test (cmake/Velmora.cmake).
constexpr int kChildSeconds = 3 * testdemo::kDemoGameSeconds;

std::string gFolder;
PresentCallback gReset = nullptr;  // the primitive renderer's end-of-frame reset
bool gRedrawing = false;
int gFrames = 0;
bool gScripted = false;  // the frames are counted where they are compared
int gAfterFade = -1;
int gDiffering = 0;
int gFirstDiffering = -1;
uint32_t gClockMs = 1000;

// The frame clock advances one frame per frame, so the second frame end of a frame
// measures no time and the game runs at its nominal pace.
uint32_t FrameClock() {
    return gClockMs;
}

size_t DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t count = 0;
    for (size_t at = 0; at + 3 < a.size() && at + 3 < b.size(); at += 4)
        if (std::memcmp(&a[at], &b[at], 3) != 0) ++count;
    return count;
}

// The present callback: the frame as presented, then drawn again in full.
void CompareBothWays(uintptr_t first, uintptr_t second) {
    if (gRedrawing) return;
    if (gScripted) ++gFrames;
    const std::vector<uint8_t> presented = velmora::test::ReadFrameRgba(0, 0, kWidth, kHeight);
    gRedrawing = true;
    gfxSetFullPipeline(true);
    SceneGraphRender();
    gfxEndFrame();
    gfxSetFullPipeline(false);
    gRedrawing = false;
    const std::vector<uint8_t> full = velmora::test::ReadFrameRgba(0, 0, kWidth, kHeight);
    if (DifferingPixels(presented, full) != 0) {
        if (gDiffering++ == 0) {
            gFirstDiffering = gFrames;
            velmora::test::WritePng(gFolder + "/demo-pipeline-presented.png", presented, kWidth,
                                    kHeight);
            velmora::test::WritePng(gFolder + "/demo-pipeline-full.png", full, kWidth, kHeight);
        }
    }
    if (gReset) gReset(first, second);
}

// The counts of a run as the child reports them.
std::string Report() {
    const RenderFrameCounts counts = RenderEnvGetFrameCounts();
    char line[240];
    std::snprintf(line, sizeof line,
                  "frames %d faded %d differing %d first %d kept %llu main-skipped %llu changed %llu",
                  gFrames, gAfterFade, gDiffering, gFirstDiffering,
                  static_cast<unsigned long long>(counts.kept),
                  static_cast<unsigned long long>(counts.mainSkipped),
                  static_cast<unsigned long long>(counts.changed));
    return line;
}

struct Counts {
    int frames = 0, faded = 0, differing = -1, first = 0;
    unsigned long long kept = 0, mainSkipped = 0, changed = 0;
};

bool ParseReport(const std::string& output, Counts* counts) {
    return output.size() > 9 &&
           std::sscanf(output.c_str() + 9,
                       "frames %d faded %d differing %d first %d kept %llu main-skipped %llu changed %llu",
                       &counts->frames, &counts->faded, &counts->differing, &counts->first, &counts->kept,
                       &counts->mainSkipped, &counts->changed) == 7;
}

void CountFrames() {
    if (gFrames++ == 0) {
        gfxSetFrameClock(FrameClock);
        gReset = gfxSetPresentCallback(CompareBothWays, 0, 0);
    }
    gClockMs += 16;
    if (gAfterFade < 0 && partLogoStillFade(0) >= 1.0f) gAfterFade = 0;
    if (gAfterFade >= 0) ++gAfterFade;
    if (gAfterFade >= kFramesAfterFade || gFrames >= kFrameLimit) AppRequestExit(0);
}

TEST(DemoPipelineTest, EveryFrameEqualsTheFullPipelinesPixelForPixel) {
    testpack::TempFolder sandbox;
    // The child works in the demo's folder; the pictures of a differing frame go here.
    gFolder = std::filesystem::current_path().string();
    const testchild::Result run =
        testdemo::RunGame(sandbox, VELMORA_DEMO_FOLDER, CountFrames, Report, kChildSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;
    std::printf("%s\n", run.output.c_str());
    Counts c;
    ASSERT_TRUE(ParseReport(run.output, &c)) << run.output;
    const int faded = c.faded, differing = c.differing;
    const unsigned long long kept = c.kept, mainSkipped = c.mainSkipped;
    EXPECT_EQ(faded, kFramesAfterFade) << run.output;
    EXPECT_EQ(differing, 0) << run.output
                            << " (the first: demo-pipeline-presented.png, demo-pipeline-full.png)";
    // Both shortcuts were taken, so the comparison covered them.
    EXPECT_GT(mainSkipped, 0u) << run.output;
    EXPECT_GT(kept, 0u) << run.output;
}

// The scene as a player goes through it, every frame compared from the title on.
TEST(DemoPipelineTest, TheScenesFramesEqualTheFullPipelinesPixelForPixel) {
    testpack::TempFolder sandbox;
    gFolder = std::filesystem::current_path().string();
    velmora::test::DemoScript script("demo_pipeline");
    velmora::test::DefineTitleCommands(&script);
    script.DefineStep("compare-frames", [] {
        gScripted = true;
        gReset = gfxSetPresentCallback(CompareBothWays, 0, 0);
    });
    const std::string text =
        "clock 16\n"
        "boot\n"
        "tap-until-title-menu\n"
        "compare-frames\n"
        "wait 10\n"
        "new-game\n"
        "until-window advTalkMsg 1500\n"
        "until-idle\n"
        // The line types itself out, then stands complete: the blinks and the page icon.
        "wait 60\n"
        "key Return\n"
        "wait 150\n"
        "wheel 1\n"
        "until-task AdvCstmUiLog 60\n"
        "wait 60\n"
        "key BackSpace\n"
        "until-gone AdvCstmUiLog 120\n"
        "wait 30\n"
        "key I\n"
        "until-task AdvUiMenu 120\n"
        "wait 90\n"
        "quit\n";
    std::string error;
    ASSERT_TRUE(script.Parse(text, &error)) << error;
    const testchild::Result run = testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script, Report, kChildSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;
    std::printf("%s\n", run.output.c_str());
    Counts c;
    ASSERT_TRUE(ParseReport(run.output, &c)) << run.output;
    EXPECT_EQ(c.differing, 0) << run.output
                              << " (the first: demo-pipeline-presented.png, demo-pipeline-full.png)";
    // The changed rectangles were drawn, so the comparison covered them; multisampled
    // main targets (VELMORA_MSAA set to other than 0) always draw the whole pipeline.
    const char* samples = std::getenv("VELMORA_MSAA");
    if (samples == nullptr || *samples == '\0' || std::strcmp(samples, "0") == 0) {
        EXPECT_GT(c.changed, 0u) << run.output;
    }
}

}  // namespace

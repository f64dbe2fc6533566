// The empty frame of the whole render pipeline as the frame loop drives it (the
// orders' update, the swap, the render, the frame end and the present) beside the
// reference frame of a bare clear and blit (support/FrameBench.h). Nothing is
// recorded into the layers, as at the game's first screens: every pass that can
// change a pixel runs on the first frame, and the frames after it present the same
// picture again (VELMORA_FULL_PIPELINE=1 runs every pass of every frame instead).
//
// The main targets' samples follow VELMORA_MSAA as in the game (unset: none on a
// software rasteriser); run once with VELMORA_MSAA=2 and once with 0 to compare.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "ApplicationLayer/Win32/AppMain.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MatrixStack.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "platform/win32/Win32Resource.h"
#include "support/FrameBench.h"

namespace {

// The start-up's steps up to the render environment; the sample code used, or -1.
int BringUpPipeline() {
    static const int samples = [] {
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_SHOWDEFAULT, 101, u"velmora pipeline bench");
        const DisplayDesc display = {1920, 1080, 1920, 1080, 3, 6, 0x10002, 0};
        if (!libWinInitialize(1920.0f, 1080.0f, 1920.0f, 1080.0f) || !gfxCreateGpuMemLock() ||
            !gfxCreateGraphicsDevice() || !gfxInitializeDevice(&display) ||
            !gfxCreateMatrixStack() || !CreateSceneGraph() || !gptInit(1920, 1080)) {
            return -1;
        }
        const uint32_t code =
            MainTargetSampleCode(std::getenv("VELMORA_MSAA"), libWinGetGlRenderer());
        const RenderTargetDesc main = {1920, 1080, 6, code, 0x10002};
        const RenderTargetDesc shadow = {1024, 1024, 0, 0, 0};
        return RenderEnvInitialize(&main, &shadow) ? static_cast<int>(code) : -1;
    }();
    return samples;
}

void BM_BareClearAndBlit(benchmark::State& state) {
    if (BringUpPipeline() < 0) {
        state.SkipWithError("no OpenGL device or render environment");
        return;
    }
    framebench::BareClearAndBlit(state);
}
BENCHMARK(BM_BareClearAndBlit)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_EmptyPipelineFrame(benchmark::State& state) {
    const int samples = BringUpPipeline();
    if (samples < 0) {
        state.SkipWithError("no OpenGL device or render environment");
        return;
    }
    state.SetLabel(std::string(samples ? "four samples" : "no multisampling") + ", " +
                   libWinGetGlRenderer());
    framebench::FrameCost cost;
    for (auto _ : state) {
        cost.Begin();
        SceneGraphUpdate();
        RenderEnvSwap();
        SceneGraphRender();
        gfxEndFrame();  // ends with glFlush
        cost.Submitted();
        libWinPresent();
        cost.End();
    }
    cost.Report(state);
}
BENCHMARK(BM_EmptyPipelineFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

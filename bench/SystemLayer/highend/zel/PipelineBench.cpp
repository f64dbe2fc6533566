// The empty frame of the whole render pipeline as the frame loop drives it: the
// orders' update, the swap, the 3D order (shadow pass, clear and resolve of the
// main target), the post-effect copy onto the offscreen target, the 2D order and the
// frame end's blit into the window. Nothing is recorded into the layers, as at the
// game's first screens. "cpu_us" is the main thread's CPU time up to the frame end's
// glFlush, "wall_us" the wall time of the frame through the glFinish after it.
//
// The main targets' samples follow VELMORA_MSAA as in the game (unset: none on a
// software rasteriser); run once with VELMORA_MSAA=2 and once with 0 to compare.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ApplicationLayer/Win32/AppMain.h"
#include "ApplicationLayer/Win32/GraphicsFacade.h"
#include "ApplicationLayer/Win32/LibWin.h"
#include "SystemLayer/highend/zel/MatrixStack.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "platform/win32/Win32Resource.h"

namespace {

double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// The start-up's steps up to the render environment; the sample code used, or -1.
int BringUpPipeline() {
    static const int samples = [] {
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"velmora pipeline bench");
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

void BM_EmptyPipelineFrame(benchmark::State& state) {
    const int samples = BringUpPipeline();
    if (samples < 0) {
        state.SkipWithError("no OpenGL device or render environment");
        return;
    }
    state.SetLabel(std::string(samples ? "four samples" : "no multisampling") + ", " +
                   libWinGetGlRenderer());
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = ThreadCpuMicroseconds();
        SceneGraphUpdate();
        RenderEnvSwap();
        SceneGraphRender();
        gfxEndFrame();  // ends with glFlush
        const double cpu1 = ThreadCpuMicroseconds();
        glFinish();
        const auto wall1 = std::chrono::steady_clock::now();
        cpu += cpu1 - cpu0;
        wall += std::chrono::duration<double, std::micro>(wall1 - wall0).count();
    }
    state.counters["cpu_us"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_us"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EmptyPipelineFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

// The primitive renderer's recording and replay. Recording: 4096 quads into one
// layer, merged into one batch, and with a texture change every quad (one draw
// command each); "quads_per_ms" is the rate. Replay: the dialogue screen of
// bench_device (a background, two character pictures, 9 window frame quads and a
// name plate from one texture, 160 glyph quads from one page, a half-alpha black
// quad) recorded through gptDrawPrimitive and replayed into the offscreen target,
// then the frame end; "record_cpu_us" and "submit_cpu_us" are the main thread's CPU
// time for the recording and for the replay up to the frame end's glFlush;
// "arena_bytes" the command arena the screen takes.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MatrixStack.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "platform/win32/Win32Resource.h"

namespace {

constexpr int kQuads = 4096;

double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// The device, the matrix stack and the renderer, once; false without OpenGL.
bool Renderer() {
    static const bool ready = [] {
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"velmora prim bench");
        const DisplayDesc display = {1920, 1080, 1920, 1080, 3, 6, 0x10002, 0};
        return libWinInitialize(1920.0f, 1080.0f, 1920.0f, 1080.0f) && gfxCreateGpuMemLock() &&
               gfxCreateGraphicsDevice() && gfxInitializeDevice(&display) &&
               gfxCreateMatrixStack() && gptInit(1920, 1080) &&
               gPrimShaderSets[1][1][kPrimBlendMix];
    }();
    return ready;
}

// A pool-like entry around a device texture of the given size.
GptTexture* MakeTexture(const char* name, uint32_t width, uint32_t height) {
    CTexture* texture = CTexture::CreateColor(name, nullptr, 1);
    const uint8_t anything = 0;
    if (!texture || !texture->CreateSurface(&anything, 6, width, height, 1)) return nullptr;
    auto* entry = new GptTexture{};
    entry->descriptor.width = static_cast<int32_t>(width);
    entry->descriptor.height = static_cast<int32_t>(height);
    entry->descriptor.texture = texture;
    entry->descriptor.created = 1;
    std::snprintf(entry->descriptor.name, sizeof entry->descriptor.name, "%s", name);
    return entry;
}

void DrawQuad(float x, float y, float w, float h, GptTexture* texture, float alpha = 1.0f) {
    const PrimVertex quad[4] = {{x, y, 0, 1, 1, 1, 1, alpha, 0, 0},
                                {x + w, y, 0, 1, 1, 1, 1, alpha, 1, 0},
                                {x + w, y + h, 0, 1, 1, 1, 1, alpha, 1, 1},
                                {x, y + h, 0, 1, 1, 1, 1, alpha, 0, 1}};
    gptDrawPrimitive(kPrimTriangleFan, quad, 2, texture);
}

// A layer ready for drawing, as a draw phase leaves it.
void BeginLayer() {
    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptResetViewMatrix();
    gptSetBlendMode(kPrimBlendMix);
}

void Record(benchmark::State& state, bool changeTexture) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    static GptTexture* first = MakeTexture("first", 64, 64);
    static GptTexture* second = MakeTexture("second", 64, 64);
    for (auto _ : state) {
        state.PauseTiming();
        BeginLayer();
        state.ResumeTiming();
        for (int i = 0; i < kQuads; ++i)
            DrawQuad(static_cast<float>(i % 64) * 30, static_cast<float>(i / 64) * 16, 28, 14,
                     changeTexture && (i & 1) ? second : first);
        gptFlush();
    }
    state.counters["arena_bytes"] =
        static_cast<double>(gPrimContext->commands.write - gPrimContext->commands.base);
    state.counters["quads_per_ms"] = benchmark::Counter(
        static_cast<double>(kQuads) * state.iterations() / 1000.0, benchmark::Counter::kIsRate);
}

void BM_RecordMerged(benchmark::State& state) {
    Record(state, false);
}
void BM_RecordTextureEveryQuad(benchmark::State& state) {
    Record(state, true);
}

void BM_DialogueScreenReplay(benchmark::State& state) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    static GptTexture* background = MakeTexture("background", 1920, 1080);
    static GptTexture* left = MakeTexture("left", 700, 1000);
    static GptTexture* right = MakeTexture("right", 700, 1000);
    static GptTexture* window = MakeTexture("window", 256, 256);
    static GptTexture* glyphs = MakeTexture("glyphs", 1024, 1024);
    double record = 0, submit = 0, arena = 0;
    for (auto _ : state) {
        const double cpu0 = ThreadCpuMicroseconds();
        BeginLayer();
        gptSetDepthState(kPrimDepthPass, 0);
        DrawQuad(0, 0, 1920, 1080, background);
        DrawQuad(160, 80, 700, 1000, left);
        DrawQuad(1060, 80, 700, 1000, right);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                DrawQuad(100 + column * 573.0f, 760 + row * 96.0f, 573, 96, window);
        DrawQuad(120, 700, 360, 64, window);
        for (int i = 0; i < 160; ++i)
            DrawQuad(140 + (i % 40) * 42.0f, 790 + (i / 40) * 52.0f, 40, 48, glyphs);
        DrawQuad(0, 0, 1920, 1080, nullptr, 0.5f);
        gptFlush();
        const double cpu1 = ThreadCpuMicroseconds();
        arena = static_cast<double>(gPrimContext->commands.write - gPrimContext->commands.base);
        gfxSetRenderTarget(nullptr, nullptr, nullptr, 0);
        gfxClear(0);
        PrimReplayLayer(3);
        gfxEndRenderTarget();
        gfxEndFrame();  // ends with glFlush, then the renderer's frame reset
        const double cpu2 = ThreadCpuMicroseconds();
        glFinish();
        gfxEndShaderSet();
        record += cpu1 - cpu0;
        submit += cpu2 - cpu1;
    }
    state.counters["record_cpu_us"] =
        benchmark::Counter(record, benchmark::Counter::kAvgIterations);
    state.counters["submit_cpu_us"] =
        benchmark::Counter(submit, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_RecordMerged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordTextureEveryQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogueScreenReplay)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();

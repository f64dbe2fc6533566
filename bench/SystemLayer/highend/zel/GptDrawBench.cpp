// The dialogue screen of bench_device drawn as the game draws it: the background and
// the two character pictures as sprites, the 9 window frame quads and the name plate
// as quads, 160 glyphs as fan quads through gptDrawPrimitive and the fade as an
// untextured quad, all with pool textures; then replayed through the whole render
// pipeline as the frame loop drives it (orders' update, swap, render, frame end,
// present) and followed by the pool's upkeep; once changing from frame to frame and
// once standing still, beside the reference frame of a bare clear and blit
// (support/FrameBench.h has the counters). "record_cpu_us" is the main thread's CPU
// time for the recording. The main targets' samples follow VELMORA_MSAA as in the
// game: run once with 2 and once with 0.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "ApplicationLayer/Win32/AppMain.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MatrixStack.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "platform/win32/Win32Resource.h"
#include "support/FrameBench.h"

namespace {

struct Screen {
    int samples;  // the main targets' sample code
    GptTexture* background;
    GptTexture* left;
    GptTexture* right;
    GptTexture* window;
    GptTexture* glyphs;
};

// The start-up's steps up to the render environment, the renderer with its pool and
// the screen's textures, once; null without OpenGL.
const Screen* DialogueScreen() {
    static const Screen* screen = []() -> const Screen* {
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_SHOWDEFAULT, 101, u"velmora draw2d bench");
        const DisplayDesc display = {1920, 1080, 1920, 1080, 3, 6, 0x10002, 0};
        if (!libWinInitialize(1920.0f, 1080.0f, 1920.0f, 1080.0f) || !gfxCreateGpuMemLock() ||
            !gfxCreateGraphicsDevice() || !gfxInitializeDevice(&display) ||
            !gfxCreateMatrixStack() || !CreateSceneGraph() || !gptInit(1920, 1080))
            return nullptr;
        const uint32_t code =
            MainTargetSampleCode(std::getenv("VELMORA_MSAA"), libWinGetGlRenderer());
        const RenderTargetDesc main = {1920, 1080, 6, code, 0x10002};
        const RenderTargetDesc shadow = {1024, 1024, 0, 0, 0};
        if (!RenderEnvInitialize(&main, &shadow)) return nullptr;
        static Screen s = {static_cast<int>(code),
                           gptCreateTexture("background", 1920, 1080),
                           gptCreateTexture("left", 700, 1000),
                           gptCreateTexture("right", 700, 1000),
                           gptCreateTexture("window", 256, 256),
                           gptCreateTexture("glyphs", 1024, 1024)};
        for (GptTexture* texture : {s.background, s.left, s.right, s.window, s.glyphs})
            if (!gptIsTextureReady(texture)) return nullptr;
        return &s;
    }();
    return screen;
}

void DrawSprite(GptTexture* texture, float x, float y, float w, float h) {
    GptSprite sprite;
    gptSpriteInit(&sprite, w, h);
    gptSpriteSetTexture(&sprite, texture, 0, 0, 0, 0);
    gptDrawSprite(&sprite, x + w * 0.5f, y + h * 0.5f, 0.0f);
}

void DrawQuad(GptTexture* texture, float x, float y, float w, float h, float alpha = 1.0f) {
    GptQuad quad;
    gptQuadInit(&quad, 256, 256);
    gptQuadSetDstRect(&quad, x, y, w, h);
    gptQuadSetSrcRect(&quad, 0, 0, 64, 64);
    gptQuadSetAlpha(&quad, alpha);
    gptQuadDraw(&quad, texture, 0);
}

void DrawGlyph(GptTexture* page, float x, float y) {
    const PrimVertex fan[4] = {{x, y, 0, 1, 1, 1, 1, 1, 0, 0},
                               {x + 40, y, 0, 1, 1, 1, 1, 1, 0.04f, 0},
                               {x + 40, y + 48, 0, 1, 1, 1, 1, 1, 0.04f, 0.05f},
                               {x, y + 48, 0, 1, 1, 1, 1, 1, 0, 0.05f}};
    gptDrawPrimitive(kPrimTriangleFan, fan, 2, page);
}

void Record(const Screen& s, float fade) {
    PrimSetMode(1, 3);
    gptResetViewMatrix();
    gptSetCullMode(kPrimCullOff);
    gptSetDepthState(kPrimDepthPass, 0);
    gptSetBlendMode(kPrimBlendMix);
    DrawSprite(s.background, 0, 0, 1920, 1080);
    DrawSprite(s.left, 160, 80, 700, 1000);
    DrawSprite(s.right, 1060, 80, 700, 1000);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            DrawQuad(s.window, 100 + column * 573.0f, 760 + row * 96.0f, 573, 96);
    DrawQuad(s.window, 120, 700, 360, 64);
    for (int i = 0; i < 160; ++i)
        DrawGlyph(s.glyphs, 140 + (i % 40) * 42.0f, 790 + (i / 40) * 52.0f);
    DrawQuad(nullptr, 0, 0, 1920, 1080, fade);
    gptFlush();
}

// The frames of the dialogue screen; `changing` fades the last quad between two
// levels from frame to frame, so that every frame is drawn anew, as while a line
// types itself out; without it every frame after the first equals the one before.
void DialogueFrames(benchmark::State& state, bool changing) {
    const Screen* screen = DialogueScreen();
    if (screen == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    state.SetLabel(std::string(screen->samples ? "four samples" : "no multisampling") + ", " +
                   libWinGetGlRenderer());
    framebench::FrameCost cost;
    double record = 0;
    int frame = 0;
    for (auto _ : state) {
        cost.Begin();
        PrimBeginFrame();
        const double cpu0 = framebench::CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        Record(*screen, changing && (++frame & 1) ? 0.52f : 0.5f);
        record += framebench::CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        SceneGraphUpdate();
        RenderEnvSwap();
        SceneGraphRender();
        gfxEndFrame();  // ends with glFlush, then the renderer's frame reset
        cost.Submitted();
        libWinPresent();
        gptUpdateTexturePool();
        cost.End();
    }
    cost.Report(state);
    state.counters["record_cpu_us"] = benchmark::Counter(record, benchmark::Counter::kAvgIterations);
}

void BM_BareClearAndBlit(benchmark::State& state) {
    if (DialogueScreen() == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    framebench::BareClearAndBlit(state);
}

void BM_DialogueScreen(benchmark::State& state) {
    DialogueFrames(state, true);
}

void BM_UnchangingDialogueScreen(benchmark::State& state) {
    DialogueFrames(state, false);
}

}  // namespace

BENCHMARK(BM_BareClearAndBlit)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_UnchangingDialogueScreen)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_DialogueScreen)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK_MAIN();

// A typical dialogue screen submitted through the device's built-in sets into the
// offscreen target, then the frame end: a 1920x1080 background, two character
// pictures of 700x1000, a window of 9 frame quads from one texture, a name plate,
// 160 glyph quads from one glyph page and a full-screen black quad at half alpha.
// "submit_cpu_us" is the main thread's CPU time up to the frame end's glFlush,
// "raster_wall_us" the wall time of the glFinish after it. The bare frame (clear and
// blit) stands beside it.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MatrixStack.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "platform/win32/Win32Resource.h"

namespace {

struct Vertex {
    float x, y, z;
    float u, v;
    uint8_t rgba[4];
};

double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// A quad in virtual-screen pixels (top-left origin) as two triangles.
void AddQuad(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices, float x, float y, float w, float h,
             uint8_t alpha = 255) {
    const auto ndcX = [](float px) { return px / 960.0f - 1.0f; };
    const auto ndcY = [](float py) { return 1.0f - py / 540.0f; };
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    vertices.push_back({ndcX(x), ndcY(y + h), 0.5f, 0, 1, {255, 255, 255, alpha}});
    vertices.push_back({ndcX(x + w), ndcY(y + h), 0.5f, 1, 1, {255, 255, 255, alpha}});
    vertices.push_back({ndcX(x + w), ndcY(y), 0.5f, 1, 0, {255, 255, 255, alpha}});
    vertices.push_back({ndcX(x), ndcY(y), 0.5f, 0, 0, {255, 255, 255, alpha}});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + i));
}

CTexture* MakeTexture(const char* name, uint32_t width, uint32_t height) {
    CTexture* texture = CTexture::CreateColor(name, nullptr, 1);
    const uint8_t anything = 0;
    if (!texture || !texture->CreateSurface(&anything, 6, width, height, 1)) return nullptr;
    auto* pixels = static_cast<uint8_t*>(texture->LockLayer(0, 1));
    for (size_t i = 0; pixels && i < static_cast<size_t>(width) * height * 4; ++i) pixels[i] = static_cast<uint8_t>(i);
    texture->UnlockLayer(0);
    return texture;
}

struct Draw {
    CTexture* texture;  // null: the flat set
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

struct Screen {
    CShaderSet* textured = nullptr;
    CShaderSet* flat = nullptr;
    std::vector<Draw> draws;
    bool ready = false;
};

Screen& DialogueScreen() {
    static Screen screen = [] {
        Screen s;
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"velmora device bench");
        const DisplayDesc display = {1920, 1080, 1920, 1080, 3, 6, 0x10002, 0};
        if (!libWinInitialize(1920.0f, 1080.0f, 1920.0f, 1080.0f) || !gfxCreateGpuMemLock() ||
            !gfxCreateGraphicsDevice() || !gfxInitializeDevice(&display) || !gfxCreateMatrixStack()) {
            return s;
        }
        s.textured = gfxFindShaderSetByName("draw2dtex");
        s.flat = gfxFindShaderSetByName("draw2dflat");
        const auto add = [&](CTexture* texture, auto fill) {
            Draw draw{texture, {}, {}};
            fill(draw);
            s.draws.push_back(std::move(draw));
        };
        add(MakeTexture("background", 1920, 1080), [](Draw& d) { AddQuad(d.vertices, d.indices, 0, 0, 1920, 1080); });
        add(MakeTexture("left", 700, 1000), [](Draw& d) { AddQuad(d.vertices, d.indices, 160, 80, 700, 1000); });
        add(MakeTexture("right", 700, 1000), [](Draw& d) { AddQuad(d.vertices, d.indices, 1060, 80, 700, 1000); });
        CTexture* frame = MakeTexture("window", 256, 256);
        add(frame, [](Draw& d) {
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    AddQuad(d.vertices, d.indices, 100 + column * 573.0f, 760 + row * 96.0f, 573, 96);
                }
            }
        });
        add(frame, [](Draw& d) { AddQuad(d.vertices, d.indices, 120, 700, 360, 64); });
        add(MakeTexture("glyphs", 1024, 1024), [](Draw& d) {
            for (int i = 0; i < 160; ++i) AddQuad(d.vertices, d.indices, 140 + (i % 40) * 42.0f, 790 + (i / 40) * 52.0f, 40, 48);
        });
        add(nullptr, [](Draw& d) { AddQuad(d.vertices, d.indices, 0, 0, 1920, 1080, 128); });
        s.ready = s.textured && s.flat;
        return s;
    }();
    return screen;
}

// Into the offscreen target: clear, the screen's draws, then the frame end.
void SubmitFrame(const Screen& screen, bool withDraws) {
    gfxSetRenderTarget(nullptr, nullptr, nullptr, 0);
    gfxClear(0);
    if (withDraws) {
        gfxSetDepthFunc(kDepthAlways);
        for (const Draw& draw : screen.draws) {
            CShaderSet* set = draw.texture ? screen.textured : screen.flat;
            UploadStandardMatrices(set, 1);
            gfxSetVertexStream(0, draw.vertices.data());
            if (draw.texture) set->SetTexture(kSemanticTexture, "AlbedoTexture", draw.texture);
            gfxDrawIndexedTriangles(kIndex16, draw.indices.data(), static_cast<uint32_t>(draw.indices.size()));
        }
    }
    gfxEndRenderTarget();
    gfxEndFrame();  // ends with glFlush
}

void RunFrames(benchmark::State& state, bool withDraws) {
    Screen& screen = DialogueScreen();
    if (!screen.ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    double submit = 0, raster = 0;
    for (auto _ : state) {
        const double cpu0 = ThreadCpuMicroseconds();
        SubmitFrame(screen, withDraws);
        const double cpu1 = ThreadCpuMicroseconds();
        const auto wall0 = std::chrono::steady_clock::now();
        glFinish();
        const auto wall1 = std::chrono::steady_clock::now();
        gfxEndShaderSet();
        submit += cpu1 - cpu0;
        raster += std::chrono::duration<double, std::micro>(wall1 - wall0).count();
    }
    state.counters["submit_cpu_us"] = benchmark::Counter(submit, benchmark::Counter::kAvgIterations);
    state.counters["raster_wall_us"] = benchmark::Counter(raster, benchmark::Counter::kAvgIterations);
}

// A movie frame into its 1920x1080 texture, as the movie player does each frame: lock
// the layer, copy the frame's rows, unlock (the upload). Argument 1 releases the
// surface's pixel buffer after each upload, so each lock makes a new one; 0 keeps it.
void BM_MovieFrameUpload(benchmark::State& state) {
    if (!DialogueScreen().ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    static CTexture* texture = MakeTexture("movie", 1920, 1080);
    CSurface* surface = texture != nullptr ? texture->GetLayerSurface(0) : nullptr;
    if (surface == nullptr) {
        state.SkipWithError("no texture");
        return;
    }
    surface->SetReleasePixelBuffer(static_cast<uint8_t>(state.range(0)));
    const std::vector<uint8_t> frame(static_cast<size_t>(1920) * 1080 * 4, 0x5a);
    double cpu = 0;
    for (auto _ : state) {
        const double cpu0 = ThreadCpuMicroseconds();
        auto* pixels = static_cast<uint8_t*>(texture->LockLayer(0, 1));
        if (pixels != nullptr) std::copy(frame.begin(), frame.end(), pixels);
        texture->UnlockLayer(0);
        cpu += ThreadCpuMicroseconds() - cpu0;
        glFinish();
    }
    surface->SetReleasePixelBuffer(1);
    state.counters["main_cpu_us"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_DialogueScreen(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_BareFrame(benchmark::State& state) {
    RunFrames(state, false);
}

}  // namespace

BENCHMARK(BM_DialogueScreen)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MovieFrameUpload)->Arg(1)->Arg(0)->ArgName("release")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();

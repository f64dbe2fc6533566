// Text objects: the layout of 1,000 characters and of a talk-window page of 200
// (mixed two-byte and Latin text with colour and ruby tags), the draw of 1,000 visible
// glyphs with a warm glyph cache (recorded into the primitive layers, never replayed),
// and a plain copy of the same bytes for reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "ffu/FfuWriter.h"

namespace {

constexpr uint32_t kFirstWide = 0x889F;  // Shift-JIS two-byte codes from here
constexpr uint32_t kWideCount = 94;

// The window system with slot 0 holding ASCII and kWideCount two-byte glyphs, 32 high,
// on pages the renderer can draw with, and the shared text system bound to it.
struct World {
    std::vector<uint8_t> work;
    std::vector<uint8_t> heapBuffer;
    CLibAmasNamed heap;
    std::vector<uint8_t> file;
    GptTexture pages[kFontPageMax] = {};
    std::vector<uint8_t> pixels[kFontPageMax];
    char shaderStandIns[kPrimBlendCount];

    static uint8_t* Lock(uint32_t id, uintptr_t) {
        World& w = Get();
        const uint32_t index =
            id == kFontHalfWidthPageId ? wndGetFontSlot(0)->installedPageCount : id;
        return index < kFontPageMax && !w.pixels[index].empty() ? w.pixels[index].data() : nullptr;
    }
    static void Unlock(uint32_t, uintptr_t) {}

    World() : work(wndWorkSize(nullptr)), heapBuffer(16 << 20) {
        heap.Create(kAmasKindPlain, heapBuffer.data(), heapBuffer.size(), 64, "bench");
        WindowSystemInit init{};
        init.work = work.data();
        init.size = static_cast<uint32_t>(work.size());
        init.heap = &heap;
        init.screenWidth = 1920;
        init.screenHeight = 1080;
        wndInit(&init);
        ffu::Font font;
        font.height = 32;
        for (uint32_t c = 0x20; c < 0x7F; ++c)
            font.glyphs.push_back(ffu::SyntheticGlyph(c, 16, 32));
        for (uint32_t i = 0; i < kWideCount; ++i)
            font.glyphs.push_back(ffu::SyntheticGlyph(kFirstWide + i, 32, 32));
        file = ffu::Write(font, nullptr);
        wndFontInstall(0, file.data(), file.size(), 1024, 1024, 1);
        FontSlot* slot = wndGetFontSlot(0);
        for (uint32_t i = 0; i < kFontPageMax; ++i) {
            if (slot->textures[i] == nullptr) continue;
            pages[i].descriptor.width = pages[i].descriptor.height = 1024;
            std::snprintf(pages[i].descriptor.name, sizeof pages[i].descriptor.name, "page%u", i);
            pixels[i].assign(size_t{1024} * 1024 * 4, 0);
            slot->textures[i] = &pages[i];
        }
        slot->SetPageCallbacks(Lock, 0);
        slot->SetUnlockCallback(Unlock);
        TextSystemInit(GetSharedTextSystem());
        PrimInit(1 << 20, 8 << 20, 4 << 20);
        for (int mode = 0; mode < kPrimBlendCustom; ++mode)
            gPrimShaderSets[1][1][mode] = reinterpret_cast<CShaderSet*>(&shaderStandIns[mode]);
        StartFrame();
    }
    static World& Get() {
        static World world;
        return world;
    }
    static void StartFrame() {
        PrimResetFrame();
        PrimBeginFrame();
        PrimSetMode(1, 3);
        gptSetBlendMode(kPrimBlendMix);
    }
};

// characters of text: runs of two-byte characters and Latin words, a colour change
// every 40 characters and a ruby every 100.
std::string Text(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) {
        if (i % 100 == 50) {
            text += "#Ruby[\x88\x9F\x88\xA0,ab]";
            i += 3;
            continue;
        }
        if (i % 40 == 0) text += i % 80 == 0 ? "#Color[3]" : "#Color[99]";
        if ((i / 8) % 2 == 0) {
            const uint32_t code = kFirstWide + static_cast<uint32_t>(i) % kWideCount;
            text += static_cast<char>(code >> 8);
            text += static_cast<char>(code & 0xFF);
        } else {
            text += static_cast<char>('a' + i % 26);
        }
    }
    return text;
}

AdvTextParam Params() {
    AdvTextParam p = kTextEngineDefaults;
    p.fontSize = 40;
    p.revealDelay = 1.0f;
    return p;
}

void BM_Layout(benchmark::State& state) {
    World::Get();
    const std::string text = Text(static_cast<int>(state.range(0)));
    const AdvTextParam p = Params();
    TextObject* object = TextCreate(GetSharedTextSystem(), &p, "bench");
    for (auto _ : state) {
        SetText(object, text.c_str());
        benchmark::DoNotOptimize(object->glyphCount);
    }
    state.counters["glyphs"] = object->glyphCount;
    TextDestroy(object);
}
BENCHMARK(BM_Layout)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every glyph shown; the recorded frame is dropped every 16 draws, untimed.
void BM_Draw1000(benchmark::State& state) {
    World::Get();
    const std::string text = Text(1000);
    const AdvTextParam p = Params();
    TextObject* object = TextCreate(GetSharedTextSystem(), &p, "bench");
    SetText(object, text.c_str());
    TextRevealAll(object);
    Matrix44 matrix;
    BuildTransformMatrixInto(&matrix, 100, 100, 0, 0, 0, 0, 1, 1, 1);
    int drawn = 0;
    for (auto _ : state) {
        TextDrawEx(kTextDrawExtraPass, object, 1, 1, 1, 1, 0, &matrix);
        if (++drawn % 16 == 0) {
            state.PauseTiming();
            World::StartFrame();
            wndFontTick();
            state.ResumeTiming();
        }
    }
    state.counters["glyphs"] = object->glyphCount;
    World::StartFrame();
    TextDestroy(object);
}
BENCHMARK(BM_Draw1000)->Unit(benchmark::kMicrosecond);

void BM_CopyReference(benchmark::State& state) {
    const std::string text = Text(1000);
    std::vector<char> copy(text.size() + 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), text.c_str(), text.size() + 1);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyReference);

}  // namespace

BENCHMARK_MAIN();

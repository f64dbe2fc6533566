// The glyph cache: a hit of a cached 16-bit code (code index) and of a UTF-8 code
// (through the hash beside the entries, at several fill levels), and a miss that rasterises
// a 32-pixel glyph into a cell of a 32-bit page.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "SystemLayer/highend/zel/window/FontSlot.h"
#include "ffu/FfuWriter.h"

namespace {

struct Cache {
    std::vector<uint8_t> file;
    std::unique_ptr<FontSlot> slot = std::make_unique<FontSlot>();
    std::vector<GlyphCacheEntry> entries;
    std::vector<uint8_t> page;

    static uint8_t* Lock(uint32_t, uintptr_t user) {
        return reinterpret_cast<Cache*>(user)->page.data();
    }
    // glyphs codes from first, kind 0 or 1, 32 pixels, on one 2048 x 1024 page.
    Cache(uint8_t kind, uint32_t first, uint32_t glyphs) {
        ffu::Font font;
        font.format = 3;
        font.height = 32;
        font.codeKind = kind;
        for (uint32_t i = 0; i < glyphs; ++i) font.glyphs.push_back(ffu::SyntheticGlyph(first + i, 32, 32));
        file = ffu::Write(font, nullptr);
        slot->Clear();
        slot->Open(file.data(), file.size());
        slot->SetPageCallbacks(Lock, reinterpret_cast<uintptr_t>(this));
        slot->SetPageGeometry(2048, 1024, 32, 1);
        page.assign(size_t{2048} * 1024 * 4, 0);
        entries.resize(slot->GetCacheSize() / sizeof(GlyphCacheEntry));
        slot->SetCacheBuffer(entries.data());
    }
    void Fill(uint32_t first, uint32_t count) {
        int32_t reference, width;
        for (uint32_t i = 0; i < count; ++i) slot->GetGlyph(first + i, &reference, &width);
    }
};

void BM_HitCodeIndex(benchmark::State& state) {
    Cache cache(0, 0x8140, 900);
    cache.Fill(0x8140, 900);
    int32_t reference, width;
    uint32_t i = 0;
    for (auto _ : state) {
        cache.slot->GetGlyph(0x8140 + (i++ % 900), &reference, &width);
        benchmark::DoNotOptimize(reference);
    }
}
BENCHMARK(BM_HitCodeIndex);

// The code looked up is the last entry made (the worst case of a scan of the entries).
void BM_HitUtf8(benchmark::State& state) {
    const auto inUse = static_cast<uint32_t>(state.range(0));
    Cache cache(1, 0xE4B880, inUse);
    cache.Fill(0xE4B880, inUse);
    int32_t reference, width;
    for (auto _ : state) {
        cache.slot->GetGlyph(0xE4B880 + inUse - 1, &reference, &width);
        benchmark::DoNotOptimize(reference);
    }
}
BENCHMARK(BM_HitUtf8)->Arg(16)->Arg(256)->Arg(1024)->Arg(1900);

// A miss: the cache is emptied by hand so that every lookup rasterises.
void BM_MissRasterise32(benchmark::State& state) {
    Cache cache(0, 0x8140, 64);
    int32_t reference, width;
    uint32_t i = 0;
    for (auto _ : state) {
        cache.slot->GetGlyph(0x8140 + (i++ % 64), &reference, &width);
        if ((i % 64) == 0) {
            state.PauseTiming();
            cache.slot->ResetCache();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(reference);
    }
}
BENCHMARK(BM_MissRasterise32);

}  // namespace

BENCHMARK_MAIN();

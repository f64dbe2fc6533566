// PVRTC decoding of a 1024x1024 image, in bytes of RGBA output a second, with the
// Morton deswizzle that creation runs before it on the same image's blocks (and on a
// 32-bit image of the same size) measured beside it.
#include <benchmark/benchmark.h>

#include <vector>

#include "SystemLayer/highend/zel/TidSwizzle.h"
#include "platform/pvrtc/PvrtcDecoder.h"
#include "tid/TidWriter.h"

namespace {

constexpr uint32_t kSize = 1024;

tid::Picture Picture() {
    tid::Picture p;
    p.width = p.height = kSize;
    p.rgba.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            uint8_t* t = &p.rgba[(static_cast<size_t>(y) * kSize + x) * 4];
            t[0] = static_cast<uint8_t>(x);
            t[1] = static_cast<uint8_t>(y);
            t[2] = static_cast<uint8_t>((x * y) >> 8);
            t[3] = static_cast<uint8_t>(x ^ y);
        }
    return p;
}

const tid::Picture& Source() {
    static const tid::Picture picture = Picture();
    return picture;
}

void Decode(benchmark::State& state, bool twoBits, bool second) {
    const std::vector<uint8_t> blocks = tid::EncodePvrtc(Source(), twoBits, second);
    std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            PvrtcDecode(blocks.data(), blocks.size(), kSize, kSize, twoBits, second, rgba.data(), rgba.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rgba.size()));
}

void BM_PvrtcI4(benchmark::State& state) { Decode(state, false, false); }
void BM_PvrtcI2(benchmark::State& state) { Decode(state, true, false); }
void BM_PvrtcII4(benchmark::State& state) { Decode(state, false, true); }

// The deswizzle of the 4-bit blocks (256 x 256 elements of 64 bits), in bytes moved.
void BM_DeswizzleBlocks(benchmark::State& state) {
    const std::vector<uint8_t> blocks = tid::EncodePvrtc(Source(), false, false);
    std::vector<uint8_t> out(blocks.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DeswizzleTexture(out.data(), out.size(), blocks.data(), blocks.size(), kSize / 4, kSize / 4, 64));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

// The deswizzle of the image as 32-bit texels.
void BM_DeswizzleRgba(benchmark::State& state) {
    std::vector<uint8_t> out(Source().rgba.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeswizzleTexture(out.data(), out.size(), Source().rgba.data(), Source().rgba.size(),
                                                  kSize, kSize, 32));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

BENCHMARK(BM_PvrtcI4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PvrtcI2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PvrtcII4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeswizzleBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeswizzleRgba)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Huffman decoding speed on text-like and texture-like data, with zlib's inflate
// of the same data beside it for reference.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "SystemLayer/highend/loader/Huffman.h"
#include "pack/PackWriter.h"

namespace {

// Generates two deterministic 4 MiB inputs, one of repeated words and one of noisy gradients, and
// times two decoders on them. Huffman and Inflate each take a generator function, encode its
// output once before the timed loop, and then decode into the same output buffer on every
// iteration. The result is compared with the input only after the loop, so checking costs no
// measured time. Throughput counts decoded bytes, and the ratio counter is coded size over
// original size, so smaller means tighter.
constexpr size_t kSize = 4 << 20;
// 131072 bytes, so the 4 MiB input is exactly 32 times this size.
constexpr uint32_t kBlockSize = 0x20000;

std::vector<uint8_t> TextLike() {
    static const char* const kWords[] = {
        "the ",    "cherry ", "blossom ", "falls ",    "softly, ",  "and ",      "she ",
        "smiled ", "at ",     "him. ",    "\r\n",      "quietly ",  "night ",    "rain ",
        "#voice ", "<br>",    "100 ",     "\"Yes.\" ", "wait(30) ", "bg_school "};
    std::vector<uint8_t> out;
    uint32_t state = 12345;
    while (out.size() < kSize) {
        state = state * 1664525u + 1013904223u;
        // The modulus must equal the number of entries in kWords. The inner size check cuts the
        // last word short so that the output is exactly kSize bytes.
        for (const char* p = kWords[(state >> 16) % 20]; *p && out.size() < kSize; ++p)
            out.push_back(*p);
    }
    return out;
}

// A 1024 x 1024 RGBA picture: smooth gradients with a little grain, opaque.
std::vector<uint8_t> TextureLike() {
    std::vector<uint8_t> out(kSize);
    uint32_t state = 99;
    for (size_t y = 0; y < 1024; ++y)
        for (size_t x = 0; x < 1024; ++x) {
            // A xorshift step; the state must start nonzero, because zero would stay zero for
            // ever.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Gives -3 to 4, one value shared by the three colour channels of a pixel.
            const int grain = static_cast<int>(state & 7) - 3;
            uint8_t* p = &out[(y * 1024 + x) * 4];
            // The mask wraps instead of clamping: at x = 0 a grain of -3 gives 253, and at x =
            // 1023 a grain of 4 gives 259, stored as 3.
            p[0] = static_cast<uint8_t>((x / 4 + grain) & 0xFF);
            p[1] = static_cast<uint8_t>((y / 4 + grain) & 0xFF);
            p[2] = static_cast<uint8_t>(((x + y) / 8 + grain) & 0xFF);
            p[3] = 0xFF;
        }
    return out;
}

void Huffman(benchmark::State& state, std::vector<uint8_t> (*make)()) {
    const std::vector<uint8_t> data = make();
    const std::vector<uint8_t> coded =
        pack::HuffmanEncodeDivided(data.data(), data.size(), kBlockSize);
    std::vector<uint8_t> out(data.size());
    CDivideHuffman decoder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            decoder.DecodeDivided(coded.data(), coded.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    if (out != data) state.SkipWithError("decoded data differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(coded.size()) / data.size();
}

void Inflate(benchmark::State& state, std::vector<uint8_t> (*make)()) {
    const std::vector<uint8_t> data = make();
    // Starts as the worst-case bound used to size the buffer; compress2 then replaces it with the
    // real length, which is why later code uses codedSize and not coded.size().
    uLongf codedSize = compressBound(data.size());
    std::vector<uint8_t> coded(codedSize);
    compress2(coded.data(), &codedSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        // Reset on every pass, since uncompress reads it as the buffer's capacity and overwrites
        // it with the decoded length.
        uLongf outSize = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, coded.data(), codedSize));
        benchmark::ClobberMemory();
    }
    if (out != data) state.SkipWithError("inflated data differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(codedSize) / data.size();
}

BENCHMARK_CAPTURE(Huffman, text, TextLike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Inflate, text, TextLike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Huffman, texture, TextureLike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Inflate, texture, TextureLike)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Huffman decoding speed, with references beside it on the same bytes: zlib's
// inflate of a default stream, zlib's inflate of a Huffman-only stream (the same
// kind of work as ours: codes alone, no matches) and memcpy. Our decoder runs on
// one thread and on every thread. Data: text-like words, script-like lines in code
// page 932, and random bytes (which nothing compresses).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLayer/Huffman.h"
#include "pack/PackWriter.h"

namespace {

constexpr size_t kSize = 8 << 20;
constexpr uint32_t kBlockSize = 0x20000;

uint32_t Next(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

std::vector<uint8_t> TextLike() {
    static const char* const kWords[] = {
        "the ",    "cherry ", "blossom ", "falls ",    "softly, ",  "and ",      "she ",
        "smiled ", "at ",     "him. ",    "\r\n",      "quietly ",  "night ",    "rain ",
        "#voice ", "<br>",    "100 ",     "\"Yes.\" ", "wait(30) ", "bg_school "};
    std::vector<uint8_t> out;
    uint32_t state = 12345;
    while (out.size() < kSize)
        for (const char* p = kWords[Next(&state) % 20]; *p && out.size() < kSize; ++p)
            out.push_back(static_cast<uint8_t>(*p));
    return out;
}

// Lines of a script: a command, a speaker and a line of Japanese text in code page
// 932 (hiragana, katakana and a few kanji), as the game's text files hold them.
std::vector<uint8_t> ScriptLike() {
    static const char* const kCommands[] = {"@msg ", "@voice v_", "@bg bg_", "@se se_", "@wait "};
    static const char* const kSpeakers[] = {"\x8D\xB2\x96\xEC", "\x90\xE7\x8F\x9F", "\x8E\x84"};
    std::vector<uint8_t> out;
    uint32_t state = 777;
    auto put = [&out](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
    while (out.size() < kSize) {
        put(kCommands[Next(&state) % 5]);
        put(std::to_string(Next(&state) % 4000));
        put(" \x81\x79");
        put(kSpeakers[Next(&state) % 3]);
        put("\x81\x7A\x81\x75");
        const uint32_t length = 8 + Next(&state) % 24;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t pick = Next(&state) % 16;
            if (pick < 10) {  // hiragana
                out.push_back(0x82);
                out.push_back(static_cast<uint8_t>(0x9F + Next(&state) % 83));
            } else if (pick < 13) {  // katakana
                out.push_back(0x83);
                out.push_back(static_cast<uint8_t>(0x40 + Next(&state) % 60));
            } else if (pick < 15) {  // kanji
                out.push_back(static_cast<uint8_t>(0x88 + Next(&state) % 8));
                out.push_back(static_cast<uint8_t>(0x9F + Next(&state) % 90));
            } else {
                put("\x81\x41");  // comma
            }
        }
        put("\x81\x76\r\n");
    }
    out.resize(kSize);
    return out;
}

std::vector<uint8_t> Random() {
    std::vector<uint8_t> out(kSize);
    uint32_t state = 99;
    for (auto& byte : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

void Finish(benchmark::State& state, size_t size, size_t coded, bool same) {
    if (!same) state.SkipWithError("decoded data differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["ratio"] = static_cast<double>(coded) / static_cast<double>(size);
}

void Huffman(benchmark::State& state, std::vector<uint8_t> (*make)(), unsigned threads) {
    const std::vector<uint8_t> data = make();
    const std::vector<uint8_t> coded =
        pack::HuffmanEncodeDivided(data.data(), data.size(), kBlockSize);
    std::vector<uint8_t> out(data.size());
    CDivideHuffman decoder;
    decoder.SetThreadCount(threads);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            decoder.DecodeDivided(coded.data(), coded.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    Finish(state, data.size(), coded.size(), out == data);
}

void Inflate(benchmark::State& state, std::vector<uint8_t> (*make)(), int strategy) {
    const std::vector<uint8_t> data = make();
    std::vector<uint8_t> coded(compressBound(data.size()));
    z_stream deflater{};
    deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, strategy);
    deflater.next_in = const_cast<uint8_t*>(data.data());
    deflater.avail_in = static_cast<uInt>(data.size());
    deflater.next_out = coded.data();
    deflater.avail_out = static_cast<uInt>(coded.size());
    deflate(&deflater, Z_FINISH);
    coded.resize(deflater.total_out);
    deflateEnd(&deflater);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        uLongf outSize = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, coded.data(), coded.size()));
        benchmark::ClobberMemory();
    }
    Finish(state, data.size(), coded.size(), out == data);
}

void Memcpy(benchmark::State& state, std::vector<uint8_t> (*make)()) {
    const std::vector<uint8_t> data = make();
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), data.size());
        benchmark::ClobberMemory();
    }
    Finish(state, data.size(), data.size(), out == data);
}

// On a shared machine the other processes' load shows in the mean; the minimum of
// the repetitions shows what the code itself does. Threads are timed by the clock.
double Minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void Shape(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(8)
        ->ComputeStatistics("min", Minimum)
        ->ReportAggregatesOnly(true);
}

#define VELMORA_HUFFMAN_BENCH(name, make)                                                     \
    BENCHMARK_CAPTURE(Huffman, name##_one_thread, make, 1)->Apply(Shape);                     \
    BENCHMARK_CAPTURE(Huffman, name##_all_threads, make, 0)->Apply(Shape);                    \
    BENCHMARK_CAPTURE(Inflate, name##_zlib_default, make, Z_DEFAULT_STRATEGY)->Apply(Shape);  \
    BENCHMARK_CAPTURE(Inflate, name##_zlib_huffman_only, make, Z_HUFFMAN_ONLY)->Apply(Shape); \
    BENCHMARK_CAPTURE(Memcpy, name##_memcpy, make)->Apply(Shape);

VELMORA_HUFFMAN_BENCH(text, TextLike)
VELMORA_HUFFMAN_BENCH(script, ScriptLike)
VELMORA_HUFFMAN_BENCH(random, Random)

}  // namespace

BENCHMARK_MAIN();

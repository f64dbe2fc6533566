// The movie path on 1920x1080 movies made by the movie writer: frames a second that
// the decoder decodes, converts and copies (the demo's codec, and an intra-only codec
// beside it), against the display rate of 60 and the movie's own 30; and the main
// thread's time of one video-player step with the frame copy into a texture's rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DeviceLayer/DShow.h"
#include "movie/MovieWriter.h"
#include "platform/bink/Bink.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr uint32_t kFrames = 60;

uint64_t gNow = 0;
uint64_t Clock() {
    return gNow;
}

// The movie of the codec, written once into the temporary folder.
const std::string& Movie(MovieVideoCodec codec) {
    static std::string paths[3];
    std::string& path = paths[static_cast<int>(codec)];
    if (path.empty()) {
        path = "/tmp/velmora-bench-movie-" + std::to_string(getpid()) + "-" +
               std::to_string(static_cast<int>(codec)) + ".mkv";
        MovieSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frames = kFrames;
        spec.video = codec;
        spec.audio = MovieAudioCodec::None;
        if (!WriteMovie(spec, path, nullptr)) path.clear();
    }
    return path;
}

// Decode, convert and copy: each step is given a clock one movie frame later.
void DecodeConvertCopy(benchmark::State& state, MovieVideoCodec codec) {
    BinkSetClock(Clock);
    const std::string& path = Movie(codec);
    if (path.empty()) {
        state.SkipWithError("no movie");
        return;
    }
    DShow player;
    std::vector<uint8_t> texture(static_cast<size_t>(kWidth) * 4 * kHeight);
    int64_t frames = 0;
    for (auto _ : state) {
        if (player.GetState() == kDShowClosed) {
            state.PauseTiming();
            gNow = 0;
            player.Open(path.c_str(), nullptr);
            state.ResumeTiming();
        }
        gNow += 1000000 / 30;
        player.Step();
        if (const uint8_t* frame = player.GetFrameBuffer())
            for (uint32_t row = 0; row < kHeight; ++row)
                std::copy_n(frame + static_cast<size_t>(row) * player.GetRowPitch(), kWidth * 4,
                            texture.data() + static_cast<size_t>(row) * kWidth * 4);
        ++frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["display_rate"] = 60;
    state.counters["movie_rate"] = 30;
    BinkSetClock(nullptr);
}

void BM_MovieMpeg4(benchmark::State& state) {
    DecodeConvertCopy(state, MovieVideoCodec::Mpeg4);
}
void BM_MovieMjpegIntraOnly(benchmark::State& state) {
    DecodeConvertCopy(state, MovieVideoCodec::Mjpeg);
}
BENCHMARK(BM_MovieMpeg4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovieMjpegIntraOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int codec = 0; codec < 2; ++codec) std::remove(Movie(static_cast<MovieVideoCodec>(codec)).c_str());
    return 0;
}

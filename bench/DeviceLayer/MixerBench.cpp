// The sound engine mixing looping cues into SDL's disk driver with no delay, so the
// mixer runs as fast as it can: CPU time per voice per second of audio, and seconds
// of audio mixed per second of CPU (the real-time ratio).
#include <FACT.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "xact/XactWriter.h"

namespace {

// Owns the buffers handed to the engine by address. Returning the struct from its initialiser
// keeps those addresses valid, since moving a vector hands over its heap block.
struct Mixer {
    std::filesystem::path folder;
    std::string rawFile;
    FACTAudioEngine* engine = nullptr;
    FACTSoundBank* memorySounds = nullptr;
    FACTSoundBank* streamSounds = nullptr;
    std::vector<uint8_t> settings, memoryWaves, memoryBank, streamBank;
};

// CPU time summed over the threads of the process, so work done on an audio thread counts as well
// as the caller's. Time spent asleep adds nothing.
double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Gives 0 when the file can't be examined, for instance because it does not exist yet.
uint64_t FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// One engine for the whole run, its banks written by the fixture writers.
Mixer& TheMixer() {
    static Mixer mixer = [] {
        Mixer m;
        m.folder = std::filesystem::temp_directory_path() / ("velmora-mixer-" + std::to_string(getpid()));
        std::filesystem::create_directories(m.folder);
        m.rawFile = (m.folder / "out.raw").string();
        // The exit handler captures nothing and so can only reach the path through a static. It is
        // registered after the static is built, hence runs before its destruction.
        static const std::filesystem::path folder = m.folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        // These must be set before the audio output opens, because SDL reads them when it picks a
        // driver and opens the device. The final 1 replaces values inherited from the shell.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_DISKAUDIOFILE", m.rawFile.c_str(), 1);
        const xact::GlobalSettings gs = xact::WriteGlobalSettings();
        const std::vector<xact::Cue> cues = {{"loop", 0, xact::kLoopForever}};
        m.memoryWaves = xact::WriteWaveBank("Memory", {xact::MakeSine("loop", {440, 660}, 0.5, 2, 0.1)}, false);
        m.memoryBank = xact::WriteSoundBank("Memory", "Memory", cues, gs.volumeCurveCode);
        const auto streamWaves = xact::WriteWaveBank("Stream", {xact::MakeSine("loop", {330, 550}, 2.0, 2, 0.1)}, true);
        m.streamBank = xact::WriteSoundBank("Stream", "Stream", cues, gs.volumeCurveCode);
        const std::string streamPath = (m.folder / "Stream.xwb").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened again for streaming below.
        std::ofstream(streamPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(streamWaves.data()), static_cast<std::streamsize>(streamWaves.size()));

        if (!AudioOutputOpen() || FACTCreateEngine(0, &m.engine) != 0) std::abort();
        m.settings = gs.bytes;
        FACTRuntimeParameters params{};
        params.lookAheadTime = 250;
        params.pGlobalSettingsBuffer = m.settings.data();
        params.globalSettingsBufferSize = static_cast<uint32_t>(m.settings.size());
        params.pXAudio2 = AudioOutputEngine();
        params.pMasteringVoice = AudioOutputMasteringVoice();
        FACTWaveBank* waves = nullptr;
        FACTStreamingParameters stream{FAudio_fopen(streamPath.c_str()), 0, 0, 64};
        // The chain stops at the first failure, so the order matters: the engine first, then each
        // wave bank ahead of the sound bank that names it. Both wave banks share one handle
        // variable, as nothing uses the handle later.
        if (FACTAudioEngine_Initialize(m.engine, &params) != 0 ||
            FACTAudioEngine_CreateInMemoryWaveBank(m.engine, m.memoryWaves.data(),
                                                   static_cast<uint32_t>(m.memoryWaves.size()), 0, 0, &waves) != 0 ||
            FACTAudioEngine_CreateSoundBank(m.engine, m.memoryBank.data(),
                                            static_cast<uint32_t>(m.memoryBank.size()), 0, 0, &m.memorySounds) != 0 ||
            FACTAudioEngine_CreateStreamingWaveBank(m.engine, &stream, &waves) != 0 ||
            FACTAudioEngine_CreateSoundBank(m.engine, m.streamBank.data(),
                                            static_cast<uint32_t>(m.streamBank.size()), 0, 0, &m.streamSounds) != 0)
            std::abort();
        return m;
    }();
    return mixer;
}

// Plays voices looping cues from the bank, then measures for a fifth of a second of
// wall time per iteration how much audio was mixed and how much CPU it took.
void Mix(benchmark::State& state, bool streaming) {
    Mixer& m = TheMixer();
    const int voices = static_cast<int>(state.range(0));
    std::vector<FACTCue*> cues(voices);
    for (FACTCue*& cue : cues)
        FACTSoundBank_Play(streaming ? m.streamSounds : m.memorySounds, 0, 0, 0, &cue);
    // Lets the voices get going outside the measured loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double audio = 0, cpu = 0;
    for (auto _ : state) {
        // The raw file is shared by the runs and keeps growing, so only the difference in size
        // across the window counts.
        const uint64_t bytes = FileSize(m.rawFile);
        const double cpuStart = CpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        // Pumps the engine about every 10 ms, at most some 20 times per window. The CPU cost of
        // these calls is part of the result.
        while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(200)) {
            FACTAudioEngine_DoWork(m.engine);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cpu += CpuSeconds() - cpuStart;
        // Takes 8 bytes per sample frame: at a rate of 48000, 384000 new bytes would be one second
        // of audio.
        audio += (FileSize(m.rawFile) - bytes) / (8.0 * kAudioOutputSampleRate);
    }
    // The engine outlives this run, so cues left playing would add their cost to the next one.
    for (FACTCue* cue : cues) FACTCue_Destroy(cue);
    state.counters["audio_s"] = audio;
    // With 16 voices, 10 s of audio and 0.2 s of CPU this gives 200000 / 160 = 1250, and the ratio
    // below is 50.
    state.counters["cpu_us_per_voice_per_audio_s"] = cpu * 1e6 / (voices * audio);
    state.counters["realtime_ratio"] = audio / cpu;
}

void BM_MixInMemory(benchmark::State& state) { Mix(state, false); }
void BM_MixStreaming(benchmark::State& state) { Mix(state, true); }

// The argument is the number of voices. Ten fixed iterations of 200 ms make about two seconds of
// measuring per run.
BENCHMARK(BM_MixInMemory)->Arg(1)->Arg(16)->Arg(64)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixStreaming)->Arg(3)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

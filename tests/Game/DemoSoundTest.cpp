// The demo as a player hears it: the game runs in the demo's working folder under
// SDL's disk audio driver for a few seconds, and the samples it mixed are read back:
// first the opening movie's tone, then the start part's music.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "support/PackFixtures.h"

#if !defined(VELMORA_GAME_BINARY) || !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_GAME_BINARY and VELMORA_DEMO_FOLDER name the game and its working folder"
#endif

namespace {

constexpr double kRate = 48000;

// The rising zero crossings a second over frames [begin, end) of one channel.
double Frequency(const std::vector<float>& samples, int channel, size_t begin, size_t end) {
    size_t rising = 0;
    for (size_t f = begin + 1; f < end; ++f)
        rising += samples[2 * (f - 1) + channel] < 0 && samples[2 * f + channel] >= 0;
    return rising * kRate / (end - begin);
}

float Peak(const std::vector<float>& samples, int channel, size_t begin, size_t end) {
    float peak = 0;
    for (size_t f = begin; f < end; ++f) peak = std::max(peak, std::fabs(samples[2 * f + channel]));
    return peak;
}

// The game's exit status once it ends; one that has not ended within 20 s is made
// to report where it stands (the address sanitizer prints the stack of a fault)
// and is then killed, so that a hang fails the test instead of stalling the run.
int AwaitEnd(pid_t child) {
    int status = 0;
    for (int tick = 0; tick < 200; ++tick) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGSEGV);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return status;
}

constexpr double kMovieTone = 550;
constexpr double kMovieSeconds = 4;

TEST(DemoSoundTest, TheOpeningMovieIsHeardThenTheStartPartPlaysBgm01OnItsTwoChannels) {
    testpack::TempFolder sandbox;
    const std::string raw = sandbox / "out.raw";
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the game never outlives the test
        if (chdir(VELMORA_DEMO_FOLDER) != 0) _exit(90);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);
        setenv("XDG_DATA_HOME", sandbox.path().c_str(), 1);
        setenv("VELMORA_CLOUD_DIR", (sandbox / "cloud").c_str(), 1);
        // What the game leaves at exit is the business of the suites of its modules.
        setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
        execl(VELMORA_GAME_BINARY, VELMORA_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(91);
    }
    // The movie's tone comes first, for the movie's four seconds; the music begins
    // with the still after it, at the volume the boot set from the system data (on a
    // first run the engine's default of 30). Listen until three seconds more have been
    // mixed (at most half a minute of polling), then end the game and look at the
    // movie's second second and the last second.
    std::vector<float> samples;
    size_t begin = 0, end = 0, movie = 0;
    for (int poll = 0; poll < 60; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<uint8_t> bytes = testpack::ReadFile(raw);
        samples.resize(bytes.size() / 4);
        if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        const size_t frames = samples.size() / 2;
        size_t first = 0;
        while (first < frames && std::fabs(samples[2 * first]) < 1e-4f) ++first;
        if (first == frames || frames - first < static_cast<size_t>((kMovieSeconds + 3.5) * kRate))
            continue;
        movie = first + static_cast<size_t>(kRate);
        end = frames;
        begin = end - static_cast<size_t>(kRate);
        break;
    }
    kill(child, SIGTERM);
    const int status = AwaitEnd(child);
    ASSERT_TRUE(WIFEXITED(status)) << "the game did not end on SIGTERM: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GT(end, begin) << "less than the movie and three seconds were mixed";
    EXPECT_NEAR(Frequency(samples, 0, movie, movie + static_cast<size_t>(kRate)), kMovieTone, 6);
    EXPECT_NEAR(Frequency(samples, 1, movie, movie + static_cast<size_t>(kRate)), kMovieTone, 6);
    EXPECT_NEAR(Frequency(samples, 0, begin, end), 440, 6);
    EXPECT_NEAR(Frequency(samples, 1, begin, end), 660, 8);
    EXPECT_NEAR(Peak(samples, 0, begin, end), 0.4 * 0.30, 0.02);  // the tone at 0.4, music at 30
}

}  // namespace

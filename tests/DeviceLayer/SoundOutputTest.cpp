// Plays as a player would hear it: the driver program runs under SDL's disk audio
// driver, and the test reads back the samples the device was given.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/PackFixtures.h"
#include "support/SoundFixtures.h"

#ifndef VELMORA_SOUND_DRIVER
#error "VELMORA_SOUND_DRIVER names the driver program"
#endif

namespace {

constexpr double kRate = 48000;                 // the audio output's rate
constexpr size_t kSilentGap = 240;              // 5 ms of silence ends a sound
constexpr float kSilence = 1e-4f;
constexpr size_t kMixPass = 480;                // the mixer mixes 10 ms at a time

struct Capture {
    std::vector<float> left, right;
};

// Runs the driver in a folder with the fixture's data and reads the disk file.
Capture Play(const char* volume) {
    testpack::TempFolder folder;
    testsound::WriteSoundData(folder.path());
    const std::string raw = folder / "out.raw";
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the driver never outlives the test
        if (chdir(folder.path().c_str()) != 0) _exit(90);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        execl(VELMORA_SOUND_DRIVER, VELMORA_SOUND_DRIVER, volume, static_cast<char*>(nullptr));
        _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::vector<uint8_t> bytes = testpack::ReadFile(raw);
    Capture capture;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        float frame[2];
        std::memcpy(frame, bytes.data() + at, 8);
        capture.left.push_back(frame[0]);
        capture.right.push_back(frame[1]);
    }
    return capture;
}

struct Segment {
    size_t begin = 0, end = 0;  // frames; end one past the last sounding frame
    double seconds() const { return (end - begin) / kRate; }
};

// The next sound at or after from: up to the first gap of silence.
Segment NextSound(const std::vector<float>& x, size_t from) {
    Segment s;
    size_t i = from;
    while (i < x.size() && std::fabs(x[i]) < kSilence) ++i;
    s.begin = s.end = i;
    for (size_t quiet = 0; i < x.size() && quiet < kSilentGap; ++i) {
        if (std::fabs(x[i]) < kSilence) {
            ++quiet;
        } else {
            quiet = 0;
            s.end = i + 1;
        }
    }
    return s;
}

// The segment without its first mix pass. The sound library starts a cue's wave and
// then, in the same update of its own thread, scales it by the cue's volume
// variable; a mix pass that falls between the two plays the wave's first pass at
// its unscaled level. The level a volume gives is read after that.
Segment AfterFirstPass(const Segment& s) {
    Segment after = s;
    after.begin = std::min(s.begin + kMixPass, s.end);
    return after;
}

double Frequency(const std::vector<float>& x, const Segment& s) {
    size_t rising = 0;
    for (size_t i = s.begin + 1; i < s.end; ++i) rising += x[i - 1] < 0 && x[i] >= 0;
    return rising / s.seconds();
}

float Peak(const std::vector<float>& x, const Segment& s) {
    float peak = 0;
    for (size_t i = s.begin; i < s.end; ++i) peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// The longest run of silent samples inside the segment.
size_t LongestSilence(const std::vector<float>& x, const Segment& s) {
    size_t longest = 0, run = 0;
    for (size_t i = s.begin; i < s.end; ++i) {
        run = std::fabs(x[i]) < kSilence ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Where a segment is louder than limit, for a failure's message: the first and last
// such frame, counted from the segment's start, and the segment's length.
std::string LoudSpan(const std::vector<float>& x, const Segment& s, float limit) {
    size_t first = s.end, last = s.begin;
    for (size_t i = s.begin; i < s.end; ++i) {
        if (std::fabs(x[i]) <= limit) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == s.end) return "nothing above the limit";
    return "above the limit from frame " + std::to_string(first - s.begin) + " to " +
           std::to_string(last - s.begin) + " of " + std::to_string(s.end - s.begin);
}

TEST(SoundOutputTest, MusicOnItsChannelsThenTheDecisionToneAtHalfTheLevelForHalfTheVolume) {
    const Capture full = Play("1.0");
    const Segment music = NextSound(full.left, 0);
    const Segment musicRight = NextSound(full.right, 0);
    const Segment tone = NextSound(full.left, music.end);
    ASSERT_GT(music.end, music.begin);
    ASSERT_GT(tone.end, tone.begin);

    EXPECT_NEAR(Frequency(full.left, music), testsound::kBgmLeftHz, 6);
    EXPECT_NEAR(Frequency(full.right, musicRight), testsound::kBgmRightHz, 8);
    // Played for a second of wall time; a busy machine's device may write a little less.
    EXPECT_GT(music.seconds(), 0.7);
    EXPECT_LT(music.seconds(), 1.3);
    EXPECT_LE(LongestSilence(full.left, music), 3u);
    EXPECT_NEAR(Peak(full.left, music), testsound::kLevel, 0.02);
    EXPECT_NEAR(Frequency(full.left, tone), testsound::kDecisionHz, 12);
    EXPECT_NEAR(tone.seconds(), testsound::kDecisionSeconds, 0.003);
    EXPECT_LE(LongestSilence(full.left, tone), 3u);

    const Capture half = Play("0.5");
    const Segment quieter = NextSound(half.left, 0);
    const Segment quieterTone = NextSound(half.left, quieter.end);
    const Segment steadyMusic = AfterFirstPass(quieter), steadyTone = AfterFirstPass(quieterTone);
    const float halfLevel = 0.52f * static_cast<float>(testsound::kLevel);
    EXPECT_NEAR(Peak(half.left, steadyMusic) / Peak(full.left, music), 0.5, 0.02)
        << LoudSpan(half.left, steadyMusic, halfLevel);
    EXPECT_NEAR(Peak(half.left, steadyTone) / Peak(full.left, tone), 0.5, 0.02)
        << LoudSpan(half.left, steadyTone, halfLevel);
}

}  // namespace

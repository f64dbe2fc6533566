// The demo as a player hears it: the game runs in the demo's working folder under
// SDL's disk audio driver for a few seconds, and the samples it mixed are read back:
// first the opening movie's tone, then the start part's music; then, with scripted
// keys, the music ducked under the logo line's voice and the menu's cursor sound; and
// the prologue started from the menu, its first voice over the ducked music and the
// music's stop at its end.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationLayer/Win32/LibWin.h"
#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvSound.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/window/WindowRecord.h"
#include "platform/win32/Win32Window.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/PackFixtures.h"

#if !defined(VELMORA_GAME_BINARY) || !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_GAME_BINARY and VELMORA_DEMO_FOLDER name the game and its working folder"
#endif

namespace {

constexpr double kRate = 48000;

// The samples the disk driver wrote: interleaved stereo floats.
std::vector<float> ReadSamples(const std::string& path) {
    const std::vector<uint8_t> bytes = testpack::ReadFile(path);
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// The frequency of the tone in one channel over frames [begin, end), from the spacing
// of its rising zero crossings. A loaded machine can leave short gaps of silence in
// what the driver wrote; a gap makes one long interval, so only the intervals near
// the typical one are averaged and a dropout does not pull the frequency down.
double Frequency(const std::vector<float>& samples, int channel, size_t begin, size_t end) {
    std::vector<double> crossings;
    for (size_t f = begin + 1; f < end; ++f) {
        const float before = samples[2 * (f - 1) + channel], after = samples[2 * f + channel];
        if (before < 0 && after >= 0)
            crossings.push_back(static_cast<double>(f - 1) + before / (before - after));
    }
    if (crossings.size() < 3) return 0;
    std::vector<double> intervals;
    for (size_t i = 1; i < crossings.size(); ++i) intervals.push_back(crossings[i] - crossings[i - 1]);
    std::vector<double> sorted = intervals;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double typical = sorted[sorted.size() / 2];
    double sum = 0;
    size_t kept = 0;
    for (const double interval : intervals) {
        if (interval < 0.5 * typical || interval > 1.5 * typical) continue;
        sum += interval;
        ++kept;
    }
    return kRate * static_cast<double>(kept) / sum;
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
    // with the still after it, at the volume the configuration gives (on a first run
    // the game's default of 25, set as the novel engine starts). Listen until three
    // seconds more have been mixed (at most half a minute of polling), then end the
    // game and look at the movie's second second and the last second.
    std::vector<float> samples;
    size_t begin = 0, end = 0, movie = 0;
    for (int poll = 0; poll < 60; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        samples = ReadSamples(raw);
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
    EXPECT_NEAR(Peak(samples, 0, begin, end), 0.4 * 0.25, 0.02);  // the tone at 0.4, music at 25
}

// ---- The voice's ducking and the cursor sound, with scripted keys ----

// The amplitude of the sine of a frequency in one channel over frames [begin, end).
// Every tone heard below makes whole cycles in the 50 ms windows, so the others fall
// out of the sum.
double Amplitude(const std::vector<float>& samples, int channel, size_t begin, size_t end,
                 double hz) {
    double re = 0, im = 0;
    for (size_t f = begin; f < end; ++f) {
        const double phase = 2 * M_PI * hz * static_cast<double>(f) / kRate;
        re += samples[2 * f + channel] * std::cos(phase);
        im += samples[2 * f + channel] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(end - begin);
}

constexpr size_t kWindow = 2400;  // 50 ms
constexpr size_t kHop = 480;      // 10 ms
constexpr double kHopSeconds = kHop / kRate;
constexpr double kVoiceTone = 300, kVoiceSeconds = 1.5, kVoiceLevel = 0.3;  // the voice cue at 1.0
constexpr double kMusic = 0.4 * 0.25;        // BGM01 at 0.4, music at 25 on a first run
constexpr double kCursorTone = 1320;         // system sound 3, the cursor move's
constexpr double kPageTone = 660;            // system sound 4, the page turn's
constexpr double kCursorLevel = 0.3 * 0.75;  // the cue at 0.3, effects at 75 on a first run

// The keys, as a play script: a decide tap now and then takes the boot's messages and
// the opening movie away (each tap starts the movie's stop over, so the taps leave it
// a few frames to end); once the voice has come and gone and the music is back up,
// down moves the menu's cursor (held 3 frames); 30 frames after the press the cursor
// is noted and the game is asked to end.
constexpr char kScript[] = R"(tap-until-music
until-voice-over
wait 20
key Down 3
wait 26
note-cursor
quit
)";
constexpr int kTapFrames = 8;
constexpr int kScriptFrameLimit = 1500;

bool gVoiceHeard = false;
int gCursor = -1;  // the menu's cursor once the press has been taken

template <typename Handle>
bool AnyActive(const Handle* group, int count) {
    for (int i = 0; i < count; ++i)
        if (group[i].head.active != 0) return true;
    return false;
}

using velmora::test::DemoStep;

void DefineCommands(velmora::test::DemoScript* script) {
    script->Define(
        "tap-until-music", 0, [](const std::vector<std::string>&, int frame, std::string* message) {
            if (AnyActive(mmGetBGMHandles(), kMmBgmHandleCount)) {
                velmora::test::DemoPushKey(SDL_SCANCODE_RETURN, false);
                return DemoStep::kDone;
            }
            if (frame >= kScriptFrameLimit) {
                *message = "no music";
                return DemoStep::kFailed;
            }
            velmora::test::DemoPushKey(SDL_SCANCODE_RETURN, (frame + 1) % kTapFrames == 0);
            return DemoStep::kWaiting;
        });
    script->Define(
        "until-voice-over", 0,
        [](const std::vector<std::string>&, int frame, std::string* message) {
            const bool voice = AnyActive(mmGetVOICEHandles(), kMmVoiceHandleCount);
            gVoiceHeard |= voice;
            if (gVoiceHeard && !voice && mmGetDuckFactor() == 1.0f && DemoMenuWindow() != nullptr)
                return DemoStep::kDone;
            if (frame < kScriptFrameLimit) return DemoStep::kWaiting;
            *message = "the voice did not come and go";
            return DemoStep::kFailed;
        });
    script->Define("note-cursor", 0, [](const std::vector<std::string>&, int, std::string*) {
        if (const WindowRecord* menu = DemoMenuWindow()) gCursor = menu->cursor;
        return DemoStep::kDone;
    });
}

// What sounds in each 50 ms window, one every 10 ms.
struct Heard {
    std::vector<double> voice;                  // the voice's tone, left
    std::vector<double> musicLeft, musicRight;  // BGM01's tone of each channel
    std::vector<double> crossLeft, crossRight;  // the other's (the page tone on the left)
    std::vector<double> cursor;                 // the cursor sound's, left
};

Heard Listen(const std::vector<float>& samples) {
    Heard heard;
    const size_t frames = samples.size() / 2;
    for (size_t at = 0; at + kWindow <= frames; at += kHop) {
        heard.voice.push_back(Amplitude(samples, 0, at, at + kWindow, kVoiceTone));
        heard.musicLeft.push_back(Amplitude(samples, 0, at, at + kWindow, 440));
        heard.musicRight.push_back(Amplitude(samples, 1, at, at + kWindow, 660));
        heard.crossLeft.push_back(Amplitude(samples, 0, at, at + kWindow, kPageTone));
        heard.crossRight.push_back(Amplitude(samples, 1, at, at + kWindow, 440));
        heard.cursor.push_back(Amplitude(samples, 0, at, at + kWindow, kCursorTone));
    }
    return heard;
}

// The first window from `from` on whose value reaches the threshold, or the end.
size_t FirstAbove(const std::vector<double>& values, size_t from, double threshold) {
    while (from < values.size() && values[from] < threshold) ++from;
    return from;
}

double Mean(const std::vector<double>& values, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += values[i];
    return sum / static_cast<double>(end - begin);
}

double Max(const std::vector<double>& values, size_t begin, size_t end) {
    return *std::max_element(values.begin() + static_cast<ptrdiff_t>(begin),
                             values.begin() + static_cast<ptrdiff_t>(end));
}

TEST(DemoSoundTest, TheLogoLinesVoiceDucksBgm01ByHalfAndADownPressPlaysTheCursorSound) {
    testpack::TempFolder sandbox;
    const std::string raw = sandbox / "out.raw";
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
            velmora::test::DemoScript script("sound");
            DefineCommands(&script);
            std::string error;
            if (!script.Parse(kScript, &error)) return error;
            velmora::test::DemoScriptInstall(&script);
            const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox,
                                                          velmora::test::DemoScriptFrameEnd);
            return "status " + std::to_string(status) + " voice " + std::to_string(gVoiceHeard) +
                   " cursor " + std::to_string(gCursor) +
                   (script.Failure().empty() ? "" : " " + script.Failure());
        },
        120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The voice played, and the press moved the cursor from the first row to the second.
    ASSERT_EQ(run.output, "status 0 voice 1 cursor 1");

    const Heard heard = Listen(ReadSamples(raw));
    const size_t end = heard.voice.size();
    const size_t music = FirstAbove(heard.musicLeft, 0, kMusic / 8);
    const size_t voice = FirstAbove(heard.voice, music, kVoiceLevel / 2);
    size_t voiceEnd = voice;
    while (voiceEnd < end && heard.voice[voiceEnd] >= kVoiceLevel / 2) ++voiceEnd;
    const size_t cursor = FirstAbove(heard.cursor, voiceEnd, kCursorLevel / 2);
    ASSERT_LT(music, end) << "BGM01 was not heard";
    ASSERT_LT(voiceEnd, end) << "the voice was not heard to its end after the music began";
    ASSERT_LT(cursor + 15, end) << "no cursor sound after the voice";
    // Windows to measure in: the voice's last 0.3 s, and the 0.15 s before the press.
    ASSERT_GT(voiceEnd, voice + 30);
    ASSERT_GT(cursor, voiceEnd + 20);
    const size_t duckedBegin = voiceEnd - 30, duckedEnd = voiceEnd - 5;
    const size_t backBegin = cursor - 20, backEnd = cursor - 5;

    // The voice, once, whole, at its own level.
    EXPECT_NEAR((voiceEnd - voice) * kHopSeconds, kVoiceSeconds, 0.06);
    EXPECT_NEAR(Mean(heard.voice, voice + 5, voiceEnd - 5), kVoiceLevel, 0.01);
    EXPECT_LT(Max(heard.voice, voiceEnd + 5, end), 0.01) << "the voice was heard again";
    // BGM01 on its channels, half as loud under the voice and back up after it.
    const double duckedLeft = Mean(heard.musicLeft, duckedBegin, duckedEnd);
    const double duckedRight = Mean(heard.musicRight, duckedBegin, duckedEnd);
    const double backLeft = Mean(heard.musicLeft, backBegin, backEnd);
    const double backRight = Mean(heard.musicRight, backBegin, backEnd);
    EXPECT_NEAR(backLeft, kMusic, 0.004);
    EXPECT_NEAR(backRight, kMusic, 0.004);
    EXPECT_NEAR(duckedLeft / backLeft, 0.5, 0.03);
    EXPECT_NEAR(duckedRight / backRight, 0.5, 0.03);
    EXPECT_LT(Max(heard.crossRight, backBegin, backEnd), 0.002) << "440 Hz on the right";
    // The cursor sound only after the press, and the cursor's own tone: not the page
    // turn's, which the left channel's music does not have either.
    EXPECT_LT(Max(heard.cursor, music, cursor - 5), 0.01) << "the cursor tone before the press";
    EXPECT_NEAR(Max(heard.cursor, cursor, cursor + 15), kCursorLevel, 0.01);
    EXPECT_LT(Max(heard.crossLeft, music, end), 0.01) << "the page tone on the left";
}

// ---- The prologue started from the menu ----

// A player who starts the prologue: the opening movie and the logo line's voice pass
// as above, then decide on "Start" (the menu's cursor stands on it); in the story each
// page that waits is decided on once its voice has ended and the music has been back
// up for 20 frames (the first press completes the text, the next goes on), the question
// answered "Stay in"; the story's end brings the logo part back, whose opening movie
// plays two seconds before the game is asked to end.
constexpr char kStoryScript[] = R"(tap-until-music
until-voice-over
wait 20
key Return 3
until-story
play-story
wait 120
quit
)";
constexpr int kStoryFrameLimit = 4000;
constexpr int kBackUpFrames = 20;

struct StoryState {
    bool started = false;  // a novel process ran
    bool ended = false;    // and ended
    int lastPress = -100;
    SDL_Scancode lastKey = SDL_SCANCODE_RETURN;
    int choiceKeys = 0;  // keys pressed on the choice menu so far
    int recovered = 0;  // frames the music has been back up from under a voice
    int32_t voiceSetting = -1, speaker = -1;  // the voice volume and Aoi's, as the game has them
};
StoryState gStory;

void DefineStoryCommands(velmora::test::DemoScript* script) {
    script->DefineUntil(
        "until-story",
        [] {
            if (!advProcGetState()) return false;
            gStory.started = true;
            gStory.voiceSetting = static_cast<int32_t>(advConfigGetVoiceVolume());
            gStory.speaker = advHostGetVoiceVolume(10001);
            return true;
        },
        "the story did not start");
    script->Define(
        "play-story", 0, [](const std::vector<std::string>&, int frame, std::string* message) {
            if (frame == gStory.lastPress + 3) velmora::test::DemoPushKey(gStory.lastKey, false);
            AdvProcState* state = advProcGetState();
            if (!state) {
                gStory.ended = true;
                return DemoStep::kDone;
            }
            if (frame >= kStoryFrameLimit) {
                *message = "the story did not end";
                return DemoStep::kFailed;
            }
            gStory.recovered =
                mmGetDuckFactor() == 1.0f && !advSoundIsVoicePlaying() ? gStory.recovered + 1 : 0;
            if (state->lastResult == kAdvRunChoice && frame >= gStory.lastPress + 10) {
                // "Stay in": down shows the cursor on the first choice, down again moves
                // it to the second, Return takes it.
                gStory.lastKey = gStory.choiceKeys < 2 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_RETURN;
                velmora::test::DemoPushKey(gStory.lastKey, true);
                gStory.choiceKeys = (gStory.choiceKeys + 1) % 3;
                gStory.lastPress = frame;
                return DemoStep::kWaiting;
            }
            if (state->lastResult != kAdvRunWaitClick || gStory.recovered < kBackUpFrames ||
                frame < gStory.lastPress + 40)
                return DemoStep::kWaiting;
            gStory.lastKey = SDL_SCANCODE_RETURN;
            velmora::test::DemoPushKey(SDL_SCANCODE_RETURN, true);
            gStory.lastPress = frame;
            return DemoStep::kWaiting;
        });
}

// The segments of a tone in order: [begin, end) windows whose value stays above the
// threshold for at least `least` windows.
std::vector<std::pair<size_t, size_t>> Segments(const std::vector<double>& values, double threshold,
                                                size_t least) {
    std::vector<std::pair<size_t, size_t>> found;
    for (size_t at = 0; at < values.size();) {
        const size_t begin = FirstAbove(values, at, threshold);
        size_t end = begin;
        while (end < values.size() && values[end] >= threshold) ++end;
        if (end - begin >= least) found.emplace_back(begin, end);
        at = end + 1;
    }
    return found;
}

TEST(DemoSoundTest, ThePrologueFromTheMenuVoicesAoisLineOverTheDuckedMusicAndStopsIt) {
    testpack::TempFolder sandbox;
    const std::string raw = sandbox / "out.raw";
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
            velmora::test::DemoScript script("prologue sound");
            DefineCommands(&script);
            DefineStoryCommands(&script);
            std::string error;
            if (!script.Parse(kStoryScript, &error)) return error;
            velmora::test::DemoScriptInstall(&script);
            const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox,
                                                          velmora::test::DemoScriptFrameEnd);
            return "status " + std::to_string(status) + " story " +
                   std::to_string(gStory.started) + " ended " + std::to_string(gStory.ended) +
                   " voice " + std::to_string(gStory.voiceSetting) + " " +
                   std::to_string(gStory.speaker) +
                   (script.Failure().empty() ? "" : " " + script.Failure());
        },
        180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int voiceSetting = -1, speaker = -1;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "status 0 story 1 ended 1 voice %d %d", &voiceSetting,
                          &speaker),
              2)
        << run.output;
    // Aoi's line at the cue's level times the voice setting times her own volume.
    const double level = kVoiceLevel * voiceSetting / 100.0 * speaker / 100.0;
    ASSERT_GT(level, 0.05) << run.output;

    const Heard heard = Listen(ReadSamples(raw));
    // The 300 Hz voice: the logo line's first, then the prologue's (voice 10001).
    const auto voices = Segments(heard.voice, std::min(level, kVoiceLevel) / 2, 60);
    ASSERT_GE(voices.size(), 2u) << "the prologue's voice was not heard";
    const auto [voice, voiceEnd] = voices[1];
    EXPECT_NEAR((voiceEnd - voice) * kHopSeconds, kVoiceSeconds, 0.06);
    EXPECT_NEAR(Mean(heard.voice, voice + 5, voiceEnd - 5), level, 0.015);
    // BGM01, which the prologue faded in over 2 s, half as loud under the voice and back
    // up before the next page's voice (10002, at 330 Hz) comes.
    std::vector<double> second;
    {
        const std::vector<float> samples = ReadSamples(raw);
        for (size_t at = 0; at + kWindow <= samples.size() / 2; at += kHop)
            second.push_back(Amplitude(samples, 0, at, at + kWindow, 330));
    }
    const size_t next = FirstAbove(second, voiceEnd + 5, level / 2);
    ASSERT_LT(next, second.size()) << "the second line's voice was not heard";
    ASSERT_GT(next, voiceEnd + 40);
    const double ducked = Mean(heard.musicLeft, voiceEnd - 30, voiceEnd - 5);
    // (The duck eases back up over a moment, and down again ahead of the next voice:
    // the highest level between the two voices is the music's own.)
    const double back = Max(heard.musicLeft, voiceEnd + 5, next - 5);
    EXPECT_NEAR(back, kMusic, 0.006);
    EXPECT_NEAR(ducked / back, 0.5, 0.05);
    // After the story's music stop and end: the logo part's opening movie plays again,
    // without music under it.
    std::vector<double> movieTone;
    const std::vector<float> samples = ReadSamples(raw);
    for (size_t at = 0; at + kWindow <= samples.size() / 2; at += kHop)
        movieTone.push_back(Amplitude(samples, 0, at, at + kWindow, kMovieTone));
    const auto movies = Segments(movieTone, 0.02, 50);
    ASSERT_FALSE(movies.empty());
    const auto [replay, replayEnd] = movies.back();
    ASSERT_GT(replay, voiceEnd) << "no opening movie after the story";
    // (A fifth of the music's level: the movie's 550 Hz leaks a little into the 440 Hz sum.)
    EXPECT_LT(Max(heard.musicLeft, replay + 5, replayEnd - 5), kMusic / 5) << "music after its stop";
}

}  // namespace

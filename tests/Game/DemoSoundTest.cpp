// The demo as a player hears it: the game runs in the demo's working folder under
// SDL's disk audio driver, and the samples it mixed are read back: with scripted keys,
// the first logo movie's tone, the title's music and the cursor sound of a press on the
// title menu; and the prologue started from the menu, its first voice over the ducked
// music, the music's stop at its end and the title's music again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/LibWin.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvSound.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "platform/win32/Win32Window.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/PackFixtures.h"

#if !defined(VELMORA_GAME_BINARY) || !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_GAME_BINARY and VELMORA_DEMO_FOLDER name the game and its working folder"
#endif

namespace {

constexpr double kRate = 48000;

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

// ---- The logo movie, the title's music and the cursor sound, with scripted keys ----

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
constexpr double kLogoTone = 780;            // the first logo movie's

// The keys, as a play script: decide taps take the boot's messages and the first still
// away until the first logo movie plays, which is then heard for a second and a half;
// more taps cut the movies and the opening short and answer the prompt; once the
// title's menu takes input and its music has played a second, down moves the cursor
// (held 3 frames); 30 frames after the press the cursor is noted and the game ends.
// The game's clock, the movie's and the sound's mixing move 16 ms a frame, so the movie
// plays the same stretch before the tap on a machine of any pace.
constexpr char kScript[] = R"(clock 16
movie-clock
boot
tap-until-logo-movie
wait 90
tap-until-title-menu
wait 60
key Down 3
wait 26
note-cursor
quit
)";
constexpr int kTapFrames = 8;
constexpr int kScriptFrameLimit = 3000;

int gCursor = -1;  // the title's cursor once the press has been taken

using velmora::test::DemoStep;

void DefineCommands(velmora::test::DemoScript* script) {
    velmora::test::DefineTitleCommands(script);
    script->Define(
        "tap-until-logo-movie", 0, [](const std::vector<std::string>&, int frame, std::string* message) {
            if (partLogoStep() == static_cast<int32_t>(kPartLogoAfterMovie1)) {
                velmora::test::DemoPushKey(SDL_SCANCODE_RETURN, false);
                return DemoStep::kDone;
            }
            if (frame >= kScriptFrameLimit) {
                *message = "no logo movie";
                return DemoStep::kFailed;
            }
            // Held 4 frames of every 8, as the key command holds it.
            if (frame % kTapFrames == 0) velmora::test::DemoPushKey(SDL_SCANCODE_RETURN, true);
            if (frame % kTapFrames == 4) velmora::test::DemoPushKey(SDL_SCANCODE_RETURN, false);
            return DemoStep::kWaiting;
        });
    script->DefineStep("note-cursor", [] {
        PartTitleView view{};
        if (partTitleView(&view)) gCursor = view.cursor;
    });
}

// What sounds in each 50 ms window, one every 10 ms.
struct Heard {
    std::vector<double> voice;                  // the voice's tone, left
    std::vector<double> musicLeft, musicRight;  // BGM01's tone of each channel
    std::vector<double> crossLeft, crossRight;  // the other's (the page tone on the left)
    std::vector<double> cursor;                 // the cursor sound's, left
    std::vector<double> logo;                   // the first logo movie's tone, left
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
        heard.logo.push_back(Amplitude(samples, 0, at, at + kWindow, kLogoTone));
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

TEST(DemoSoundTest, TheLogoMovieThenTheTitlesMusicAndADownPressPlaysTheCursorSound) {
    testpack::TempFolder sandbox;
    const std::string raw = sandbox / "out.raw";
    velmora::test::DemoScript script("sound");
    DefineCommands(&script);
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const testchild::Result run = testdemo::PlayGameHeard(
        sandbox, VELMORA_DEMO_FOLDER, script, raw,
        [] { return "cursor " + std::to_string(gCursor); }, testdemo::kDemoGameSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Down in layout J's list goes to the downloadable-scenario button.
    ASSERT_EQ(run.output, "status 0 cursor 6");

    const std::vector<float> samples = testdemo::ReadHeard(raw);
    const Heard heard = Listen(samples);
    const size_t end = heard.voice.size();
    // The movie's tone: the first stretch of half a second or more (the decide sound's
    // short blips do not count).
    const auto logos = Segments(heard.logo, 0.02, 50);
    ASSERT_FALSE(logos.empty()) << "the logo movie was not heard";
    const auto [logo, logoEnd] = logos.front();
    const size_t music = FirstAbove(heard.musicLeft, logoEnd, kMusic / 2);
    const size_t cursor = FirstAbove(heard.cursor, music, kCursorLevel / 2);
    ASSERT_LT(music, end) << "the title's music was not heard after the logo movie";
    ASSERT_LT(cursor + 15, end) << "no cursor sound after the music began";
    // The movie's tone, on both channels, for the second and a half it was left to play.
    EXPECT_GT((logoEnd - logo) * kHopSeconds, 1.2);
    const size_t from = (logo + 10) * kHop, to = (logoEnd - 10) * kHop;
    EXPECT_NEAR(Frequency(samples, 0, from, to), kLogoTone, 6);
    EXPECT_NEAR(Frequency(samples, 1, from, to), kLogoTone, 6);
    // The title's music (BGM01) on its channels, at the first run's volume, before the press.
    ASSERT_GT(cursor, music + 40);
    EXPECT_NEAR(Mean(heard.musicLeft, cursor - 30, cursor - 5), kMusic, 0.004);
    EXPECT_NEAR(Mean(heard.musicRight, cursor - 30, cursor - 5), kMusic, 0.004);
    EXPECT_LT(Max(heard.crossRight, cursor - 30, cursor - 5), 0.002) << "440 Hz on the right";
    // The cursor sound after the press, at its level.
    EXPECT_LT(Max(heard.cursor, music, cursor - 5), 0.01) << "the cursor tone before the press";
    EXPECT_NEAR(Max(heard.cursor, cursor, cursor + 15), kCursorLevel, 0.01);
}

// ---- The prologue started from the menu ----

// A player who starts the prologue: taps through to the title's menu as above, then
// decide on new game (the cursor stands on it) and on the first character card; in the story each page that waits is
// decided on once its voice has ended and the music has been back up for 20 frames
// (the first press completes the text, the next goes on), the question answered "Stay
// in"; the story's end brings the title's menu back at once, with its music, two
// seconds before the game is asked to end. The game's clock moves 16 ms a frame and the
// sound's mixing with it, so what is heard keeps step with the presses on any machine.
constexpr char kStoryScript[] = R"(clock 16
boot
tap-until-title-menu
wait 20
new-game
until-story
play-story
until-title-menu 600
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

TEST(DemoSoundTest, ThePrologueFromTheMenuVoicesAoisLineOverTheDuckedMusicAndStopsIt) {
    testpack::TempFolder sandbox;
    const std::string raw = sandbox / "out.raw";
    velmora::test::DemoScript script("prologue sound");
    DefineCommands(&script);
    DefineStoryCommands(&script);
    std::string error;
    ASSERT_TRUE(script.Parse(kStoryScript, &error)) << error;
    const testchild::Result run = testdemo::PlayGameHeard(
        sandbox, VELMORA_DEMO_FOLDER, script, raw,
        [] {
            return "story " + std::to_string(gStory.started) + " ended " +
                   std::to_string(gStory.ended) + " voice " + std::to_string(gStory.voiceSetting) +
                   " " + std::to_string(gStory.speaker);
        },
        testdemo::kDemoGameSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int voiceSetting = -1, speaker = -1;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "status 0 story 1 ended 1 voice %d %d", &voiceSetting,
                          &speaker),
              2)
        << run.output;
    // Aoi's line at the cue's level times the voice setting times her own volume.
    const double level = kVoiceLevel * voiceSetting / 100.0 * speaker / 100.0;
    ASSERT_GT(level, 0.05) << run.output;

    const Heard heard = Listen(testdemo::ReadHeard(raw));
    // The 300 Hz voice: the prologue's first (voice 10001).
    const auto voices = Segments(heard.voice, std::min(level, kVoiceLevel) / 2, 60);
    ASSERT_GE(voices.size(), 1u) << "the prologue's voice was not heard";
    const auto [voice, voiceEnd] = voices[0];
    EXPECT_NEAR((voiceEnd - voice) * kHopSeconds, kVoiceSeconds, 0.06);
    EXPECT_NEAR(Mean(heard.voice, voice + 5, voiceEnd - 5), level, 0.015);
    // BGM01, which the prologue faded in over 2 s, half as loud under the voice and back
    // up before the next page's voice (Mio's 40001, at 330 Hz) comes.
    std::vector<double> second;
    {
        const std::vector<float> samples = testdemo::ReadHeard(raw);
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
    // The story stops its music at its end; the title's menu that follows plays it again.
    const auto music = Segments(heard.musicLeft, kMusic / 2, 50);
    ASSERT_GE(music.size(), 2u) << "no music after the story's stop";
    const auto [title, titleEnd] = music.back();
    EXPECT_GT(title, next) << "the title's music came before the story's end";
    EXPECT_NEAR(Mean(heard.musicLeft, title + 5, titleEnd - 5), kMusic, 0.006);
}

}  // namespace

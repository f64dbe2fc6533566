// The options as a player hears them: the demo runs under SDL's disk audio driver with
// a play script that opens the options from the title's menu, lowers the music to 0 in
// the sound window, then plays the test voices of Aoi and of Ren in the character
// window; the samples it mixed are read back: the music is silent after the change,
// and each test voice is heard at its own pitch, one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/AdvConfig.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/PackFixtures.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr double kRate = 48000;
constexpr size_t kWindow = 2400;  // 50 ms: every tone below makes whole cycles in it
constexpr size_t kHop = 480;      // 10 ms
constexpr double kMusicTone = 440;                        // BGM01's left channel
constexpr double kAoiTone = 300, kRenTone = 520;          // cues 010001 and 020001
constexpr double kVoiceLevel = 0.3 * 0.75;                // the cues at 0.3, voices at 75
constexpr double kMusicLevel = 0.4 * 0.25;                // BGM01 at 0.4, music at 25

// The amplitude of the sine of a frequency in the left channel over frames [begin, end).
double Amplitude(const std::vector<float>& samples, size_t begin, size_t end, double hz) {
    double re = 0, im = 0;
    for (size_t f = begin; f < end; ++f) {
        const double phase = 2 * M_PI * hz * static_cast<double>(f) / kRate;
        re += samples[2 * f] * std::cos(phase);
        im += samples[2 * f] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(end - begin);
}

// The tone's amplitude in each 50 ms window, one every 10 ms.
std::vector<double> Track(const std::vector<float>& samples, double hz) {
    std::vector<double> track;
    for (size_t at = 0; at + kWindow <= samples.size() / 2; at += kHop)
        track.push_back(Amplitude(samples, at, at + kWindow, hz));
    return track;
}

size_t FirstAbove(const std::vector<double>& values, size_t from, double threshold) {
    while (from < values.size() && values[from] < threshold) ++from;
    return from;
}

double Max(const std::vector<double>& values, size_t begin, size_t end) {
    if (begin >= end) return 0;
    return *std::max_element(values.begin() + static_cast<ptrdiff_t>(begin),
                             values.begin() + static_cast<ptrdiff_t>(end));
}

// The title's options entry (right of new game) opens the options; the sound window's music row goes from 25 to
// 0 in five steps; the character window plays Aoi's test voice (the I key, the pad's
// 0x8000), then, two rows down past Mio's, Ren's.
const std::string kScript = std::string(velmora::test::kScriptOpenOptions) + R"(wait 20
key Down
wait 5
key Return
until-window uiOptionSound 300
wait 40
key Left
wait 5
key Left
wait 5
key Left
wait 5
key Left
wait 5
key Left
wait 5
key Left
wait 30
note-music
wait 30
key Down
wait 5
key Down
wait 5
key Down
wait 5
key Down
wait 5
key Return
until-window uiOptionSoundChara 300
wait 20
key I
wait 150
key Down
wait 5
key Down
wait 5
key I
wait 150
quit
)";

TEST(DemoOptionsSoundTest, TheMusicFallsSilentAndEachTestVoiceHasItsOwnPitch) {
    testpack::TempFolder sandbox;
    const std::string raw = sandbox / "out.raw";
    velmora::test::DemoScript script("options-sound");
    velmora::test::DefineTitleCommands(&script);
    std::string noted = "unnoted";
    script.DefineStep("note-music", [&noted] {
        noted = std::to_string(advConfigGetBgmVolume()) + " " +
                std::to_string(static_cast<int>(mmGetBGMVolume() * 100.0f + 0.5f));
    });
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const testchild::Result run = testdemo::PlayGameHeard(
        sandbox, VELMORA_DEMO_FOLDER, script, raw, [&noted] { return "music " + noted; }, testdemo::kDemoGameSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The music row at 0, in the settings and in the sound layer at once.
    ASSERT_EQ(run.output, "status 0 music 0 0");

    const std::vector<float> samples = testdemo::ReadHeard(raw);
    const std::vector<double> music = Track(samples, kMusicTone);
    const std::vector<double> aoi = Track(samples, kAoiTone);
    const std::vector<double> ren = Track(samples, kRenTone);
    // The music plays at 25 before the options.
    const size_t musicOn = FirstAbove(music, 0, kMusicLevel * 0.7);
    ASSERT_LT(musicOn, music.size()) << "no music";
    // Aoi's test voice, then Ren's, each at its own pitch.
    const size_t aoiAt = FirstAbove(aoi, musicOn, kVoiceLevel * 0.7);
    ASSERT_LT(aoiAt, aoi.size()) << "Aoi's test voice was not heard";
    const size_t renAt = FirstAbove(ren, aoiAt, kVoiceLevel * 0.7);
    ASSERT_LT(renAt, ren.size()) << "Ren's test voice was not heard";
    SCOPED_TRACE("windows: music from " + std::to_string(musicOn) + ", Aoi from " +
                 std::to_string(aoiAt) + ", Ren from " + std::to_string(renAt));
    EXPECT_GT(renAt, aoiAt + 50) << "Ren's voice comes after Aoi's";
    EXPECT_LT(Max(ren, aoiAt, aoiAt + 50), kVoiceLevel * 0.1) << "only Aoi's pitch at first";
    EXPECT_LT(Max(aoi, renAt + 10, std::min(renAt + 60, aoi.size())), kVoiceLevel * 0.1)
        << "Aoi's voice was stopped for Ren's";
    // The music, lowered well before, is silent under both voices (at 25 it would be
    // heard there, ducked to half). The windows keep clear of the short interface
    // sounds, whose edges spread over every frequency.
    EXPECT_LT(Max(music, aoiAt + 10, std::min(aoiAt + 100, music.size())), kMusicLevel * 0.05);
    EXPECT_LT(Max(music, renAt + 10, std::min(renAt + 100, music.size())), kMusicLevel * 0.05);
}

}  // namespace

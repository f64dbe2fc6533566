/*
 * Tests the checks that decide which settings files, sound banks and wave banks may reach the
 * sound engine. A full set of files is written to a temporary folder and read into memory; the
 * intact set must pass, while shortened, mismatched or altered copies must be refused. The sound
 * bank check takes the facts that the settings and wave bank checks fill in, so those two come
 * first. The last test goes further: it puts damaged files where the engine loads them, starts the
 * core and plays from it, whatever the checks decided.
 */
#include "DeviceLayer/XactBankCheck.h"

#include <gtest/gtest.h>

#include "DeviceLayer/SoundTestSupport.h"
#include "xact/XactWriter.h"

namespace {

using testsound::RunWithData;

struct Files {
    std::vector<uint8_t> settings, soundBank, memoryWaves, streamingWaves;
};

// Returns the files as bytes, so a test can shorten or alter its own copies without going back to
// the disk.
Files FixtureFiles() {
    testpack::TempFolder folder;
    testsound::WriteSoundData(folder.path());
    return {testpack::ReadFile(folder / "data/VelmoraTarnSteamSound.xgs"),
            testpack::ReadFile(folder / "data/SystemSE.xsb"),
            testpack::ReadFile(folder / "data/SystemSE.xwb"),
            testpack::ReadFile(folder / "data/BGM.xwb")};
}

struct Checked {
    bool settings, soundBank, memoryWaves, streamingWaves;
};

Checked CheckAll(const Files& f) {
    // The verdicts are gathered rather than asserted here, so the caller decides what to expect.
    // The facts are outputs of the first two kinds of check and inputs of the sound bank check.
    XactSettingsFacts facts;
    XactWaveBankFacts memory, streaming;
    Checked c{};
    c.settings = XactCheckGlobalSettings(f.settings.data(), f.settings.size(), &facts);
    c.memoryWaves = XactCheckWaveBank(f.memoryWaves.data(), f.memoryWaves.size(),
                                      f.memoryWaves.size(), false, &memory);
    // The flag names the expected kind: true for the streaming bank, false for the one held in
    // memory. An intact bank passed with the other value is refused, as the first test shows.
    c.streamingWaves = XactCheckWaveBank(f.streamingWaves.data(), f.streamingWaves.size(),
                                         f.streamingWaves.size(), true, &streaming);
    // Must stay after the settings and memory wave bank checks, which fill the facts it reads. The
    // streaming bank's facts are not needed for this sound bank.
    c.soundBank = XactCheckSoundBank(f.soundBank.data(), f.soundBank.size(), facts, {memory});
    return c;
}

TEST(XactBankCheckTest, WrittenFilesPassAndEveryTruncationIsRefused) {
    const Files intact = FixtureFiles();
    const Checked good = CheckAll(intact);
    EXPECT_TRUE(good.settings && good.soundBank && good.memoryWaves && good.streamingWaves);

    // The facts come from the intact files, so in the sound bank loop below the shortened length
    // is the only thing that can cause a refusal.
    XactSettingsFacts facts;
    XactCheckGlobalSettings(intact.settings.data(), intact.settings.size(), &facts);
    XactWaveBankFacts waves;
    XactCheckWaveBank(intact.memoryWaves.data(), intact.memoryWaves.size(),
                      intact.memoryWaves.size(), false, &waves);
    // Starts at 0, the empty file, and stops one byte short of the full length, which is the case
    // that passes.
    for (size_t n = 0; n < intact.settings.size(); ++n) {
        XactSettingsFacts out;
        EXPECT_FALSE(XactCheckGlobalSettings(intact.settings.data(), n, &out)) << n;
    }
    for (size_t n = 0; n < intact.soundBank.size(); ++n)
        EXPECT_FALSE(XactCheckSoundBank(intact.soundBank.data(), n, facts, {waves})) << n;
    // A wave bank cut anywhere (its head or its wave data) no longer holds its waves.
    for (size_t n = 0; n < intact.memoryWaves.size(); n += 97) {
        // With a step of 97 the lengths are 0, 97, 194 and so on, a sample of them. Both size
        // arguments get n, so the bank is judged as a file that really ends there.
        XactWaveBankFacts out;
        EXPECT_FALSE(XactCheckWaveBank(intact.memoryWaves.data(), n, n, false, &out)) << n;
    }
    // The wrong kind, and a sound bank whose wave bank is not loaded, are refused too.
    XactWaveBankFacts out;
    EXPECT_FALSE(XactCheckWaveBank(intact.memoryWaves.data(), intact.memoryWaves.size(),
                                   intact.memoryWaves.size(), true, &out));
    EXPECT_FALSE(XactCheckSoundBank(intact.soundBank.data(), intact.soundBank.size(), facts, {}));
    // Bank and waves are those that passed above and only the settings facts differ, so the
    // refusal comes from what the bank needs of its settings.
    EXPECT_FALSE(XactCheckSoundBank(intact.soundBank.data(), intact.soundBank.size(),
                                    XactDefaultSettingsFacts(), {waves}));
}

// Settings with DSP presets: accepted when the first holds the reverb's parameters
// and every preset holds each DSP parameter a curve drives (the engine reads and
// writes those without a bound); refused otherwise, and when cut anywhere.
TEST(XactBankCheckTest, ReverbPresetsAreWalkedAndThoseTheEngineWouldOverrunAreRefused) {
    const auto preset = [](size_t count) {
        xact::DspPreset p;
        p.values.assign(count, 1.0f);
        return p;
    };
    // A curveParameter of 5 or more drives DSP parameter curveParameter - 5, counted from 0. With
    // 22 values the last index is 21, so 5 + 21 is accepted and 5 + 22 is one too far. A preset of
    // 3 values ends at index 2, so 5 + 3 is refused even though the first preset is long enough.
    const struct {
        const char* what;
        std::vector<xact::DspPreset> presets;
        uint16_t curveParameter;
        bool accepted;
    } cases[] = {
        {"one reverb preset", {preset(22)}, 0, true},
        {"two presets, the second short", {preset(22), preset(1)}, 0, true},
        {"a longer first preset", {preset(30)}, 0, true},
        {"a curve on the last reverb parameter", {preset(22), preset(22)}, 5 + 21, true},
        {"a short first preset", {preset(21)}, 0, false},
        {"a curve past a preset", {preset(22)}, 5 + 22, false},
        {"a curve past the second preset", {preset(22), preset(3)}, 5 + 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = xact::WriteGlobalSettings(343.5f, c.presets, c.curveParameter).bytes;
        XactSettingsFacts facts;
        EXPECT_EQ(XactCheckGlobalSettings(bytes.data(), bytes.size(), &facts), c.accepted);
        // The facts are compared only for accepted files; the truncation loop also needs a file
        // that passes at full length.
        if (!c.accepted) continue;
        EXPECT_EQ(facts.dspPresetCount, c.presets.size());
        EXPECT_EQ(facts.categoryCount, 3u);
        for (size_t n = 0; n < bytes.size(); ++n) {
            XactSettingsFacts out;
            ASSERT_FALSE(XactCheckGlobalSettings(bytes.data(), n, &out)) << n;
        }
    }
    // A parameter count in the header that the presets do not add up to.
    std::vector<uint8_t> bytes = xact::WriteGlobalSettings(343.5f, {preset(22)}).bytes;
    bytes[31] = 23;  // the DSP parameter count, low byte
    XactSettingsFacts facts;
    EXPECT_FALSE(XactCheckGlobalSettings(bytes.data(), bytes.size(), &facts));
}

// Flips bytes of one file at a seeded random place; what the checks let through must
// start the engine without harm.
TEST(XactBankCheckTest, MutatedBanksNeverCrashTheEngine) {
    const Files intact = FixtureFiles();
    const struct {
        const char* file;
        std::vector<uint8_t> Files::*bytes;
    } targets[] = {{"VelmoraTarnSteamSound.xgs", &Files::settings},
                   {"SystemSE.xsb", &Files::soundBank},
                   {"SystemSE.xwb", &Files::memoryWaves},
                   {"BGM.xwb", &Files::streamingWaves}};
    // The fixed seed gives the same damage on each run. The state carries on across rounds and
    // files, so adding a round or reordering the targets changes the damage that follows. The
    // shift drops the low bits, which repeat quickly in this kind of generator.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (const auto& target : targets) {
        const std::vector<uint8_t>& original = intact.*target.bytes;
        // Mutations within the structure (the first 400 bytes) matter most.
        const size_t span = std::min<size_t>(original.size(), 400);
        for (int round = 0; round < 6; ++round) {
            std::vector<uint8_t> damaged = original;
            // Rounds make 1, 2, 3, 1, 2 and 3 flips. The XOR value lies between 1 and 255, never
            // 0, so each flip changes its byte.
            for (int flips = 1 + round % 3; flips > 0; --flips)
                damaged[next() % span] ^= static_cast<uint8_t>(1 + next() % 255);
            SCOPED_TRACE(std::string(target.file) + " round " + std::to_string(round));
            const std::string file = target.file;
            RunWithData({}, [&damaged, file] {
                // Must come before the initialisation, which would otherwise load the intact file.
                testpack::WriteFile("data/" + file, damaged);
                MD_tbxAtomEx_Initialize();
                XactCore* core = XactCoreInstance();
                // Refusing the damaged file is a good outcome too; only a core that started is
                // played.
                if (core->InitSucceeded()) {
                    testsound::WarmUp(core);
                    AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
                    // Ids 0 to 8 select from the system sound bank, so each of its cues is
                    // started, stepped and stopped on possibly damaged data.
                    for (int32_t id = 0; id < 9; ++id) {
                        core->SetFile(player, id, 0);
                        core->Play(player);
                        core->DoWork();
                        core->Stop(player, 1);
                    }
                    // This path plays from the streaming music bank; 20 frames of about 4 ms give
                    // its stream time to be read.
                    MD_tbxAtomExPlayer_SetFile(player, nullptr, "/bgm/BGM01.hca");
                    MD_tbxAtomExPlayer_Start(player);
                    for (int frame = 0; frame < 20; ++frame) {
                        core->DoWork();
                        SDL_Delay(4);
                    }
                }
                return std::string();
            });
        }
    }
}

}  // namespace

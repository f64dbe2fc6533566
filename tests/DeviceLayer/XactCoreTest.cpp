/*
 * Runs the sound core against generated banks and checks what a player sees: which bank and cue a
 * path or id selects, how volume, status and pausing behave, and how the core acts when files are
 * missing. Each engine test hands RunWithData a body that works in its own data folder and returns
 * its failures as text, empty when all went well. Most bodies follow one order: initialise, wait
 * for the streams to be prepared, create a player, select a file, then start it. The wait matters,
 * because selections are refused during the frame after both streams are ready.
 */
#include "DeviceLayer/XactCore.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DeviceLayer/SoundTestSupport.h"
#include "xact/XactWriter.h"

namespace {

using testsound::Options;
using testsound::RunWithData;

// Starts the core in the child's folder and waits out the first refusal.
XactCore* StartCore(std::string& failures) {
    // The failures parameter is used only through CHILD_CHECK. The core is returned even when a
    // check fails, so a caller that must not go on has to test it.
    MD_tbxAtomEx_Initialize();
    XactCore* core = XactCoreInstance();
    CHILD_CHECK(core != nullptr && core->InitSucceeded());
    CHILD_CHECK(core != nullptr && testsound::WarmUp(core));
    return core;
}

std::string CueName(FACTCue* cue) {
    // A null cue or a failed query gives an empty name, so a comparison with an expected cue name
    // fails instead of reading through a null pointer.
    FACTCueInstanceProperties* properties = nullptr;
    if (cue == nullptr || FACTCue_GetProperties(cue, &properties) != 0 || properties == nullptr)
        return "";
    // Copied into the string before the block that holds it is freed on the next line.
    std::string name = properties->cueProperties.friendlyName;
    SDL_free(properties);  // the engine allocates with SDL's allocator
    return name;
}

TEST(XactCoreTest, VolumeReachesVolAsItsDecibelPosition) {
    RunWithData({}, [] {
        std::string failures;
        XactCore* core = StartCore(failures);
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/bgm/BGMLoop.hca");
        MD_tbxAtomExPlayer_Start(player);
        CHILD_CHECK(player->Cue != nullptr);
        // The decibel value is placed on a range of 96 dB below full volume. 0.5 is -6.02 dB, and
        // (96 - 6.02) / 96 = 0.93728. 1e-6 is -120 dB, below the range, so it gives 0. Volumes
        // above 1 stop at 1; negative ones and NaN give 0.
        const struct {
            float volume, vol;
        } cases[] = {{1.0f, 1.0f}, {0.5f, 0.93728f}, {0.0f, 0.0f},
                     {2.0f, 1.0f}, {1e-6f, 0.0f},    {-1.0f, 0.0f},
                     {NAN, 0.0f},  {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
        const uint16_t index = FACTCue_GetVariableIndex(player->Cue, "Vol");
        for (const auto& c : cases) {
            // Setting the field alone does not reach the cue; the update call carries it to the
            // engine's variable.
            player->volume = c.volume;
            MD_tbxAtomExPlayer_UpdateVolume(player);
            // No case expects -1, so a variable that was not read shows up as a failure.
            float vol = -1;
            FACTCue_GetVariable(player->Cue, index, &vol);
            // Written as a negated "within tolerance" so that a NaN from the engine counts as a
            // failure; a plain "greater than" would let it through.
            if (!(std::fabs(vol - c.vol) <= 1e-4f))
                failures += "volume " + std::to_string(c.volume) + " gave " + std::to_string(vol) + "\n";
        }
        (void)core;
        return failures;
    });
}

TEST(XactCoreTest, StreamPathsChooseTheirBankByWordsAndTheCueByFileName) {
    RunWithData({}, [] {
        std::string failures;
        StartCore(failures);
        char bgm[64];
        std::snprintf(bgm, sizeof bgm, "/bgm/BGM%02d.hca", 1);
        // The bank comes from a word in the path, the cue from the file name without folder or
        // extension. The voice path appears with the DLC flag on and off, and only the flag moves
        // it to another bank.
        const struct {
            const char* path;
            uint8_t dlc;
            int32_t bank;
            bool found;
        } cases[] = {
            {bgm, 0, kXactBankBgm, true},
            {"/voice/v0001.hca", 1, kXactBankDlcVoice, true},
            {"/voice/v0001.hca", 0, kXactBankVoice, true},
            {"/music/BGM01.hca", 0, kXactBankBgm, true},  // no bank word: bank 0
            {"/sse/se_bell.hca", 0, kXactBankSse, true},
            {"loopse/lse01", 0, kXactBankLoopSe, true},    // no extension
            {"/bgm/BGM99.hca", 0, kXactBankBgm, false},
        };
        // One player serves all cases. The last case follows successful selections, so it also
        // shows that an unknown name clears XactIndex instead of keeping the earlier cue.
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        for (const auto& c : cases) {
            DlcScenarioFlag = c.dlc;
            MD_tbxAtomExPlayer_SetFile(player, nullptr, c.path);
            if (player->bank != c.bank || (player->XactIndex != kXactNoCue) != c.found)
                failures += std::string(c.path) + " gave bank " + std::to_string(player->bank) + "\n";
        }
        DlcScenarioFlag = 0;
        return failures;
    });
}

TEST(XactCoreTest, SystemSoundIdsSelectBanksFourAndSix) {
    RunWithData({}, [] {
        std::string failures;
        XactCore* core = StartCore(failures);
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        const std::vector<std::string> system = testsound::SystemSoundNames();
        // Names for ids 9 to 17, in order. Ids 14, 15 and 16 have an empty name: they still select
        // the bank but find no cue in it.
        const char* const bank6[] = {"CueSheet_0", "blood", "zan", "title", "don", "", "", "", "blood"};
        // Runs one id past each end: -1 and 18 belong to no bank, so both bank and cue must read
        // as unset.
        for (int32_t id = -1; id <= 18; ++id) {
            // Both fields are cleared first, so a value left from the previous id cannot pass for
            // this one's result.
            player->XactIndex = kXactNoCue;
            player->bank = -1;
            core->SetFile(player, id, 0);
            int32_t bank = -1;
            std::string name;
            if (id >= 0 && id <= 8) bank = kXactBankSystemSe, name = system[id];
            if (id >= 9 && id <= 17) bank = kXactBankCl3Se, name = bank6[id - 9];
            const bool found = bank >= 0 && !name.empty();
            if (player->bank != bank || (player->XactIndex != kXactNoCue) != found)
                failures += "id " + std::to_string(id) + "\n";
            if (found) {
                // An index alone does not prove the right sound, so the cue is played and its name
                // read back from the engine.
                core->Play(player);
                if (CueName(player->Cue) != name) failures += "id " + std::to_string(id) + " plays " + CueName(player->Cue) + "\n";
                core->Stop(player, 1);
            }
        }
        return failures;
    });
}

TEST(XactCoreTest, EachPlayerPlaysFromItsOwnSelection) {
    RunWithData({}, [] {
        std::string failures;
        XactCore* core = StartCore(failures);
        AtomExPlayerRecord* first = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        AtomExPlayerRecord* second = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        // Both selections are made before either player starts. If the selection were kept in the
        // core, both would play the second one.
        core->SetFile(first, 2, 0);                          // "Cursor" in bank 4
        core->SetFile(second, nullptr, "/bgm/BGMLoop.hca");  // bank 0
        core->Play(first);
        core->Play(second);
        CHILD_CHECK(CueName(first->Cue) == "Cursor");
        CHILD_CHECK(CueName(second->Cue) == "BGMLoop");
        return failures;
    });
}

TEST(XactCoreTest, ACueThatEndsByItselfReadsIdleNeverPlayEnd) {
    RunWithData({}, [] {
        std::string failures;
        StartCore(failures);
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/sse/se_bell.hca");
        MD_tbxAtomExPlayer_Start(player);
        // A player that has not begun also reads as stopped, so stopped counts as idle only once a
        // busy status has been seen.
        bool busy = false, playEnd = false, idle = false;
        // Gives up after 750 steps of about 4 ms, roughly three seconds, so a cue that never ends
        // fails the test instead of hanging it.
        for (int i = 0; i < 750 && !idle; ++i) {
            MD_tbxAtomEx_DoWork();
            const int32_t status = MD_tbxAtomExPlayer_GetStatus(player);
            busy |= status == kAtomExStatusPrep || status == kAtomExStatusPlaying;
            playEnd |= status == kAtomExStatusPlayEnd;
            idle = busy && status == kAtomExStatusStop;
            SDL_Delay(4);
        }
        CHILD_CHECK(busy);
        CHILD_CHECK(idle);
        CHILD_CHECK(!playEnd);
        return failures;
    });
}

TEST(XactCoreTest, SelectionsAreRefusedForTheFrameAfterBothStreamsArePrepared) {
    RunWithData({}, [] {
        std::string failures;
        // StartCore is not used here, because its warm-up waits out the very frame this test is
        // about.
        MD_tbxAtomEx_Initialize();
        XactCore* core = XactCoreInstance();
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        int frame = 0;
        // The count is read before each step, so the loop stops while it still reads 2, before a
        // further DoWork clears it.
        while (core->PreparedCount() != 2 && frame++ < 500) {
            core->DoWork();
            SDL_Delay(4);
        }
        CHILD_CHECK(core->PreparedCount() == 2);
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/bgm/BGM01.hca");
        CHILD_CHECK(player->XactIndex == kXactNoCue);
        // One step ends the refusal: the count returns to 0 and the same selection is then
        // accepted.
        core->DoWork();
        CHILD_CHECK(core->PreparedCount() == 0);
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/bgm/BGM01.hca");
        CHILD_CHECK(player->XactIndex != kXactNoCue);
        return failures;
    });
}

TEST(XactCoreTest, GlobalCategoryPausesAndResumesPlayingCues) {
    RunWithData({}, [] {
        std::string failures;
        StartCore(failures);
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/sse/se_loop.hca");
        MD_tbxAtomExPlayer_Start(player);
        uint32_t state = 0;
        XactSetAppPause(true);
        FACTCue_GetState(player->Cue, &state);
        CHILD_CHECK((state & FACT_STATE_PAUSED) != 0);
        // Pausing shows only in the engine's cue state; the player itself goes on reporting that
        // it is playing.
        CHILD_CHECK(MD_tbxAtomExPlayer_GetStatus(player) == kAtomExStatusPlaying);
        XactSetAppPause(false);
        FACTCue_GetState(player->Cue, &state);
        CHILD_CHECK((state & FACT_STATE_PAUSED) == 0);
        return failures;
    });
}

TEST(XactCoreTest, StartsWithoutSettingsAndStaysSilentWhenBanksAreMissingOrNeedThem) {
    // The options say whether the settings file is written, whether the sounds name a curve, and
    // which files are left out. Missing settings alone do not stop the core; sounds with a curve
    // then do.
    const struct {
        const char* what;
        Options options;
        bool starts;
    } cases[] = {
        {"no settings, sounds without curves", {false, false, {}}, true},
        {"no settings, sounds that name a curve", {false, true, {}}, false},
        {"a sound bank missing", {true, true, {"CL3SE.xsb"}}, false},
        {"a streaming wave bank missing", {true, true, {"LOOPSE.xwb"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool starts = c.starts;
        RunWithData(c.options, [starts] {
            std::string failures;
            MD_tbxAtomEx_Initialize();
            XactCore* core = XactCoreInstance();
            CHILD_CHECK(core->InitSucceeded() == starts);
            // A core that failed to start is not warmed up, but it goes through all the player
            // calls below, which must have no effect on it.
            if (starts) CHILD_CHECK(testsound::WarmUp(core));
            AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
            MD_tbxAtomExPlayer_SetFile(player, nullptr, "/sse/se_loop.hca");
            player->volume = 0.5f;
            MD_tbxAtomExPlayer_Start(player);
            CHILD_CHECK((player->Cue != nullptr) == starts);
            CHILD_CHECK(MD_tbxAtomExPlayer_GetStatus(player) ==
                        (starts ? kAtomExStatusPlaying : kAtomExStatusStop));
            // Pausing and stepping must also be possible when the core did not start.
            XactSetAppPause(true);
            core->DoWork();
            return failures;
        });
    }
}

// A settings file with reverb presets starts the engine, and its cues play.
TEST(XactCoreTest, SettingsWithReverbPresetsStartTheEngine) {
    RunWithData({}, [] {
        std::string failures;
        xact::DspPreset reverb;
        reverb.values.assign(xact::kReverbParameterCount, 0.0f);
        const std::vector<uint8_t> settings = xact::WriteGlobalSettings(343.5f, {reverb, reverb}).bytes;
        // Replaces the settings file in the data folder before StartCore, since the core reads it
        // while initialising.
        testpack::WriteFile("data/VelmoraTarnSteamSound.xgs", settings);
        XactCore* core = StartCore(failures);
        CHILD_CHECK(core != nullptr);
        if (core == nullptr) return failures;
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/sse/se_loop.hca");
        MD_tbxAtomExPlayer_Start(player);
        CHILD_CHECK(player->Cue != nullptr);
        CHILD_CHECK(MD_tbxAtomExPlayer_GetStatus(player) == kAtomExStatusPlaying);
        return failures;
    });
}

TEST(XactCoreTest, ErrorNames) {
    // The texts are compared byte by byte, so this file and the one holding the names must be
    // compiled with the same string encoding. An unlisted code gives "UNKNOWN".
    EXPECT_STREQ(XactCore::GetErrorName(0x8AC7000C), "指定されたキュー インデックスは無効です。");
    EXPECT_STREQ(XactCore::GetErrorName(0x80004005), "指定されていない型のエラーが発生しました。");
    EXPECT_STREQ(XactCore::GetErrorName(0x12345678), "UNKNOWN");
}

}  // namespace

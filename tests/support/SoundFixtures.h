// Test helpers for the sound suites: the "data" folder the sound-engine core reads
// (the settings, the seven bank pairs and the cue tables of data/SYSTEM), written
// with the writers of tools/xact and tools/pack into a temporary folder. Suites
// using these link velmora_xactwriter and velmora_packwriter.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DeviceLayer/Md5.h"
#include "support/PackFixtures.h"
#include "xact/XactWriter.h"

namespace testsound {

// The placeholder cue-sheet image listed in the cue tables (its cues are the nine
// system sounds, entries 0..8), and one that is not listed.
inline std::vector<uint8_t> ListedCueSheet() {
    return testpack::Bytes("placeholder cue sheet: system sounds");
}
inline std::vector<uint8_t> UnlistedCueSheet() {
    return testpack::Bytes("placeholder cue sheet: system sounds!");
}

// Frequencies of the fixture's waves.
constexpr double kBgmLeftHz = 440, kBgmRightHz = 660, kDecisionHz = 880;
constexpr double kDecisionSeconds = 0.12;
constexpr double kLevel = 0.5;

struct Options {
    bool settings = true;   // write the global settings
    bool curves = true;     // sounds carry the settings' volume curve
    std::set<std::string> missing;  // bank files left out ("CL3SE.xsb")
};

inline std::vector<std::string> SystemSoundNames() {
    return {"Decision", "Cancel", "Cursor", "Page", "Complete", "Information", "Open", "Improper",
            "Close"};
}

// Writes folder/data/: every bank the core loads, with these cues:
//   BGM (streaming) BGM01 (440 Hz left, 660 Hz right, 1.5 s), BGMLoop (looping);
//   VOICE (streaming) v0001; LOOPSE (streaming) lse01 (looping);
//   SSE se_bell, se_loop (looping); SystemSE the nine system sounds (Decision 880 Hz
//   0.12 s, the rest short tones); DLCVoice v0001; CL3SE CueSheet_0, blood, zan,
//   title, don.
// and data/SYSTEM with the tables listing ListedCueSheet() at entry 0.
inline void WriteSoundData(const std::filesystem::path& folder, const Options& options = {}) {
    const std::filesystem::path data = folder / "data";
    std::filesystem::create_directories(data);
    const xact::GlobalSettings settings = xact::WriteGlobalSettings();
    if (options.settings) testpack::WriteFile((data / "VelmoraTarnSteamSound.xgs").string(), settings.bytes);
    const uint32_t curve = options.curves ? settings.volumeCurveCode : 0;

    struct Bank {
        std::string name;
        bool streaming;
        std::vector<xact::Wave> waves;
        std::vector<xact::Cue> cues;
    };
    auto tone = [](const std::string& name, double hz, double seconds) {
        return xact::MakeSine(name, {hz}, seconds, 1, kLevel);
    };
    std::vector<Bank> banks = {
        {"BGM", true,
         {xact::MakeSine("BGM01", {kBgmLeftHz, kBgmRightHz}, 1.5, 2, kLevel), tone("BGMLoop", 220, 0.3)},
         {{"BGM01", 0, 0}, {"BGMLoop", 1, xact::kLoopForever}}},
        {"VOICE", true, {tone("v0001", 300, 0.2)}, {{"v0001", 0, 0}}},
        {"LOOPSE", true, {tone("lse01", 500, 0.2)}, {{"lse01", 0, xact::kLoopForever}}},
        {"SSE", false, {tone("se_bell", 1200, 0.1), tone("se_loop", 1000, 0.1)},
         {{"se_bell", 0, 0}, {"se_loop", 1, xact::kLoopForever}}},
        {"SystemSE", false, {}, {}},
        {"DLCVoice", false, {tone("v0001", 330, 0.2)}, {{"v0001", 0, 0}}},
        {"CL3SE", false, {}, {}},
    };
    const std::vector<std::string> system = SystemSoundNames();
    for (size_t i = 0; i < system.size(); ++i) {
        banks[4].waves.push_back(
            tone(system[i], i == 0 ? kDecisionHz : 1000 + 50.0 * i, i == 0 ? kDecisionSeconds : 0.05));
        banks[4].cues.push_back({system[i], static_cast<uint16_t>(i), 0});
    }
    const char* const cl3[] = {"CueSheet_0", "blood", "zan", "title", "don"};
    for (uint16_t i = 0; i < 5; ++i) {
        banks[6].waves.push_back(tone(cl3[i], 600 + 20.0 * i, 0.05));
        banks[6].cues.push_back({cl3[i], i, 0});
    }
    for (const Bank& bank : banks) {
        if (!options.missing.count(bank.name + ".xwb"))
            testpack::WriteFile((data / (bank.name + ".xwb")).string(),
                                xact::WriteWaveBank(bank.name, bank.waves, bank.streaming));
        if (!options.missing.count(bank.name + ".xsb"))
            testpack::WriteFile((data / (bank.name + ".xsb")).string(),
                                xact::WriteSoundBank(bank.name, bank.name, bank.cues, curve));
    }

    // The cue tables: one listed cue sheet, its cues the system sounds from entry 0.
    const std::vector<uint8_t> sheet = ListedCueSheet();
    uint8_t digest[kMd5DigestSize];
    Md5Digest(sheet.data(), sheet.size(), digest);
    std::vector<uint8_t> list(digest, digest + kMd5DigestSize);
    list.push_back(0);
    list.push_back(0);
    std::vector<uint8_t> names;
    for (const std::string& name : system) {
        names.insert(names.end(), name.begin(), name.end());
        names.resize(names.size() + 64 - name.size());
    }
    testpack::WritePack((data / "SYSTEM").string(), {{"SeHashIndex.dat", {0, 0}},
                                                      {"SeHashList.dat", list},
                                                      {"WavNameList.dat", names}});
}

}  // namespace testsound

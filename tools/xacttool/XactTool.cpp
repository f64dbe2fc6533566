// xacttool: writes the sound engine's data files from a text manifest, and makes
// the test tones they play.
//   xacttool tone <out.wav> (--sine HZ[,HZ...] | --noise) [--seconds S] [--channels N]
//                 [--level L] [--rate R]
//   xacttool build <manifest> <output folder>
// Manifest lines ("#" starts a comment):
//   settings <file name>                 the global settings, written into the output folder
//   bank <name> memory|streaming         starts the pair <name>.xwb and <name>.xsb
//   cue <name> [loop] file <wave file>   a cue playing a 16-bit PCM WAVE file (relative
//                                        to the manifest's folder)
//   cue <name> [loop] tone <options>     a cue playing a tone made as `xacttool tone` would
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "xact/XactWriter.h"

namespace {

// Returns 2, so a caller can tell a malformed command line from a failed run, for which Fail
// returns 1.
int Usage() {
    std::fputs(
        "usage: xacttool tone <out.wav> (--sine HZ[,HZ...] | --noise) [--seconds S]\n"
        "                     [--channels N] [--level L] [--rate R]\n"
        "       xacttool build <manifest> <output folder>\n",
        stderr);
    return 2;
}

// Hands back the exit status 1, so that a command can say its reason and leave in one statement:
// return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "xacttool: %s\n", message.c_str());
    return 1;
}

// Through the tools' checked writer; false with the reason said on standard error.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    std::string error;
    if (WriteFileReplacing(path.string(), data, &error)) return true;
    std::fprintf(stderr, "xacttool: %s\n", error.c_str());
    return false;
}

// Accepts the text only when strtod consumed all of it: "48000" passes, "48k" stops at the k and
// fails. Empty text needs its own test, since there the end pointer already stands on the
// terminator. The isfinite test drops "inf", "nan" and overflows such as "1e999". *value is
// written even when the result is false.
bool ParseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(*value);
}

// Tone options into a wave; false with a reason.
bool MakeTone(const std::string& name, const std::vector<std::string>& args, xact::Wave* wave,
              std::string* error) {
    std::vector<double> hz;
    bool noise = false;
    double seconds = 1.0, channels = 1, level = 0.5, rate = 48000;
    // Every option but --noise takes the word after it, so the body advances i a second time when
    // it fetches the value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--noise") {
            noise = true;
            continue;
        }
        // The comma operator sets *error first and then makes false the returned value; the other
        // failures below use the same form.
        if (i + 1 >= args.size()) return *error = "missing value after " + option, false;
        const std::string& value = args[++i];
        double number = 0;
        if (option == "--sine") {
            std::stringstream list(value);
            std::string item;
            // "440,660" gives two frequencies, and a second --sine adds to the list instead of
            // replacing it. An empty item, as in "440,,660", fails in ParseNumber.
            while (std::getline(list, item, ',')) {
                if (!ParseNumber(item, &number) || number <= 0) return *error = "bad frequency", false;
                hz.push_back(number);
            }
        } else if (!ParseNumber(value, &number)) {
            return *error = "bad number for " + option, false;
        } else if (option == "--seconds") {
            seconds = number;
        } else if (option == "--channels") {
            channels = number;
        } else if (option == "--level") {
            level = number;
        } else if (option == "--rate") {
            rate = number;
        } else {
            return *error = "unknown option " + option, false;
        }
    }
    // The two sides are equal in just the two wrong cases: both sources given (true == true) or
    // neither (false == false).
    if (noise == !hz.empty()) return *error = "give --sine or --noise", false;
    if (seconds <= 0 || seconds > 600) return *error = "seconds out of range", false;
    // These ranges must be checked before the casts below, because converting a double that does
    // not fit the integer type is undefined.
    if (channels < 1 || channels > 6 || rate < 1000 || rate > 192000)
        return *error = "channels or rate out of range", false;
    try {
        // The casts drop a fraction: 2.9 channels become 2.
        const auto ch = static_cast<uint16_t>(channels);
        const auto sr = static_cast<uint32_t>(rate);
        *wave = noise ? xact::MakeNoise(name, seconds, ch, level, sr)
                      : xact::MakeSine(name, hz, seconds, ch, level, sr);
    } catch (const std::exception& e) {
        return *error = e.what(), false;
    }
    return true;
}

// argv[2] is the output path and the tone options start at argv[3], so at least four arguments are
// needed. The wave is named after the file without folder and extension: "out/beep.wav" gives
// "beep".
int Tone(int argc, char** argv) {
    if (argc < 4) return Usage();
    xact::Wave wave;
    std::string error;
    const std::vector<std::string> args(argv + 3, argv + argc);
    if (!MakeTone(std::filesystem::path(argv[2]).stem().string(), args, &wave, &error))
        return Fail(error);
    // WriteFile has already printed the reason, hence the bare 1 instead of Fail.
    if (!WriteFile(argv[2], xact::WriteWavFile(wave))) return 1;
    return 0;
}

// One bank line of the manifest with the cues that follow it. Each cue adds one wave and one cue
// together, so both vectors keep the same length and cue i plays wave i.
struct Bank {
    std::string name;
    bool streaming = false;
    std::vector<xact::Wave> waves;
    std::vector<xact::Cue> cues;
};

// Works in two passes: the whole manifest is read into banks first, and only then is anything
// written. A bad line therefore ends the run before the output folder is touched.
int Build(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::filesystem::path manifest = argv[2];
    const std::filesystem::path output = argv[3];
    std::ifstream in(manifest);
    if (!in) return Fail("cannot read " + manifest.string());
    std::string settingsName;
    std::vector<Bank> banks;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = manifest.string() + ":" + std::to_string(number) + ": ";
        const size_t hash = line.find('#');
        // The cut comes before the split into words, so a "#" inside a name or path also starts a
        // comment.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Blank and comment-only lines are skipped but still counted, which keeps the line numbers
        // in the messages right.
        if (w.empty()) continue;
        if (w[0] == "settings" && w.size() == 2) {
            // A later settings line replaces an earlier one; one settings file is written at most.
            settingsName = w[1];
        } else if (w[0] == "bank" && w.size() == 3 && (w[2] == "memory" || w[2] == "streaming")) {
            banks.push_back({w[1], w[2] == "streaming", {}, {}});
        } else if (w[0] == "cue" && w.size() >= 4 && !banks.empty()) {
            xact::Cue cue{w[1], 0, 0};
            size_t at = 2;
            if (w[at] == "loop") {
                cue.loopCount = xact::kLoopForever;
                ++at;
            }
            if (at >= w.size()) return Fail(where + "cue without a wave");
            xact::Wave wave;
            std::string error;
            if (w[at] == "file" && at + 2 == w.size()) {
                std::vector<uint8_t> bytes;
                // An absolute wave path replaces the manifest's folder here, as operator/ of
                // std::filesystem does.
                const std::filesystem::path file = manifest.parent_path() / w[at + 1];
                if (!ReadWholeFile(file.string(), &bytes)) return Fail(where + "cannot read " + file.string());
                if (!xact::ReadWavFile(bytes, &wave, &error)) return Fail(where + error);
                wave.name = cue.name;
            } else if (w[at] == "tone") {
                // The words after "tone" go on as options: for "cue beep loop tone --sine 440", at
                // is 3 and the options are "--sine" and "440".
                if (!MakeTone(cue.name, {w.begin() + at + 1, w.end()}, &wave, &error))
                    return Fail(where + error);
            } else {
                return Fail(where + "expected file or tone");
            }
            Bank& bank = banks.back();
            // The index is taken before the wave is appended, so the first cue of a bank gets 0.
            cue.wave = static_cast<uint16_t>(bank.waves.size());
            bank.waves.push_back(std::move(wave));
            bank.cues.push_back(std::move(cue));
        } else {
            return Fail(where + "cannot read this line");
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(output, ec);
    try {
        // Built even when the manifest has no settings line, because the sound banks below need
        // its curve offset.
        const xact::GlobalSettings settings = xact::WriteGlobalSettings();
        if (!settingsName.empty() && !WriteFile(output / settingsName, settings.bytes))
            return Fail("cannot write " + (output / settingsName).string());
        for (const Bank& bank : banks) {
            const auto waves = xact::WriteWaveBank(bank.name, bank.waves, bank.streaming);
            // The pair shares one name, so the second argument makes the sound bank refer to the
            // wave bank written beside it.
            const auto sounds =
                xact::WriteSoundBank(bank.name, bank.name, bank.cues, settings.volumeCurveCode);
            if (!WriteFile(output / (bank.name + ".xwb"), waves) ||
                !WriteFile(output / (bank.name + ".xsb"), sounds))
                return Fail("cannot write the banks of " + bank.name);
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}

}  // namespace

// Needs a command word before argv[1] is read; each command then checks its own argument count.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "tone") return Tone(argc, argv);
    if (command == "build") return Build(argc, argv);
    return Usage();
}

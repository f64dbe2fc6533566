// Writer of the sound engine's data files: the global settings (".xgs"), sound
// banks (".xsb") and wave banks (".xwb"), laid out field by field as the engine
// parses them. The fixture maker for the sound tests and the demo's banks; every
// sound it packs is 16-bit PCM made by the tone generator below, none comes from
// outside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xact {

// Versions the engine accepts: content version of every file, and the tool
// versions of the settings and sound-bank formats and of the wave-bank header.
constexpr uint16_t kContentVersion = 46;
constexpr uint16_t kSettingsToolVersion = 42;
constexpr uint16_t kSoundBankToolVersion = 43;
constexpr uint32_t kWaveBankHeaderVersion = 44;

// Streaming wave banks keep each wave's data on a 2048-byte sector boundary (the
// engine reads them in packets of sectors); in-memory banks align to 4.
constexpr uint32_t kStreamingAlignment = 2048;
constexpr uint32_t kMemoryAlignment = 4;

// Loop count of a play-wave event that repeats without end.
constexpr uint8_t kLoopForever = 255;

// The fixed contents of the global settings this writer makes: the categories
// "Global" (0, the one every sound belongs to and the one the game pauses),
// "Default" and "Music"; the global variable "SpeedOfSound" and the cue variable
// "Vol" (0..1, initial 1); one volume curve that maps Vol linearly onto -96..0 dB.
struct GlobalSettings {
    std::vector<uint8_t> bytes;
    uint32_t volumeCurveCode = 0;  // the curve's offset in the file, as sounds name it
};
// A DSP preset of the settings: the engine's reverb takes kReverbParameterCount
// parameters, each a value with its range.
constexpr size_t kReverbParameterCount = 22;
struct DspPreset {
    uint8_t accessibility = 1;
    std::vector<float> values;  // ranges 0..10000
};
// The settings, with the DSP presets given (none by default) and, when
// dspCurveParameter is at least 5, a second curve of "Vol" that drives DSP parameter
// dspCurveParameter - 5 of every preset.
GlobalSettings WriteGlobalSettings(float speedOfSound = 343.5f,
                                   const std::vector<DspPreset>& presets = {},
                                   uint16_t dspCurveParameter = 0);

// One wave: interleaved 16-bit samples.
struct Wave {
    std::string name;
    uint16_t channels = 1;
    uint32_t sampleRate = 48000;
    std::vector<int16_t> samples;
};
std::vector<uint8_t> WriteWaveBank(std::string_view bankName, const std::vector<Wave>& waves,
                                   bool streaming);

// One cue: its name, the wave it plays (index in the wave bank) and the play
// count (0 plays once, kLoopForever repeats).
struct Cue {
    std::string name;
    uint16_t wave = 0;
    uint8_t loopCount = 0;
};
// A sound bank whose cues each play one sound of one wave from the named wave bank,
// in category 0, with their volume under the settings' curve (volumeCurveCode; 0
// leaves the sounds without a curve, for an engine started without settings).
std::vector<uint8_t> WriteSoundBank(std::string_view bankName, std::string_view waveBankName,
                                    const std::vector<Cue>& cues, uint32_t volumeCurveCode);

// Tone generator: a sine of frequency hz per channel (one frequency for all when a
// single one is given), seconds long, at level 0..1 of full scale; or white noise
// of that level (a fixed seed, so fixtures repeat).
Wave MakeSine(std::string name, const std::vector<double>& hz, double seconds, uint16_t channels,
              double level, uint32_t sampleRate = 48000);
Wave MakeNoise(std::string name, double seconds, uint16_t channels, double level,
               uint32_t sampleRate = 48000, uint32_t seed = 1);

// RIFF WAVE files of 16-bit PCM, as `xacttool tone` writes and the manifests name.
std::vector<uint8_t> WriteWavFile(const Wave& wave);
// False with a reason when the bytes are not a 16-bit PCM WAVE file.
bool ReadWavFile(const std::vector<uint8_t>& bytes, Wave* wave, std::string* error);

}  // namespace xact

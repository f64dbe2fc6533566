// Checks of the sound engine's data files before the engine sees them. The engine
// parses its global settings, sound banks and wave banks trusting every count and
// offset, so a damaged file would make it read past its buffer; these walks read
// each file the way the engine does, through the bounded reader, and refuse what
// does not fit, so the engine only ever gets files whose structure holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the settings file gives the checks of the sound banks.
struct XactSettingsFacts {
    uint16_t categoryCount = 0;
    std::vector<uint32_t> curveCodes;  // file offsets of the curves, as sounds name them
    uint16_t dspPresetCount = 0;       // reverb presets; the engine applies the first only
};

// The parameters of the engine's reverb, which it reads from the first DSP preset.
constexpr uint32_t kXactReverbParameterCount = 22;

// The defaults the engine uses without a settings file: three categories, no curves.
XactSettingsFacts XactDefaultSettingsFacts();

// True when the settings file holds together; facts receives what the sound banks
// may refer to. DSP presets are walked whole; the engine reads the reverb's
// parameters from the first one (which must hold them all) and sets the DSP
// parameter a curve drives in every preset (which must all hold it).
bool XactCheckGlobalSettings(const void* data, size_t size, XactSettingsFacts* facts);

// A wave bank the sound banks may name.
struct XactWaveBankFacts {
    std::string name;
    uint32_t entryCount = 0;
};

// True when the sound bank holds together: every sound's category and curves exist
// in the settings, every wave it plays exists in a loaded wave bank (by name), and
// every cue names a sound of the bank.
bool XactCheckSoundBank(const void* data, size_t size, const XactSettingsFacts& settings,
                        const std::vector<XactWaveBankFacts>& waveBanks);

// True when the wave bank's head (its first headSize bytes) holds together and every
// wave's data lies within fileSize; the wave data itself need not be in the head.
// streaming: the kind the bank must declare. facts receives its name and entry count.
bool XactCheckWaveBank(const void* head, size_t headSize, uint64_t fileSize, bool streaming,
                       XactWaveBankFacts* facts);

// How many bytes of a wave bank's file the check needs (its header up to the start
// of the wave data), read from the first bytes of the file; 0 when they are no wave
// bank header. Capped, so a damaged header cannot ask for a huge read.
size_t XactWaveBankHeadSize(const void* data, size_t size);

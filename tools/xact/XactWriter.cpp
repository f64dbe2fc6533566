/*
 * Builds the three files of an XACT sound set (global settings, wave bank and sound bank) in
 * memory, and makes, reads or writes the 16-bit PCM waves that go into them. Each file is appended
 * front to back, with zeros in the offset fields until the position of their section is known and
 * patched in. The settings come before the sound bank, because the sound bank refers to the volume
 * curve by its offset in the settings file. Waves are checked before they are packed, so that each
 * value fits its bit field.
 */
#include "xact/XactWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "common/ByteWriter.h"
#include "platform/base/ByteReader.h"

namespace xact {
namespace {

// The volume byte of 0 dB on the engine's decibel scale (180 gives +0.035 dB).
constexpr uint8_t kZeroDecibels = 180;
// Names must be shorter than the field, 63 bytes at most, which leaves room for a closing zero.
constexpr size_t kNameField = 64;

// Writes a 32-bit offset field now and returns where it is, for a later patch.
size_t Placeholder(ByteWriter& out) {
    const size_t at = out.size();
    out.u32(0);
    return at;
}

// The current end of the file as an offset. The formats store offsets in 32 bits, so a larger file
// throws instead of wrapping.
uint32_t Here(const ByteWriter& out) {
    if (out.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("xact: file larger than 4 GiB");
    return static_cast<uint32_t>(out.size());
}

// The four-character tag of a file, as its first bytes.
void Magic(ByteWriter& out, const char (&tag)[5]) {
    // The parameter type accepts only a literal of four characters plus its terminator; the
    // terminator is not written.
    out.raw(tag, 4);
}

// Content version, tool version, checksum (unused) and build time (unused).
void VersionHead(ByteWriter& out, uint16_t toolVersion) {
    out.u16(kContentVersion).u16(toolVersion).u16(0).u64(0);
}

// The packed wave format of a 16-bit PCM wave.
uint32_t MiniFormat(const Wave& wave) {
    // Bytes of one frame over all channels. For 44100 Hz stereo this is 4, and the word is made of
    // 2 << 2, 44100 << 5, 4 << 23 and the top bit.
    const uint32_t blockAlign = wave.channels * 2u;
    return 0u                                  // PCM
           | (uint32_t{wave.channels} & 7) << 2  //
           | (wave.sampleRate & 0x3FFFF) << 5    //
           | (blockAlign & 0xFF) << 23           //
           | 1u << 31;                           // 16 bits a sample
}

// The limits match the fields of MiniFormat: 6 channels fit its 3 bits, and 0x3FFFF is the largest
// 18-bit rate. The channel test must stay first, since the modulo below would otherwise divide by
// zero. A wave without samples passes.
void CheckWave(const Wave& wave) {
    if (wave.channels < 1 || wave.channels > 6) throw std::invalid_argument("xact: 1 to 6 channels");
    if (wave.sampleRate < 1000 || wave.sampleRate > 0x3FFFF)
        throw std::invalid_argument("xact: sample rate out of range");
    if (wave.samples.size() % wave.channels != 0)
        throw std::invalid_argument("xact: samples not a whole number of frames");
    if (wave.name.size() >= kNameField) throw std::invalid_argument("xact: wave name too long");
}

}  // namespace

// Returns the file together with the offset of its volume curve, which WriteSoundBank takes as
// volumeCurveCode. Presets and their parameters are counted up front because the header stores
// both counts in 16 bits.
GlobalSettings WriteGlobalSettings(float speedOfSound, const std::vector<DspPreset>& presets,
                                   uint16_t dspCurveParameter) {
    if (presets.size() > 0xFFFF) throw std::invalid_argument("xact: too many DSP presets");
    size_t parameterCount = 0;
    for (const DspPreset& p : presets) parameterCount += p.values.size();
    if (parameterCount > 0xFFFF) throw std::invalid_argument("xact: too many DSP parameters");
    // This flag decides both the curve count in the header and whether the second curve is
    // written; the two have to agree.
    const bool dspCurve = dspCurveParameter >= 5;
    struct Category {
        const char* name;
        uint16_t parent;
    };
    // A parent is an index into this same array, with 0xFFFF for the root; Default and Music both
    // hang under Global.
    const Category categories[] = {{"Global", 0xFFFF}, {"Default", 0}, {"Music", 0}};
    struct Variable {
        const char* name;
        uint8_t access;  // 1 public, 2 read-only, 4 per cue
        float initial, min, max;
    };
    const Variable variables[] = {{"SpeedOfSound", 0x01, speedOfSound, 0.0f, 1000000.0f},
                                  {"Vol", 0x05, 1.0f, 0.0f, 1.0f}};
    // These are positions in the array above and have to follow any change of its order, since the
    // curves name their variable by index.
    constexpr uint16_t kSpeedVariable = 0, kVolVariable = 1;

    ByteWriter out;
    Magic(out, "XGSF");
    VersionHead(out, kSettingsToolVersion);
    out.u8(3);  // the desktop platform
    // Categories, variables, two blobs, curves, DSP presets, DSP parameters.
    out.u16(3).u16(2).u16(0).u16(0).u16(dspCurve ? 2 : 1);
    out.u16(static_cast<uint16_t>(presets.size())).u16(static_cast<uint16_t>(parameterCount));
    // The declarators are initialised from left to right, so their order here is the order of the
    // offset fields in the file. Swapping two names would make the patches below land in the wrong
    // fields.
    const size_t categoryAt = Placeholder(out), variableAt = Placeholder(out),
                 blob1At = Placeholder(out), categoryIndexAt = Placeholder(out),
                 blob2At = Placeholder(out), variableIndexAt = Placeholder(out),
                 categoryNameAt = Placeholder(out), variableNameAt = Placeholder(out),
                 curveAt = Placeholder(out), presetAt = Placeholder(out),
                 parameterAt = Placeholder(out);

    out.patchU32(categoryAt, Here(out));
    for (const Category& c : categories) {
        // Instance limit, fade in and out (ms), limit behaviour, parent, volume, visibility.
        out.u8(255).u16(0).u16(0).u8(0).u16(c.parent).u8(kZeroDecibels).u8(1);
    }
    out.patchU32(variableAt, Here(out));
    for (const Variable& v : variables) out.u8(v.access).f32(v.initial).f32(v.min).f32(v.max);

    // The curve: Vol 0 gives -96 dB and Vol 1 gives 0 dB, linear between (the
    // engine's curve points are in hundredths of a decibel).
    GlobalSettings result;
    out.patchU32(curveAt, Here(out));
    // A curve's code is its offset from the start of the file, taken here just before its first
    // byte.
    result.volumeCurveCode = Here(out);
    out.u16(kVolVariable).u8(2).u16(0);  // variable, point count, parameter 0 (volume)
    out.f32(0.0f).f32(-9600.0f).u8(0);   // x, y, linear
    out.f32(1.0f).f32(0.0f).u8(0);
    if (dspCurve) {
        // Raises the given DSP parameter from 0 to 100 as SpeedOfSound goes from 0 to 1.
        out.u16(kSpeedVariable).u8(2).u16(dspCurveParameter);
        out.f32(0.0f).f32(0.0f).u8(0);
        out.f32(1.0f).f32(100.0f).u8(0);
    }
    // Each preset's head (accessibility, parameter count), then every parameter in
    // preset order: type, value, minimum, maximum and a reserved word.
    out.patchU32(presetAt, Here(out));
    for (const DspPreset& p : presets) out.u8(p.accessibility).u32(static_cast<uint32_t>(p.values.size()));
    out.patchU32(parameterAt, Here(out));
    for (const DspPreset& p : presets)
        for (float value : p.values) out.u8(0).f32(value).f32(0.0f).f32(10000.0f).u16(0);

    // The blob has no bytes of its own, so its offset equals that of the category index that
    // follows.
    out.patchU32(blob1At, Here(out));
    out.patchU32(categoryIndexAt, Here(out));
    // Offsets count from the start of the name table, not of the file, and each name takes a
    // closing zero: Global is at 0, Default at 7 and Music at 15.
    uint32_t nameOffset = 0;
    for (const Category& c : categories) {
        out.u32(nameOffset).u16(0xFFFF);
        nameOffset += static_cast<uint32_t>(std::string_view(c.name).size() + 1);
    }
    out.patchU32(categoryNameAt, Here(out));
    for (const Category& c : categories) out.cString(c.name);

    out.patchU32(blob2At, Here(out));
    out.patchU32(variableIndexAt, Here(out));
    nameOffset = 0;
    for (const Variable& v : variables) {
        out.u32(nameOffset);
        nameOffset += static_cast<uint32_t>(std::string_view(v.name).size() + 1);
    }
    out.patchU32(variableNameAt, Here(out));
    for (const Variable& v : variables) out.cString(v.name);

    result.bytes = out.take();
    return result;
}

// All waves are checked before anything is written. The entry table precedes the sample data, so
// the data offsets are worked out in a first pass and the samples written in a second that must
// reach the same positions.
std::vector<uint8_t> WriteWaveBank(std::string_view bankName, const std::vector<Wave>& waves,
                                   bool streaming) {
    if (bankName.size() >= kNameField) throw std::invalid_argument("xact: bank name too long");
    if (waves.size() > 0xFFFF) throw std::invalid_argument("xact: too many waves");
    for (const Wave& w : waves) CheckWave(w);
    const uint32_t alignment = streaming ? kStreamingAlignment : kMemoryAlignment;

    ByteWriter out;
    Magic(out, "WBND");
    out.u32(kContentVersion).u32(kWaveBankHeaderVersion);
    // The table starts at byte 12, after the tag and two words, and holds an offset and a length
    // for each segment. Each pair is filled in once its segment is written: segment 4 has its
    // offset at 12 + 4 x 8 = 44 and its length at 48.
    const size_t segmentsAt = out.size();
    out.fill(5 * 8);  // bank data, entry metadata, seek tables, entry names, wave data
    auto segment = [&](int index, uint32_t offset, uint32_t length) {
        out.patchU32(segmentsAt + index * 8, offset);
        out.patchU32(segmentsAt + index * 8 + 4, length);
    };

    const uint32_t bankDataAt = Here(out);
    out.u32((streaming ? 1u : 0u) | 0x00010000u);  // kind, with entry names
    out.u32(static_cast<uint32_t>(waves.size()));
    out.fixedString(bankName, kNameField);
    // 24 is the size of one entry below, six 32-bit words; the next value is the size of one name.
    out.u32(24).u32(kNameField).u32(alignment).u32(0).u64(0);
    segment(0, bankDataAt, Here(out) - bankDataAt);

    // Each wave's data offset (from the wave-data segment) on the alignment.
    std::vector<uint32_t> offsets;
    uint64_t dataSize = 0;
    for (const Wave& w : waves) {
        // Rounds up to the next multiple: with an alignment of 2048, a first wave of 3000 bytes
        // puts the second at 4096. The sum is kept in 64 bits so that the size test sees the true
        // total before it is narrowed.
        dataSize = (dataSize + alignment - 1) / alignment * alignment;
        offsets.push_back(static_cast<uint32_t>(dataSize));
        dataSize += w.samples.size() * 2;
        if (dataSize > 0x7FFFFFFF) throw std::length_error("xact: wave bank over 2 GiB");
    }

    const uint32_t entriesAt = Here(out);
    for (size_t i = 0; i < waves.size(); ++i) {
        const Wave& w = waves[i];
        const uint32_t frames = static_cast<uint32_t>(w.samples.size() / w.channels);
        // The frame count shares its word with four flag bits, which leaves it 28 bits.
        if (frames >= (1u << 28)) throw std::length_error("xact: wave too long");
        out.u32(frames << 4);  // no entry flags
        out.u32(MiniFormat(w));
        out.u32(offsets[i]).u32(static_cast<uint32_t>(w.samples.size() * 2));
        out.u32(0).u32(0);  // loop region: the whole wave
    }
    segment(1, entriesAt, Here(out) - entriesAt);
    // There are no seek tables for PCM, so the segment is empty but still gets a valid offset.
    segment(2, Here(out), 0);
    const uint32_t namesAt = Here(out);
    for (const Wave& w : waves) out.fixedString(w.name, kNameField);
    segment(3, namesAt, Here(out) - namesAt);

    // The entries hold offsets relative to this point. Aligning the segment itself is what makes
    // each wave aligned in the file as well.
    out.align(alignment);
    const uint32_t dataAt = Here(out);
    for (size_t i = 0; i < waves.size(); ++i) {
        // Pads from the end of the previous wave to this one's offset. The offsets never run
        // backwards, so the amount is 0 or more, and it is 0 for the first wave.
        out.fill(dataAt + offsets[i] - out.size());
        for (int16_t s : waves[i].samples) out.s16(s);
    }
    // Fills up the last block, so that the segment's length is a whole multiple of the alignment
    // too.
    if (streaming) out.align(alignment);
    segment(4, dataAt, Here(out) - dataAt);
    return out.take();
}

// Writes one sound for each cue, in the same order, so cue i plays sound i. volumeCurveCode is the
// offset returned by WriteGlobalSettings for the settings file used with this bank; 0 leaves the
// curve out of each sound.
std::vector<uint8_t> WriteSoundBank(std::string_view bankName, std::string_view waveBankName,
                                    const std::vector<Cue>& cues, uint32_t volumeCurveCode) {
    if (bankName.size() >= kNameField || waveBankName.size() >= kNameField)
        throw std::invalid_argument("xact: bank name too long");
    if (cues.size() > 0x7FFF) throw std::invalid_argument("xact: too many cues");
    const auto count = static_cast<uint16_t>(cues.size());
    // Each name counts its closing zero. The total goes into a 16-bit header field, hence the
    // limit.
    uint32_t namesLength = 0;
    for (const Cue& c : cues) namesLength += static_cast<uint32_t>(c.name.size() + 1);
    if (namesLength > 0xFFFF) throw std::invalid_argument("xact: cue names too long");

    ByteWriter out;
    Magic(out, "SDBK");
    VersionHead(out, kSoundBankToolVersion);
    out.u8(1);                     // the desktop platform
    out.u16(count).u16(0).u16(0);  // simple cues, complex cues, unknown
    out.u16(count);                // size of the cue-name hash table
    out.u8(1).u16(count);          // wave banks, sounds
    out.u16(static_cast<uint16_t>(namesLength)).u16(0);
    const size_t simpleAt = Placeholder(out), complexAt = Placeholder(out),
                 nameAt = Placeholder(out);
    out.s32(-1);  // unknown
    out.s32(-1).s32(-1);  // variation and transition tables: none
    const size_t waveBankNameAt = Placeholder(out), hashAt = Placeholder(out),
                 nameIndexAt = Placeholder(out), soundAt = Placeholder(out);
    // There are no complex cues, and their table is marked absent with all bits set rather than
    // with the placeholder's 0.
    out.patchU32(complexAt, 0xFFFFFFFF);
    out.fixedString(bankName, kNameField);
    out.patchU32(waveBankNameAt, Here(out));
    out.fixedString(waveBankName, kNameField);

    // Sounds: one track with one play-wave event each, the volume curve attached.
    out.patchU32(soundAt, Here(out));
    // File offsets of the sounds, kept for the cue table, which is written after them.
    std::vector<uint32_t> soundCodes;
    for (const Cue& c : cues) {
        const uint32_t start = Here(out);
        soundCodes.push_back(start);
        const bool curve = volumeCurveCode != 0;
        out.u8(curve ? 0x03 : 0x01);        // complex, with or without a sound-level curve
        out.u16(0).u8(kZeroDecibels).s16(0).u8(0);  // category, volume, pitch, priority
        // The length covers the whole sound from its flag byte on, this field included, so it is
        // patched at the end of the loop: 43 bytes with the curve block, 36 without.
        const size_t lengthAt = out.size();
        out.u16(0);
        out.u8(1);                          // tracks
        // The block's length of 7 includes the length field itself: 2 + 1 + 4 bytes.
        if (curve) out.u16(7).u8(1).u32(volumeCurveCode);  // curve block: length, count, codes
        out.u8(kZeroDecibels);              // track volume
        const size_t eventsAt = Placeholder(out);
        out.u8(0).u8(0).u16(0);             // no filter
        // The track points to its events by file offset; they follow right behind the filter
        // fields.
        out.patchU32(eventsAt, Here(out));
        out.u8(1);                          // events
        out.u32(1).u16(0).u8(0);            // play wave at time 0, no random offset
        out.u8(0).u16(c.wave).u8(0).u8(c.loopCount).u16(0).u16(0);
        out.patchU16(lengthAt, static_cast<uint16_t>(Here(out) - start));
    }

    out.patchU32(simpleAt, Here(out));
    for (size_t i = 0; i < cues.size(); ++i) out.u8(0x04).u32(soundCodes[i]);  // plays a sound

    out.patchU32(hashAt, Here(out));
    for (uint16_t i = 0; i < count; ++i) out.u16(i);
    out.patchU32(nameIndexAt, Here(out));
    uint32_t nameOffset = 0;
    // The name index takes 6 bytes a cue, and the names begin right behind it. This has to be
    // computed before the loop, while the writer still stands at the start of the index. Unlike in
    // the settings file, the name offsets count from the start of the file.
    const uint32_t namesStart = Here(out) + 6u * count;
    for (const Cue& c : cues) {
        out.u32(namesStart + nameOffset).u16(0xFFFF);
        nameOffset += static_cast<uint32_t>(c.name.size() + 1);
    }
    out.patchU32(nameAt, Here(out));
    for (const Cue& c : cues) out.cString(c.name);
    return out.take();
}

// One frequency serves all channels, or each channel has its own. The wave is checked while still
// empty, so a bad channel count, rate or name throws before any samples are made.
Wave MakeSine(std::string name, const std::vector<double>& hz, double seconds, uint16_t channels,
              double level, uint32_t sampleRate) {
    if (hz.empty() || (hz.size() != 1 && hz.size() != channels))
        throw std::invalid_argument("xact: one frequency, or one per channel");
    Wave wave{std::move(name), channels, sampleRate, {}};
    CheckWave(wave);
    // Rounded to whole frames: half a second at 44100 Hz is 22050 frames, or 44100 samples in
    // stereo.
    const auto frames = static_cast<size_t>(std::llround(seconds * sampleRate));
    wave.samples.resize(frames * channels);
    // The level is clamped to 0 to 1, so no sample goes beyond 32767 either way and the narrowing
    // below keeps its value.
    const double amplitude = std::clamp(level, 0.0, 1.0) * 32767.0;
    for (size_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            const double freq = hz[hz.size() == 1 ? 0 : c];
            const double value = amplitude * std::sin(2.0 * std::numbers::pi * freq * f / sampleRate);
            wave.samples[f * channels + c] = static_cast<int16_t>(std::lround(value));
        }
    }
    return wave;
}

// The same seed gives the same samples on each run. The generator steps once a sample across the
// interleaved channels, so each channel gets its own noise.
Wave MakeNoise(std::string name, double seconds, uint16_t channels, double level,
               uint32_t sampleRate, uint32_t seed) {
    Wave wave{std::move(name), channels, sampleRate, {}};
    CheckWave(wave);
    const auto frames = static_cast<size_t>(std::llround(seconds * sampleRate));
    wave.samples.resize(frames * channels);
    const double amplitude = std::clamp(level, 0.0, 1.0) * 32767.0;
    // A xorshift state of 0 would stay 0 for ever and give a constant signal, so a seed of 0
    // becomes 1.
    uint32_t state = seed == 0 ? 1 : seed;
    for (int16_t& s : wave.samples) {
        state ^= state << 13;  // xorshift32
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state linearly to -1 to 1; the largest state gives exactly 1.
        const double unit = static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0;
        s = static_cast<int16_t>(std::lround(amplitude * unit));
    }
    return wave;
}

std::vector<uint8_t> WriteWavFile(const Wave& wave) {
    CheckWave(wave);
    const uint32_t dataSize = static_cast<uint32_t>(wave.samples.size() * 2);
    ByteWriter out;
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's head make 36, plus the samples.
    out.raw("RIFF", 4).u32(36 + dataSize).raw("WAVE", 4);
    out.raw("fmt ", 4).u32(16).u16(1).u16(wave.channels).u32(wave.sampleRate);
    out.u32(wave.sampleRate * wave.channels * 2).u16(static_cast<uint16_t>(wave.channels * 2)).u16(16);
    out.raw("data", 4).u32(dataSize);
    for (int16_t s : wave.samples) out.s16(s);
    return out.take();
}

// Walks the chunks, skips unknown ones and returns at the first data chunk. Sets the channels,
// rate and samples but leaves the name alone. On failure the reason goes to error, and the wave
// may already hold a new format.
bool ReadWavFile(const std::vector<uint8_t>& bytes, Wave* wave, std::string* error) {
    ByteReader in(bytes.data(), bytes.size());
    auto fail = [&](const char* why) {
        *error = why;
        return false;
    };
    if (in.fixedString(4) != "RIFF") return fail("not a RIFF file");
    // The RIFF size is read past and not used; the walk goes by the real length of the bytes.
    in.u32();
    if (in.fixedString(4) != "WAVE") return fail("not a WAVE file");
    bool haveFormat = false;
    while (in.ok() && !in.atEnd()) {
        const std::string_view id = in.fixedString(4);
        const uint32_t size = in.u32();
        ByteReader chunk = in.take(size);
        // Chunks of odd size are followed by a pad byte. It may be absent at the end of the file,
        // so that case does not count as an error.
        if ((size & 1) != 0 && !in.atEnd()) in.skip(1);
        if (!in.ok()) break;
        if (id == "fmt ") {
            const uint16_t tag = chunk.u16();
            wave->channels = chunk.u16();
            wave->sampleRate = chunk.u32();
            // Skips the byte rate and the block size, which follow from the other fields.
            chunk.skip(6);
            const uint16_t bits = chunk.u16();
            if (!chunk.ok()) return fail("short format chunk");
            if (tag != 1 || bits != 16) return fail("not 16-bit PCM");
            if (wave->channels < 1 || wave->channels > 6) return fail("1 to 6 channels");
            haveFormat = true;
        } else if (id == "data") {
            // The channel count is needed to cut the data into frames, so the format has to come
            // first.
            if (!haveFormat) return fail("data before format");
            const size_t frameBytes = size_t{wave->channels} * 2;
            // Dividing first drops an incomplete last frame: 10 bytes of stereo hold two whole
            // frames of 4 bytes, so 4 samples are read.
            wave->samples.resize(chunk.size() / frameBytes * wave->channels);
            for (int16_t& s : wave->samples) s = chunk.s16();
            return true;
        }
    }
    return fail("no data chunk");
}

}  // namespace xact

/*
 * Checks that global settings, sound bank and wave bank files are laid out consistently, walking
 * each with a ByteReader and refusing at the first mismatch. The checks feed one another through
 * facts: the settings give the category count and curve codes, and a wave bank gives its name and
 * entry count. The sound bank check takes both and resolves its references against them, so it
 * comes last. For a wave bank, XactWaveBankHeadSize first tells how many leading bytes hold the
 * tables that XactCheckWaveBank reads.
 */
#include "DeviceLayer/XactBankCheck.h"

#include <algorithm>

#include "platform/base/ByteReader.h"

namespace {

// The lowest byte of each magic is the first letter in the file: 0x58 is the X of XGSF.
constexpr uint32_t kSettingsMagic = 0x46534758;   // "XGSF"
constexpr uint32_t kSoundBankMagic = 0x4B424453;  // "SDBK"
constexpr uint32_t kWaveBankMagic = 0x444E4257;   // "WBND"
constexpr uint16_t kSettingsTool = 42;
constexpr uint16_t kSoundBankTool = 43;
constexpr uint32_t kWaveBankHeaderSize = 52;
constexpr uint32_t kWaveBankDataSize = 96;
constexpr size_t kNameField = 64;
constexpr size_t kMaxWaveBankHead = 64u << 20;
// Curve parameters 0 to 4 drive a sound (volume, pitch, reverb send, filter frequency
// and Q); from 5 on, DSP parameter (parameter - 5) of the presets.
constexpr uint16_t kFirstDspCurveParameter = 5;
constexpr uint64_t kDspParameterSize = 15;  // type, value, minimum, maximum, reserved

// Sound flags.
constexpr uint8_t kSoundComplex = 0x01;
constexpr uint8_t kSoundCurves = 0x02;
constexpr uint8_t kTrackCurves = 0x04;
constexpr uint8_t kEventCurves = 0x08;
constexpr uint8_t kSoundDsp = 0x10;
constexpr uint8_t kEventPlayWave = 1;
constexpr uint8_t kCueIsSound = 0x04;

bool SupportedContent(uint32_t version) {
    return version >= 44 && version <= 46;
}

// The engine reads every section in sequence and expects each to begin where the
// header's offset says; a section that begins elsewhere is a damaged file.
bool AtSection(const ByteReader& in, int64_t offset) {
    // The signed 64-bit offset holds both the unsigned offsets of the settings and the signed ones
    // of the sound bank; a negative offset never matches.
    return in.ok() && static_cast<int64_t>(in.offset()) == offset;
}

// count zero-terminated names that must end within the file.
bool SkipNames(ByteReader& in, uint32_t count) {
    for (uint32_t i = 0; i < count && in.ok(); ++i) in.cString();
    return in.ok();
}

// A block of curve codes: a count and that many codes, each a curve of the settings.
bool CheckCurveCodes(ByteReader& in, const XactSettingsFacts& settings) {
    const uint8_t count = in.u8();
    for (uint8_t i = 0; i < count && in.ok(); ++i) {
        // A code is the file offset at which XactCheckGlobalSettings found the curve, so it must
        // hit a curve's start exactly. A count of 0 passes.
        const uint32_t code = in.u32();
        if (std::find(settings.curveCodes.begin(), settings.curveCodes.end(), code) ==
            settings.curveCodes.end())
            return false;
    }
    return in.ok();
}

struct SoundBankNames {
    std::vector<int64_t> waveCounts;  // per wave-bank slot of the sound bank; -1 not loaded
};

bool CheckWave(uint16_t wave, uint8_t waveBank, const SoundBankNames& names) {
    // A bank of 10 entries accepts waves 0 to 9. The -1 of a bank that is not loaded is below any
    // wave number, so a reference to it fails.
    return waveBank < names.waveCounts.size() && names.waveCounts[waveBank] > wave;
}

// One play-wave event's body: flags, wave, wave bank, loop count, position, angle.
bool CheckPlayWave(ByteReader& in, const SoundBankNames& names) {
    in.u8();
    const uint16_t wave = in.u16();
    const uint8_t bank = in.u8();
    in.skip(5);
    return in.ok() && CheckWave(wave, bank, names);
}

// The events of one track at its code. Play-wave events are walked field by field;
// an event of another kind ends the walk of this sound, which then continues at the
// sound's stated end (false when that end does not lie ahead within the file).
bool CheckTrackEvents(ByteReader& in, const SoundBankNames& names, bool* skipRest) {
    const uint8_t count = in.u8();
    for (uint8_t i = 0; i < count && in.ok(); ++i) {
        const uint32_t info = in.u32();
        in.skip(3);  // random offset, unknown byte
        // The low five bits of the info word hold the event kind. For another kind the body's size
        // is not known here, so the reader stays inside the event and the caller has to jump.
        if ((info & 0x1F) != kEventPlayWave) {
            *skipRest = true;
            return in.ok();
        }
        if (!CheckPlayWave(in, names)) return false;
    }
    return in.ok();
}

// Walks one sound from its flags byte and leaves the reader at the next sound, which
// XactCheckSoundBank relies on when it records where each one starts.
bool CheckSound(ByteReader& in, const XactSettingsFacts& settings, const SoundBankNames& names) {
    const size_t start = in.offset();
    const uint8_t flags = in.u8();
    const uint16_t category = in.u16();
    in.skip(4);  // volume, pitch, priority
    const uint16_t length = in.u16();
    if (!in.ok() || category >= settings.categoryCount) return false;
    if ((flags & kEventCurves) != 0) return false;  // no layout the engine reads
    // A simple sound counts as one track, so with kTrackCurves set it carries one block of curve
    // codes.
    uint8_t tracks = 1;
    if ((flags & kSoundComplex) != 0) {
        tracks = in.u8();
    } else {
        const uint16_t wave = in.u16();
        const uint8_t bank = in.u8();
        if (!in.ok() || !CheckWave(wave, bank, names)) return false;
    }
    if ((flags & (kSoundCurves | kTrackCurves)) != 0) {
        const size_t blockStart = in.offset();
        const uint16_t blockLength = in.u16();
        if ((flags & kSoundCurves) != 0 && !CheckCurveCodes(in, settings)) return false;
        if ((flags & kTrackCurves) != 0) {
            for (uint8_t t = 0; t < tracks && in.ok(); ++t)
                if (!CheckCurveCodes(in, settings)) return false;
        }
        // The block's length includes its own two bytes: sound curves alone with 2 codes take 2 +
        // 1 + 2 * 4 = 11 bytes.
        if (!in.ok() || in.offset() - blockStart != blockLength) return false;
    }
    if ((flags & kSoundDsp) != 0) {
        in.skip(2);
        const uint8_t presets = in.u8();
        in.skip(uint64_t{presets} * 4);
    }
    if ((flags & kSoundComplex) == 0) return in.ok();

    std::vector<uint32_t> codes(tracks);
    // The 9-byte heads of all tracks come before any events, so the event offsets are collected
    // first and compared in the second loop.
    for (uint8_t t = 0; t < tracks && in.ok(); ++t) {
        in.u8();
        codes[t] = in.u32();
        in.skip(4);  // filter, quality, frequency
    }
    bool skipRest = false;
    // Once a track has asked to skip, the position of the next one is unknown, so the remaining
    // tracks are left unchecked.
    for (uint8_t t = 0; t < tracks && in.ok() && !skipRest; ++t) {
        if (!AtSection(in, codes[t])) return false;
        if (!CheckTrackEvents(in, names, &skipRest)) return false;
    }
    if (skipRest) {
        // The length counts from the flags byte: a start of 1000 and a length of 200 give 1200,
        // and a reader already at 1200 or past it is refused. The sum is 64-bit so it cannot wrap.
        const uint64_t end = uint64_t{start} + length;
        return end > in.offset() && in.at(end);
    }
    return in.ok();
}

}  // namespace

// With these facts a sound passes only with category 0, 1 or 2.
XactSettingsFacts XactDefaultSettingsFacts() {
    XactSettingsFacts facts;
    facts.categoryCount = 3;
    return facts;
}

// The facts are filled in before the later sections are checked, so they count only when the
// result is true.
bool XactCheckGlobalSettings(const void* data, size_t size, XactSettingsFacts* facts) {
    ByteReader in(data, size);
    if (in.u32() != kSettingsMagic || !SupportedContent(in.u16()) || in.u16() != kSettingsTool)
        return false;
    in.skip(10);  // checksum, build time
    const uint8_t platform = in.u8();
    if (platform != 3 && platform != 7) return false;
    const uint16_t categories = in.u16(), variables = in.u16(), blob1 = in.u16(),
                   blob2 = in.u16(), curves = in.u16(), presets = in.u16(), parameters = in.u16();
    int64_t at[11];
    // The offsets stand in the enum's order, which is not the order of the sections in the file:
    // curves, presets and parameters are walked right after the variables.
    for (int64_t& offset : at) offset = in.u32();
    enum { kCategory, kVariable, kBlob1, kCategoryIndex, kBlob2, kVariableIndex, kCategoryName,
           kVariableName, kCurve, kPreset, kParameter };
    (void)parameters;

    if (!AtSection(in, at[kCategory])) return false;
    in.skip(uint64_t{categories} * 10);
    if (!AtSection(in, at[kVariable])) return false;
    in.skip(uint64_t{variables} * 13);

    facts->categoryCount = categories;
    facts->curveCodes.clear();
    facts->dspPresetCount = presets;
    uint32_t dspCurveParameters = 0;  // one past the highest DSP parameter a curve drives
    // With no curves the section's offset is not looked at; the same holds for presets.
    if (curves > 0) {
        if (!AtSection(in, at[kCurve])) return false;
        for (uint16_t i = 0; i < curves && in.ok(); ++i) {
            // This offset is the curve's code, by which sounds refer to it.
            facts->curveCodes.push_back(static_cast<uint32_t>(in.offset()));
            const uint16_t variable = in.u16();
            const uint8_t points = in.u8();
            const uint16_t parameter = in.u16();
            if (variable >= variables || points == 0) return false;
            // Parameter 5 is DSP parameter 0 and needs 1 parameter; parameter 7 needs 3. The
            // highest need is kept, and each preset below must have at least that many.
            if (parameter >= kFirstDspCurveParameter)
                dspCurveParameters = std::max<uint32_t>(dspCurveParameters, parameter - kFirstDspCurveParameter + 1u);
            in.skip(uint64_t{points} * 9);
        }
    }
    if (presets > 0) {
        // Each preset's head, then the parameters of every preset in order.
        if (!AtSection(in, at[kPreset])) return false;
        uint64_t total = 0;
        for (uint16_t i = 0; i < presets && in.ok(); ++i) {
            in.u8();
            const uint32_t count = in.u32();
            if (!in.ok()) return false;
            // The first preset alone must also hold the full reverb parameter set.
            if (i == 0 && count < kXactReverbParameterCount) return false;
            if (count < dspCurveParameters) return false;
            total += count;
        }
        // The header's 16-bit parameter count must equal the sum over the presets, which also
        // bounds the skip below. The sum is 64-bit, so large 32-bit counts cannot wrap into a
        // match.
        if (!in.ok() || total != parameters) return false;
        if (!AtSection(in, at[kParameter])) return false;
        in.skip(total * kDspParameterSize);
    } else if (parameters > 0) {
        return false;  // parameters without a preset to hold them
    }

    if (!AtSection(in, at[kBlob1])) return false;
    in.skip(uint64_t{blob1} * 2);
    if (!AtSection(in, at[kCategoryIndex])) return false;
    in.skip(uint64_t{categories} * 6);
    if (!AtSection(in, at[kCategoryName]) || !SkipNames(in, categories)) return false;
    if (!AtSection(in, at[kBlob2])) return false;
    in.skip(uint64_t{blob2} * 2);
    if (!AtSection(in, at[kVariableIndex])) return false;
    in.skip(uint64_t{variables} * 4);
    if (!AtSection(in, at[kVariableName]) || !SkipNames(in, variables)) return false;
    return in.ok();
}

// Walks wave bank names, sounds, simple cues, complex cues, hash table, name index and names in
// that order. Sounds need the wave counts and cues need the sound offsets, so each step uses what
// the steps before it gathered.
bool XactCheckSoundBank(const void* data, size_t size, const XactSettingsFacts& settings,
                        const std::vector<XactWaveBankFacts>& waveBanks) {
    ByteReader in(data, size);
    if (in.u32() != kSoundBankMagic || !SupportedContent(in.u16()) || in.u16() != kSoundBankTool)
        return false;
    in.skip(11);  // checksum, build time, platform
    const uint16_t simpleCues = in.u16(), complexCues = in.u16();
    in.u16();
    const uint16_t hashSize = in.u16();
    const uint8_t waveBankCount = in.u8();
    const uint16_t soundCount = in.u16();
    in.skip(4);
    // Read as signed because -1 marks an absent section for the hash table, the name index and the
    // names.
    const int64_t simpleAt = in.s32(), complexAt = in.s32(), nameAt = in.s32();
    in.s32();
    const int64_t variationAt = in.s32(), transitionAt = in.s32(), waveBankNameAt = in.s32(),
                  hashAt = in.s32(), nameIndexAt = in.s32(), soundAt = in.s32();
    in.skip(kNameField);
    if (!in.ok()) return false;
    // Widened first, since two 16-bit counts can add up to 131070.
    const uint32_t cueCount = uint32_t{simpleCues} + complexCues;

    SoundBankNames names;
    if (!AtSection(in, waveBankNameAt)) return false;
    for (uint8_t i = 0; i < waveBankCount && in.ok(); ++i) {
        const std::string_view name = in.fixedString(kNameField);
        // A name that matches no given bank keeps -1. That alone does not fail the file; a sound
        // that uses the slot does. If several banks share the name, the last one counts.
        int64_t count = -1;
        for (const XactWaveBankFacts& bank : waveBanks)
            if (bank.name == name) count = bank.entryCount;
        names.waveCounts.push_back(count);
    }

    std::vector<uint32_t> soundCodes;
    if (soundCount > 0 && !AtSection(in, soundAt)) return false;
    for (uint16_t i = 0; i < soundCount && in.ok(); ++i) {
        // Cues refer to sounds by file offset, so a cue must point at one of these starts, not
        // merely inside a sound.
        soundCodes.push_back(static_cast<uint32_t>(in.offset()));
        if (!CheckSound(in, settings, names)) return false;
    }

    uint32_t variations = 0;
    if (simpleCues > 0 && !AtSection(in, simpleAt)) return false;
    for (uint16_t i = 0; i < simpleCues && in.ok(); ++i) {
        const uint8_t flags = in.u8();
        const uint32_t code = in.u32();
        // A simple cue must point straight at a sound; only complex cues may lead to a variation.
        if ((flags & kCueIsSound) == 0 ||
            std::find(soundCodes.begin(), soundCodes.end(), code) == soundCodes.end())
            return false;
    }
    if (complexCues > 0 && !AtSection(in, complexAt)) return false;
    for (uint16_t i = 0; i < complexCues && in.ok(); ++i) {
        const uint8_t flags = in.u8();
        const uint32_t code = in.u32();
        in.skip(10);  // transition offset, instance limit, fades, limit behaviour
        if ((flags & kCueIsSound) == 0) {
            ++variations;
            // A variation's code is only held against the file size, as its table is not read.
            if (code >= size) return false;
        } else if (std::find(soundCodes.begin(), soundCodes.end(), code) == soundCodes.end()) {
            return false;
        }
    }
    if (!in.ok()) return false;
    if (variations > 0) {
        // Variation and transition tables are not walked; the sections after them
        // must still lie within the file, and the names are checked where they stand.
        if (variationAt < 0 || static_cast<uint64_t>(variationAt) >= size) return false;
        if (transitionAt >= 0 && static_cast<uint64_t>(transitionAt) >= size) return false;
        // Jumps over the unread tables. Without variations there is no jump, and the hash table
        // must follow the cues directly.
        if (hashAt >= 0 && !in.at(static_cast<uint64_t>(hashAt))) return false;
    }
    if (hashAt != -1) {
        if (!AtSection(in, hashAt)) return false;
        in.skip(uint64_t{hashSize} * 2);
    }
    if (nameIndexAt != -1) {
        if (!AtSection(in, nameIndexAt)) return false;
        // Each cue has 6 bytes here, simple and complex together: 10 cues take 60 bytes.
        in.skip(uint64_t{cueCount} * 6);
    }
    if (nameAt != -1) {
        if (!AtSection(in, nameAt) || !SkipNames(in, cueCount)) return false;
    }
    return in.ok();
}

// Returns 0 when the magic is wrong or the data ends within the first 44 bytes, which hold the
// fields read here.
size_t XactWaveBankHeadSize(const void* data, size_t size) {
    ByteReader in(data, size);
    if (in.u32() != kWaveBankMagic) return 0;
    in.skip(8);
    // Starts at the header's own size, 12 bytes plus five segments of 8, so the result covers the
    // header even when the segments are empty.
    uint64_t end = kWaveBankHeaderSize;
    for (int i = 0; i < 4; ++i) {  // every segment but the wave data
        const uint64_t offset = in.u32(), length = in.u32();
        // The furthest end wins: a segment at 2000 with length 640 raises the result to at least
        // 2640. The 32-bit values are widened, so their sum cannot wrap.
        end = std::max(end, offset + length);
    }
    if (!in.ok()) return 0;
    return static_cast<size_t>(std::min<uint64_t>(end, kMaxWaveBankHead));
}

// Segment ranges are tested against the whole file's size, but the tables are read from the head
// alone, so the wave data need not be in memory. The facts are written only on success.
bool XactCheckWaveBank(const void* head, size_t headSize, uint64_t fileSize, bool streaming,
                       XactWaveBankFacts* facts) {
    ByteReader in(head, headSize);
    if (in.u32() != kWaveBankMagic || !SupportedContent(in.u32())) return false;
    const uint32_t headerVersion = in.u32();
    if (headerVersion != 43 && headerVersion != 44) return false;
    uint64_t offset[5], length[5];
    for (int i = 0; i < 5; ++i) {
        offset[i] = in.u32();
        length[i] = in.u32();
        if (!RangeFits(offset[i], length[i], fileSize)) return false;
    }
    if (!in.ok() || length[0] < kWaveBankDataSize) return false;

    ByteReader data = in.sub(offset[0], kWaveBankDataSize);
    const uint32_t flags = data.u32();
    const uint32_t count = data.u32();
    const std::string_view name = data.fixedString(kNameField);
    const uint32_t entrySize = data.u32(), nameSize = data.u32(), alignment = data.u32();
    // Bit 0 of the flags must agree with the way the caller means to use the bank.
    if (!data.ok() || ((flags & 1) != 0) != streaming) return false;
    const bool compact = (flags & 0x00020000) != 0;
    // Compact entries are exactly 4 bytes. Full ones need the 16 bytes the loop below reads; up to
    // 8 more are stepped over by take(entrySize).
    if (compact ? entrySize != 4 : (entrySize < 16 || entrySize > 24)) return false;
    if (compact && alignment == 0) return false;
    uint64_t tableSize = 0;
    // Count and entry size both come from the file, so the product is checked for overflow before
    // it is compared: 100 entries of 24 bytes need a segment of 2400 or more.
    if (!CheckedMul(count, entrySize, &tableSize) || tableSize > length[1]) return false;
    if ((flags & 0x00010000) != 0) {
        uint64_t namesSize = 0;
        // Names are optional, but when flagged they must fit both their segment and the part of
        // the file held in the head.
        if (nameSize == 0 || nameSize > kNameField || !CheckedMul(count, nameSize, &namesSize) ||
            namesSize > length[3] || !RangeFits(offset[3], namesSize, headSize))
            return false;
    }

    ByteReader entries = in.table(offset[1], count, entrySize);
    for (uint32_t i = 0; i < count && entries.ok(); ++i) {
        ByteReader entry = entries.take(entrySize);
        if (compact) {
            // The low 21 bits count alignment units from the start of the wave data: 3 with an
            // alignment of 2048 gives 6144. The widened product stays below 2 to the 53rd.
            const uint64_t at = uint64_t{entry.u32() & 0x1FFFFF} * alignment;
            if (at >= length[4]) return false;
            continue;
        }
        entry.u32();
        const uint32_t format = entry.u32();
        const uint64_t at = entry.u32(), size = entry.u32();
        // From the lowest bit up: 2 bits tag, 3 channels, 18 rate, 8 block align, and the top bit.
        // 0x82158888 gives tag 0, 2 channels, rate 44100, block align 4 and a set top bit.
        const uint32_t tag = format & 3, channels = (format >> 2) & 7,
                       rate = (format >> 5) & 0x3FFFF, blockAlign = (format >> 23) & 0xFF;
        if (!entry.ok() || channels == 0 || rate == 0 || blockAlign == 0) return false;
        // Under tag 0 a block is 1 byte per channel, or 2 with the top bit set: 2 channels with
        // the bit set require 4.
        if (tag == 0 && blockAlign != channels * ((format >> 31) != 0 ? 2 : 1)) return false;
        // Positions are relative to the wave data segment, so they are held against its length,
        // not the file's.
        if (!RangeFits(at, size, length[4])) return false;
    }
    if (!entries.ok() || !in.ok()) return false;
    facts->name = std::string(name);
    facts->entryCount = count;
    return true;
}

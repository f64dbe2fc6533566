/*
 * Lays out a key-track set in one growing buffer and returns its bytes. Build reserves the header
 * and the clip table, appends the track records, then appends each clip's entries followed by
 * their keys. The reserved blocks are patched once the offsets they hold are known.
 */
#include "keytrack/KeyTrackBuilder.h"

#include <stdexcept>

#include "common/ByteWriter.h"

namespace keytrack {
namespace {

constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kClipSize = 128;
constexpr uint32_t kEntrySize = 64;
constexpr uint32_t kKeySize = 64;
constexpr uint32_t kTrackFieldsSize = 40;

uint32_t Offset(const ByteWriter& out) {
    return static_cast<uint32_t>(out.size());
}

void WriteFloats(ByteWriter& out, const float* values, int count) {
    for (int i = 0; i < count; ++i) out.f32(values[i]);
}

// One track record, padded to the record size.
void WriteTrack(ByteWriter& out, const Track& track, uint32_t recordSize) {
    out.u32(track.flags).f32(track.defaultValue);
    WriteFloats(out, track.vectorA, 4);
    WriteFloats(out, track.vectorB, 4);
    // The subtraction is unsigned and would wrap below 40, which Build rules out before calling.
    out.fill(recordSize - kTrackFieldsSize);
}

void WriteKey(ByteWriter& out, const Key& key) {
    out.s32(key.frame);
    WriteFloats(out, key.values, 4);
    out.u32(key.flags).u32(key.userWord).u32(key.userOffset).fill(kKeySize - 32);
}

}  // namespace

std::vector<uint8_t> Build(const Set& set) {
    if (set.recordSize != 0 && set.recordSize < kTrackFieldsSize)
        throw std::invalid_argument("keytrack: track record size below 40 bytes");
    const uint32_t recordSize = set.recordSize == 0 ? 256 : set.recordSize;
    ByteWriter out;
    // The 20 header bytes are padded to 32, where the clip table starts; with one clip the track
    // records start at 32 + 128 = 160.
    out.fill(kHeaderSize).align(16);
    const uint32_t clipOffset = Offset(out);
    out.fill(kClipSize * set.clips.size());
    const uint32_t trackOffset = Offset(out);
    for (const Track& track : set.tracks) WriteTrack(out, track, recordSize);
    out.patchU32(0, clipOffset);
    out.patchU32(4, static_cast<uint32_t>(set.clips.size()));
    out.patchU32(8, trackOffset);
    out.patchU32(12, static_cast<uint32_t>(set.tracks.size()));
    // The raw value goes in, so 0 stays 0 in the header while the records are spaced 256 bytes
    // apart.
    out.patchU32(16, set.recordSize);

    for (size_t c = 0; c < set.clips.size(); ++c) {
        const Clip& clip = set.clips[c];
        const uint32_t entryOffset = Offset(out);
        // The clip's entries are reserved together before its keys, so they form one array with
        // entry t at entryOffset + 64 * t.
        out.fill(kEntrySize * clip.tracks.size());
        for (size_t t = 0; t < clip.tracks.size(); ++t) {
            const std::vector<Key>& keys = clip.tracks[t].keys;
            // Offset 0 goes with a key count of 0.
            const uint32_t keyOffset = keys.empty() ? 0 : Offset(out);
            for (const Key& key : keys) WriteKey(out, key);
            const size_t entry = entryOffset + kEntrySize * t;
            out.patchU32(entry, keyOffset);
            out.patchU32(entry + 4, static_cast<uint32_t>(keys.size()));
        }
        const size_t record = clipOffset + kClipSize * c;
        out.patchU32(record, entryOffset);
        out.patchU32(record + 4, static_cast<uint32_t>(clip.tracks.size()));
        out.patchU32(record + 8, clip.loopEnd);
        out.patchU32(record + 12, clip.loopStart);
        out.patchU32(record + 16, clip.flags);
    }
    return out.take();
}

}  // namespace keytrack

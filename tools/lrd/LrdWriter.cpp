/*
 * Turns a description into the bytes of a frame-animation file in two passes. The first checks the
 * names, tracks and events and places the keys of all animations in one flat list, linked by
 * index; the second writes the header, a blank section table, the animations, the keys and the
 * resources, and then the event records. Offsets that are known only after later data is written,
 * those of the sections and the events, are patched in at the end. The position of a key in the
 * flat list is its number in the file, so the list must not be reordered between the passes.
 */
#include "lrd/LrdWriter.h"

#include <algorithm>
#include <set>

#include "common/ByteWriter.h"

namespace lrd {
namespace {

constexpr size_t kSectionTableOffset = 352;
constexpr size_t kSectionSize = 44;
// The field sizes written in Build add up to this: 260 bytes up to and including the layer class,
// then 56 of fill. The record sizes have to agree with the writers below, or the records after the
// first are found at wrong places.
constexpr size_t kAnimationSize = 316;
constexpr size_t kKeySize = 76;
constexpr size_t kResourceSize = 848;
constexpr size_t kNameField = 64;
constexpr size_t kFileNameField = 512;
constexpr int32_t kTrackCount = 32;
constexpr int32_t kEventTrack = 8;

// One key in the key section, with where its chain continues and the event it fires.
struct PlacedKey {
    // Points into the File given to Build, which must stay unchanged while the list is in use.
    const Key* key;
    // Position in the flat key list, or -1 at the end of the chain; the same holds for previous at
    // its start.
    int32_t next;
    int32_t previous;
    bool eventTrack;
};

// A text as long as its field is refused too, which leaves at least one byte of the field after
// it: 63 bytes fit a field of 64, 64 do not.
void CheckText(std::string_view text, size_t field, const char* what) {
    if (text.size() >= field) throw Error(std::string(what) + " longer than " + std::to_string(field - 1) + " bytes: " + std::string(text));
}

// The animation's tracks by index, each index at most once and within 0 to 31.
std::vector<const Track*> SortedTracks(const Animation& animation) {
    std::vector<const Track*> tracks;
    std::set<int32_t> seen;
    for (const Track& track : animation.tracks) {
        if (track.index < 0 || track.index >= kTrackCount)
            throw Error("animation " + animation.name + ": track " + std::to_string(track.index) + " outside 0 to 31");
        if (!seen.insert(track.index).second)
            throw Error("animation " + animation.name + ": track " + std::to_string(track.index) + " given twice");
        tracks.push_back(&track);
    }
    std::sort(tracks.begin(), tracks.end(), [](const Track* a, const Track* b) { return a->index < b->index; });
    return tracks;
}

// Section n's entry: record count, presence (records present) and offset.
void PatchSection(ByteWriter& out, int n, size_t count, size_t offset) {
    // The entries stand 44 bytes apart, so sections 0, 1 and 2 are patched at 352, 396 and 440. An
    // empty section gets zero for the count, the presence and the offset alike.
    const size_t at = kSectionTableOffset + kSectionSize * static_cast<size_t>(n);
    out.patchU32(at, static_cast<uint32_t>(count));
    out.patchU32(at + 4, count > 0 ? 1u : 0u);
    out.patchU32(at + 8, count > 0 ? static_cast<uint32_t>(offset) : 0u);
}

void WriteKey(ByteWriter& out, const PlacedKey& placed) {
    const Key& key = *placed.key;
    // The word at byte 12 of the record is written as 0 here and patched by Build for keys of the
    // event track. Moving a field in front of it means changing the 12 used there.
    out.u32(0).s32(key.frame).u32(0).u32(0).u32(0).s32(placed.next).s32(placed.previous);
    for (float value : key.values) out.f32(value);
    out.u32(0).u32(key.flags).fill(kKeySize - 48);
}

void WriteResource(ByteWriter& out, const Resource& resource) {
    out.fixedString(resource.name, kNameField).u32(0).fixedString(resource.fileName, kFileNameField);
    out.u32(resource.keepExtension).u32(resource.kind).u32(0).u32(0).fill(kResourceSize - 596);
}

}  // namespace

std::vector<uint8_t> Build(const File& file) {
    // Lay the keys out: each animation's tracks in index order, each chain consecutive.
    std::vector<PlacedKey> keys;
    // Every head starts as -1, the mark of a track without keys, and is replaced only for tracks
    // that have some.
    std::vector<std::vector<int32_t>> heads(file.animations.size(), std::vector<int32_t>(kTrackCount, -1));
    for (size_t a = 0; a < file.animations.size(); ++a) {
        const Animation& animation = file.animations[a];
        CheckText(animation.name, kNameField, "animation name");
        for (const Track* track : SortedTracks(animation)) {
            if (track->keys.empty()) continue;
            const int32_t first = static_cast<int32_t>(keys.size());
            heads[a][track->index] = first;
            for (size_t k = 0; k < track->keys.size(); ++k) {
                const Key& key = track->keys[k];
                const bool eventTrack = track->index == kEventTrack;
                // Catches both mismatches: a key on track 8 must have an event, and a key on
                // another track must not.
                if (eventTrack != key.event.has_value())
                    throw Error("animation " + animation.name + ": " +
                                (eventTrack ? "a key of the event track without an event"
                                            : "an event on track " + std::to_string(track->index)));
                const int32_t index = first + static_cast<int32_t>(k);
                // Links the keys of one track to their neighbours. With first = 5 and three keys,
                // the (next, previous) pairs are (6, -1), (7, 5) and (-1, 6).
                keys.push_back({&key, k + 1 < track->keys.size() ? index + 1 : -1, k > 0 ? index - 1 : -1, eventTrack});
            }
        }
    }
    for (const Resource& resource : file.resources) {
        CheckText(resource.name, kNameField, "resource name");
        CheckText(resource.fileName, kFileNameField, "resource file name");
    }

    ByteWriter out;
    out.raw("LRD", 3).fill(61).f32(file.designWidth).f32(file.designHeight);
    // 72 bytes are written by now, so the first fill is 280 and the table starts at 352. Its 132
    // bytes end at 484, and the alignment puts the first animation at 496.
    out.fill(kSectionTableOffset - out.size()).fill(kSectionSize * 3).align(16);

    const size_t animationOffset = out.size();
    for (size_t a = 0; a < file.animations.size(); ++a) {
        const Animation& animation = file.animations[a];
        out.u32(0).s32(animation.kind).fixedString(animation.name, kNameField).u32(animation.flags).fill(36);
        for (int32_t head : heads[a]) out.s32(head);
        out.s32(animation.priority).fill(12).s32(animation.layerClass).fill(kAnimationSize - 260);
    }
    const size_t keyOffset = out.size();
    for (const PlacedKey& key : keys) WriteKey(out, key);
    const size_t resourceOffset = out.size();
    for (const Resource& resource : file.resources) WriteResource(out, resource);

    // The event records behind everything else, each key pointing at its own.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].eventTrack) continue;
        const Event& event = *keys[i].key->event;
        out.align(4);
        // Key i starts 76 x i bytes into the key section, and its event offset is 12 bytes further
        // on. The offset is taken after the alignment, so it points at the type word and not at
        // padding.
        out.patchU32(keyOffset + kKeySize * i + 12, static_cast<uint32_t>(out.size()));
        // A size given in the description changes only this word; the number of parameter words
        // that follow stays that of the list.
        out.u32(event.type).u32(event.paramSize.value_or(static_cast<uint32_t>(4 * event.params.size())));
        for (uint32_t word : event.params) out.u32(word);
    }

    PatchSection(out, 0, file.animations.size(), animationOffset);
    PatchSection(out, 1, keys.size(), keyOffset);
    PatchSection(out, 2, file.resources.size(), resourceOffset);
    return out.take();
}

}  // namespace lrd

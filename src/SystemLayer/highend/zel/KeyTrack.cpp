// Key tracks read in place: the set's tables through the bounded reader, the play state's
// clip selection, cross-fade and advance, and the evaluation of a track at a frame.
#include "SystemLayer/highend/zel/KeyTrack.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/VectorMath.h"
#include "platform/base/ByteReader.h"

namespace {

struct ClipRecord {
    uint32_t entryOffset;
    uint32_t entryCount;
    uint32_t loopEnd;
    uint32_t loopStart;
    uint32_t flags;
};

// A clip's track entry, with its key table known to lie inside the image.
struct EntryRecord {
    uint32_t keyOffset;
    uint32_t keyCount;  // 0 also when the key table would end outside the image
};

struct TrackRecord {
    uint32_t flags;
    float defaultValue;
    float vectorA[4];
    float vectorB[4];
};

ByteReader SetView(const KeyTrackSet* set) {
    return ByteReader(set->data, set->size);
}

// The clip record; false for a clip outside the table.
bool ReadClip(const KeyTrackSet* set, int32_t clip, ClipRecord* out) {
    if (set == nullptr || clip < 0 || static_cast<uint32_t>(clip) >= set->clipCount) return false;
    ByteReader view = SetView(set);
    ByteReader r = view.sub(set->clipOffset + uint64_t{kKeyTrackClipSize} * static_cast<uint32_t>(clip),
                            kKeyTrackClipSize);
    out->entryOffset = r.u32();
    out->entryCount = r.u32();
    out->loopEnd = r.u32();
    out->loopStart = r.u32();
    out->flags = r.u32();
    return r.ok();
}

// Track entry t of a clip; false for a track the clip has no entry for.
bool ReadEntry(const KeyTrackSet* set, const ClipRecord& clip, int32_t track, EntryRecord* out) {
    if (track < 0 || static_cast<uint32_t>(track) >= clip.entryCount) return false;
    ByteReader view = SetView(set);
    ByteReader r = view.sub(clip.entryOffset + uint64_t{kKeyTrackEntrySize} * static_cast<uint32_t>(track),
                            kKeyTrackEntrySize);
    out->keyOffset = r.u32();
    out->keyCount = r.u32();
    if (!r.ok()) return false;
    if (!view.table(out->keyOffset, out->keyCount, kKeyTrackKeySize).ok()) out->keyCount = 0;
    return true;
}

// Key i of an entry (i below the entry's key count).
KeyTrackKey ReadKey(const KeyTrackSet* set, const EntryRecord& entry, uint32_t index) {
    KeyTrackKey key{};
    ByteReader view = SetView(set);
    const uint64_t offset = entry.keyOffset + uint64_t{kKeyTrackKeySize} * index;
    ByteReader r = view.sub(offset, kKeyTrackKeySize);
    key.offset = static_cast<uint32_t>(offset);
    key.frame = r.s32();
    for (float& value : key.values) value = r.f32();
    key.flags = r.u32();
    key.userWord = r.u32();
    key.userOffset = r.u32();
    return key;
}

// The track record; false for a track outside the table.
bool ReadTrack(const KeyTrackSet* set, int32_t track, TrackRecord* out) {
    if (set == nullptr || track < 0 || static_cast<uint32_t>(track) >= set->trackCount) return false;
    ByteReader view = SetView(set);
    ByteReader r = view.sub(set->trackOffset + uint64_t{set->recordSize} * static_cast<uint32_t>(track),
                            kKeyTrackMinRecordSize);
    out->flags = r.u32();
    out->defaultValue = r.f32();
    for (float& value : out->vectorA) value = r.f32();
    for (float& value : out->vectorB) value = r.f32();
    return r.ok();
}

// The tracks that have a slot in the play state.
uint32_t StateTrackCount(const KeyTrackSet* set) {
    return set->trackCount < kKeyTrackStateTracks ? set->trackCount : kKeyTrackStateTracks;
}

// The keys of all the clip's entries together, counted in 64 bits.
uint64_t ClipKeyTotal(const KeyTrackSet* set, const ClipRecord& clip) {
    uint64_t total = 0;
    for (uint32_t t = 0; t < clip.entryCount; ++t) {
        EntryRecord entry;
        if (ReadEntry(set, clip, static_cast<int32_t>(t), &entry)) total += entry.keyCount;
    }
    return total;
}

// The frame truncated toward zero, held within the 32-bit range (NaN gives 0).
int32_t TruncateFrame(float frame) {
    if (!(frame == frame)) return 0;
    if (frame >= 2147483647.0f) return INT32_MAX;
    if (frame <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(frame);
}

// The loop step: forward across the loop end the frame wraps to the start as often as the
// overshoot spans the loop; a loop whose start is not before its end holds the frame.
float LoopAdvance(float frame, float step, float loopStart, float loopEnd) {
    if (frame > loopEnd || frame + step < loopEnd) return frame + step;
    if (loopStart >= loopEnd) return frame;
    const float overshoot = frame + step - loopEnd;
    return loopStart + std::fmod(overshoot, loopEnd - loopStart);
}

// The Lagrange curve of one component through the keys around the segment from key a to
// key a + 1: the key before a, a, a + 1 and the two after it, as far as they exist.
void EvaluateCurve(const KeyTrackSet* set, const EntryRecord& entry, uint32_t a, float frame,
                   float* out) {
    float xs[5];
    float ys[4][5];
    int32_t n = 0;
    const uint32_t first = a > 0 ? a - 1 : 0;
    const uint64_t end = uint64_t{a} + 4 < entry.keyCount ? uint64_t{a} + 4 : entry.keyCount;
    for (uint64_t i = first; i < end; ++i) {
        const KeyTrackKey key = ReadKey(set, entry, static_cast<uint32_t>(i));
        xs[n] = static_cast<float>(key.frame);
        for (int c = 0; c < 4; ++c) ys[c][n] = key.values[c];
        ++n;
    }
    for (int c = 0; c < 4; ++c) out[c] = LagrangeInterpolate(xs, ys[c], n, frame);
}

// The keys around a frame of an entry; false when the entry has none.
bool FindSpan(const KeyTrackSet* set, const EntryRecord& entry, float frame, KeyTrackSpan* span) {
    if (entry.keyCount == 0) return false;
    // Key frames are compared with the frame truncated toward zero.
    const double whole = std::trunc(static_cast<double>(frame));
    // A single key when the first lies at or after the frame, or none lies after it;
    // otherwise the segment from key a to key b, the first key after the frame.
    span->keys = 1;
    span->indexA = 0;
    span->a = ReadKey(set, entry, 0);
    span->u = 0.0f;
    if (span->a.frame >= whole) return true;
    uint32_t b = 1;
    for (; b < entry.keyCount; ++b) {
        const KeyTrackKey next = ReadKey(set, entry, b);
        if (next.frame > whole) break;
        span->a = next;
        span->indexA = b;
    }
    if (b >= entry.keyCount) return true;
    span->keys = 2;
    span->b = ReadKey(set, entry, b);
    const double length = static_cast<double>(span->b.frame) - span->a.frame;
    span->u = length < 1.0 ? 1.0f : static_cast<float>((frame - static_cast<double>(span->a.frame)) / length);
    return true;
}

void Fill4(float* out, float value) {
    out[0] = out[1] = out[2] = out[3] = value;
}

// A track record's vector into out (1), or zeros without a record (-1).
int32_t CopyVector(const float* vector, float* out) {
    if (vector == nullptr) {
        Fill4(out, 0.0f);
        return -1;
    }
    std::memcpy(out, vector, sizeof(float) * 4);
    return 1;
}

}  // namespace

bool KeyTrackOpenSet(const void* image, size_t imageSize, uint64_t setOffset, KeyTrackSet* set) {
    *set = KeyTrackSet{};
    ByteReader whole(image, imageSize);
    if (setOffset > whole.size()) return false;
    ByteReader view = whole.sub(setOffset, whole.size() - setOffset);
    KeyTrackSet opened{};
    opened.data = view.data();
    opened.size = view.size();
    opened.clipOffset = view.u32();
    opened.clipCount = view.u32();
    opened.trackOffset = view.u32();
    opened.trackCount = view.u32();
    const uint32_t recordSize = view.u32();
    opened.recordSize = recordSize == 0 ? kKeyTrackDefaultRecordSize : recordSize;
    if (!view.ok() || opened.recordSize < kKeyTrackMinRecordSize) return false;
    if (!view.table(opened.clipOffset, opened.clipCount, kKeyTrackClipSize).ok()) return false;
    if (!view.table(opened.trackOffset, opened.trackCount, opened.recordSize).ok()) return false;
    // Each clip's entry table too; the keys of an entry are checked where they are read.
    for (uint32_t c = 0; c < opened.clipCount; ++c) {
        ClipRecord clip;
        if (!ReadClip(&opened, static_cast<int32_t>(c), &clip)) return false;
        if (!view.table(clip.entryOffset, clip.entryCount, kKeyTrackEntrySize).ok()) return false;
    }
    *set = opened;
    return true;
}

void KeyTrackInitState(const KeyTrackSet* set, KeyTrackState* state) {
    *state = KeyTrackState{};
    state->clip = -1;
    state->fade = -1.0f;
    state->speed = 1.0f;
    if (set == nullptr) return;
    for (uint32_t t = 0; t < StateTrackCount(set); ++t) {
        TrackRecord track;
        if (!ReadTrack(set, static_cast<int32_t>(t), &track)) continue;
        Fill4(state->slots[t].current, track.defaultValue);
        Fill4(state->slots[t].fadeSource, track.defaultValue);
    }
}

int32_t KeyTrackSelectClip(const KeyTrackSet* set, KeyTrackState* state, int32_t clip) {
    if (set == nullptr) return -1;
    if (clip < 0) {
        state->clip = -1;
        state->frame = 0.0f;
        return -1;
    }
    ClipRecord next;
    const bool hasNext = ReadClip(set, clip, &next);
    if (hasNext && (next.flags & kKeyClipUnselectable) != 0) return -1;
    ClipRecord current;
    const bool hasCurrent = ReadClip(set, state->clip, &current);
    if (hasCurrent && (current.flags & kKeyClipNoRestart) != 0 && state->clip == clip) return -1;
    if (hasNext && ClipKeyTotal(set, next) > 0) {
        const bool hadClip = state->clip >= 0;
        state->frame = 0.0f;
        state->clip = clip;
        if (hadClip) KeyTrackStartFade(set, state);
        return 1;
    }
    if (hasCurrent && (current.flags & kKeyClipHold) != 0) return -1;
    state->clip = -1;
    state->frame = 0.0f;
    return -1;
}

void KeyTrackStartFade(const KeyTrackSet* set, KeyTrackState* state) {
    ClipRecord clip;
    if (!ReadClip(set, state->clip, &clip) || (clip.flags & kKeyClipCrossFade) == 0) return;
    for (uint32_t t = 0; t < StateTrackCount(set); ++t)
        std::memcpy(state->slots[t].fadeSource, state->slots[t].current, sizeof(float) * 4);
    state->fade = 1.0f;
}

void KeyTrackSetFrame(KeyTrackState* state, float frame) {
    state->frame = frame;
}

int32_t KeyTrackAdvance(const KeyTrackSet* set, KeyTrackState* state, float dt) {
    const float step = state->speed * dt;
    if (state->fade >= 0.0f) {
        state->fade -= std::fabs(step) * kKeyTrackFadeRate;
        if (state->fade < 0.0f) state->fade = -1.0f;
    }
    ClipRecord clip;
    if (state->clip == -1 || !(std::fabs(step) > 0.001f) || !ReadClip(set, state->clip, &clip))
        return -1;
    if (clip.loopEnd == kKeyTrackNoLoop)
        state->frame += step;
    else
        state->frame = LoopAdvance(state->frame, step, static_cast<float>(clip.loopStart),
                                   static_cast<float>(clip.loopEnd));
    return TruncateFrame(state->frame);
}

bool KeyTrackEvaluateRaw(const KeyTrackSet* set, int32_t clipIndex, int32_t track, float frame,
                         float* out, KeyTrackKey* answer) {
    ClipRecord clip;
    EntryRecord entry;
    KeyTrackSpan span;
    if (!ReadClip(set, clipIndex, &clip) || !ReadEntry(set, clip, track, &entry) ||
        !FindSpan(set, entry, frame, &span))
        return false;
    if (span.keys == 1) {
        std::memcpy(out, span.a.values, sizeof span.a.values);
    } else if ((span.b.flags & kKeyStep) != 0) {
        std::memcpy(out, span.a.values, sizeof span.a.values);
    } else if ((span.b.flags & kKeyCurve) != 0) {
        EvaluateCurve(set, entry, span.indexA, frame, out);
    } else {
        for (int c = 0; c < 4; ++c) out[c] = span.a.values[c] * (1.0f - span.u) + span.b.values[c] * span.u;
    }
    if (answer != nullptr) *answer = span.a;
    return true;
}

bool KeyTrackLookup(const KeyTrackSet* set, int32_t clipIndex, int32_t track, float frame,
                    KeyTrackSpan* span) {
    ClipRecord clip;
    EntryRecord entry;
    return ReadClip(set, clipIndex, &clip) && ReadEntry(set, clip, track, &entry) &&
           FindSpan(set, entry, frame, span);
}

bool KeyTrackEvaluate(const KeyTrackSet* set, KeyTrackState* state, int32_t track, float* out,
                      KeyTrackKey* answer) {
    TrackRecord record;
    const bool hasRecord = ReadTrack(set, track, &record);
    if (!KeyTrackEvaluateRaw(set, state->clip, track, state->frame, out, answer)) {
        if (hasRecord) Fill4(out, record.defaultValue);
        return false;
    }
    if (track >= kKeyTrackStateTracks || !hasRecord || (record.flags & kKeyTrackFades) == 0)
        return true;
    KeyTrackSlot& slot = state->slots[track];
    if (state->fade >= 0.0f)
        for (int c = 0; c < 4; ++c)
            out[c] = out[c] * (1.0f - state->fade) + slot.fadeSource[c] * state->fade;
    std::memcpy(slot.current, out, sizeof slot.current);
    return true;
}

int32_t KeyTrackGetVectorA(const KeyTrackSet* set, int32_t track, float* out) {
    TrackRecord record;
    return CopyVector(ReadTrack(set, track, &record) ? record.vectorA : nullptr, out);
}

int32_t KeyTrackGetVectorB(const KeyTrackSet* set, int32_t track, float* out) {
    TrackRecord record;
    return CopyVector(ReadTrack(set, track, &record) ? record.vectorB : nullptr, out);
}

uint32_t KeyTrackKeyCount(const KeyTrackSet* set, int32_t clip, int32_t track) {
    ClipRecord record;
    EntryRecord entry;
    if (!ReadClip(set, clip, &record) || !ReadEntry(set, record, track, &entry)) return 0;
    return entry.keyCount;
}

bool KeyTrackReadKey(const KeyTrackSet* set, int32_t clip, int32_t track, uint32_t index,
                     KeyTrackKey* key) {
    ClipRecord record;
    EntryRecord entry;
    if (!ReadClip(set, clip, &record) || !ReadEntry(set, record, track, &entry) ||
        index >= entry.keyCount)
        return false;
    *key = ReadKey(set, entry, index);
    return true;
}

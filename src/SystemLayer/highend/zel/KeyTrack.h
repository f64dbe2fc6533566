// Key tracks: a small block inside picture animations and layouts that animates up to 16
// four-component values through clips of keys, stepwise, linearly or along a Lagrange
// curve, optionally looping. The set is read in place from its image, which is outside
// data: it is opened once against the image's extent, every table is checked then, and
// every read after it stays bounded by that extent as well.
#pragma once

#include <cstddef>
#include <cstdint>

// Record sizes of the set (bytes).
constexpr uint32_t kKeyTrackHeaderSize = 20;
constexpr uint32_t kKeyTrackClipSize = 128;
constexpr uint32_t kKeyTrackEntrySize = 64;
constexpr uint32_t kKeyTrackKeySize = 64;
constexpr uint32_t kKeyTrackMinRecordSize = 40;      // the fields of a track record read here
constexpr uint32_t kKeyTrackDefaultRecordSize = 256; // what a record size of 0 means

// Only the first tracks have a slot in the play state.
constexpr int32_t kKeyTrackStateTracks = 16;
// A clip's loop end that means the clip does not loop.
constexpr uint32_t kKeyTrackNoLoop = 0xFFFFFFFFu;
// Frames of a cross-fade at step 1 are 1 / this rate.
constexpr float kKeyTrackFadeRate = 0.02f;

// Clip flags.
enum : uint32_t {
    kKeyClipNoRestart = 0x1,    // selecting the current clip again changes nothing
    kKeyClipHold = 0x2,         // a failed selection keeps this clip
    kKeyClipCrossFade = 0x4,    // selecting this clip cross-fades from the previous outputs
    kKeyClipUnselectable = 0x10,
};

// Key flags; both describe the segment that ends at the key.
enum : uint32_t {
    kKeyCurve = 0x1,  // a Lagrange polynomial through up to five keys around the segment
    kKeyStep = 0x2,   // the earlier key's values hold until this key
};

// Track flags.
enum : uint32_t {
    kKeyTrackFades = 0x2,  // the track takes part in cross-fades
};

// An opened set: where it starts, how many bytes of its image follow, and its header.
struct KeyTrackSet {
    const uint8_t* data;
    size_t size;
    uint32_t clipOffset;
    uint32_t clipCount;
    uint32_t trackOffset;
    uint32_t trackCount;
    uint32_t recordSize;  // 0 in the file already turned into 256
};

struct KeyTrackSlot {
    float current[4];     // the track's last output
    float fadeSource[4];  // the output saved when the cross-fade began
};

// One user's play state.
struct KeyTrackState {
    float frame;
    int32_t clip;  // -1 for none
    float fade;    // weight of the previous output, from 1.0 down; -1.0 when none runs
    float speed;   // multiplies every advance
    KeyTrackSlot slots[kKeyTrackStateTracks];
};

// A key as it lies in the set.
struct KeyTrackKey {
    uint32_t offset;  // from the start of the set
    int32_t frame;
    float values[4];
    uint32_t flags;
    uint32_t userWord;
    uint32_t userOffset;  // from the start of the set; the picture animations read it
};

// Opens the set at setOffset of the image. False, and the set left empty, when the header,
// the clip table, the track records, a clip's track entries or an entry's keys would end
// outside the image, or when the track record size (0 meaning 256) is below 40.
bool KeyTrackOpenSet(const void* image, size_t imageSize, uint64_t setOffset, KeyTrackSet* set);

// The state cleared: no clip, frame 0, no fade, speed 1, and the slots of the first 16
// tracks at their tracks' default values.
void KeyTrackInitState(const KeyTrackSet* set, KeyTrackState* state);
// 1 when the clip is now selected (at frame 0), -1 otherwise.
int32_t KeyTrackSelectClip(const KeyTrackSet* set, KeyTrackState* state, int32_t clip);
// When the state's clip asks for a cross-fade: the current outputs saved, fade 1.0.
void KeyTrackStartFade(const KeyTrackSet* set, KeyTrackState* state);
void KeyTrackSetFrame(KeyTrackState* state, float frame);
// Moves the frame by speed x dt, wrapping inside the clip's loop; the new frame truncated
// toward zero, or -1 when it did not move.
int32_t KeyTrackAdvance(const KeyTrackSet* set, KeyTrackState* state, float dt);
// The keys around a frame: one key (keys 1, in a) or the segment from a to b with the
// weight u of b (keys 2); indexA is a's index in its entry.
struct KeyTrackSpan {
    int32_t keys;
    uint32_t indexA;
    KeyTrackKey a;
    KeyTrackKey b;
    float u;
};
// The key lookup of the evaluations, for a clip's track at a frame; false when the clip or
// the track has no keys.
bool KeyTrackLookup(const KeyTrackSet* set, int32_t clip, int32_t track, float frame,
                    KeyTrackSpan* span);
// The interpolated value of a track of a clip at a frame. True, with the key the value was
// taken from in *key when asked, or false with out left as it was.
bool KeyTrackEvaluateRaw(const KeyTrackSet* set, int32_t clip, int32_t track, float frame,
                         float* out, KeyTrackKey* key = nullptr);
// The same at the state's clip and frame, cross-faded on fading tracks, whose slot keeps
// the output. Without a key to show, out is the track's default value (when the track
// has a record) and the answer false.
bool KeyTrackEvaluate(const KeyTrackSet* set, KeyTrackState* state, int32_t track, float* out,
                      KeyTrackKey* key = nullptr);
// The keys of a clip's track entry that lie inside the image: 0 for a clip or track
// without an entry, or an entry whose key table would end outside the image.
uint32_t KeyTrackKeyCount(const KeyTrackSet* set, int32_t clip, int32_t track);
// Key index of a clip's track entry; false when index is not below its key count.
bool KeyTrackReadKey(const KeyTrackSet* set, int32_t clip, int32_t track, uint32_t index,
                     KeyTrackKey* key);
// 1 with the track record's first or second vector; -1 with zeros when there is no such track.
int32_t KeyTrackGetVectorA(const KeyTrackSet* set, int32_t track, float* out);
int32_t KeyTrackGetVectorB(const KeyTrackSet* set, int32_t track, float* out);

// Key-track sets: the input is an image holding a set at its start; a set that opens is
// played through every operation, on a bounded number of clips, tracks and frames.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/KeyTrack.h"
#include "keytrack/KeyTrackBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyTrackSet set;
    if (!KeyTrackOpenSet(data, size, 0, &set)) return 0;
    KeyTrackState state;
    KeyTrackInitState(&set, &state);
    // The minimum is taken unsigned, before the cast, so a huge count from the input cannot turn
    // into a negative bound.
    const int32_t clips = static_cast<int32_t>(std::min<uint32_t>(set.clipCount, 32));
    const int32_t tracks = static_cast<int32_t>(std::min<uint32_t>(set.trackCount, 24)) + 1;
    // Both ends are inclusive to reach invalid indices: a set of 4 clips is asked for clips -1 to
    // 4, and one of 3 tracks for tracks -1 to 4.
    for (int32_t clip = -1; clip <= clips; ++clip) {
        KeyTrackSelectClip(&set, &state, clip);
        // A whole step, a fractional one, a jump far past the seeds' last key at frame 30, and a
        // step backwards.
        for (float dt : {1.0f, 7.5f, 1000.0f, -2.0f}) {
            KeyTrackAdvance(&set, &state, dt);
            for (int32_t track = -1; track <= tracks; ++track) {
                float out[4];
                KeyTrackKey key;
                KeyTrackEvaluate(&set, &state, track, out, &key);
                KeyTrackEvaluateRaw(&set, clip, track, state.frame, out);
                KeyTrackGetVectorA(&set, track, out);
                KeyTrackGetVectorB(&set, track, out);
            }
        }
        // The state is not reset between clips, so the next clip is selected and evaluated with
        // this fade already started.
        KeyTrackStartFade(&set, &state);
    }
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    keytrack::Set set;
    for (uint32_t flags : {0u, 0x2u, 0x4u, 0x11u}) {
        keytrack::Clip clip;
        clip.flags = flags;
        clip.loopEnd = flags == 0 ? 0xFFFFFFFFu : 20;
        clip.loopStart = 10;
        keytrack::TrackEntry entry;
        for (int32_t frame : {0, 5, 10, 20, 30}) {
            keytrack::Key key;
            key.frame = frame;
            for (float& value : key.values) value = static_cast<float>(frame) * 0.5f;
            // Frames 0, 5, 10, 20 and 30 get flags 0, 1, 2, 1 and 0.
            key.flags = static_cast<uint32_t>(frame / 5) % 3;
            entry.keys.push_back(key);
        }
        // The empty middle entry covers a track without keys.
        clip.tracks = {entry, {}, entry};
        set.clips.push_back(clip);
    }
    for (int t = 0; t < 3; ++t) {
        keytrack::Track track;
        track.flags = t == 0 ? 0x2 : 0;
        track.defaultValue = static_cast<float>(t);
        set.tracks.push_back(track);
    }
    seeds->push_back(keytrack::Build(set));
    set.recordSize = 40;
    seeds->push_back(keytrack::Build(set));
    // The last seed keeps record size 40 and one clip, whose three entries now have no tracks to
    // match.
    set.clips.resize(1);
    set.tracks.clear();
    seeds->push_back(keytrack::Build(set));
}

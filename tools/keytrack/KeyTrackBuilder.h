// Builds key-track sets, the block of clips, track entries, keys and track records that
// picture animations and layouts embed. Offsets inside the set count from its first byte,
// so the bytes can be placed anywhere in the enclosing image.
#pragma once

#include <cstdint>
#include <vector>

namespace keytrack {

struct Key {
    int32_t frame = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;       // 0x1 curve, 0x2 step (the segment that ends here)
    uint32_t userWord = 0;
    uint32_t userOffset = 0;  // from the start of the set; the caller's own data
};

// The keys of one track in one clip, ascending by frame; empty for no keys.
struct TrackEntry {
    std::vector<Key> keys;
};

struct Clip {
    uint32_t loopEnd = 0xFFFFFFFFu;  // no loop
    uint32_t loopStart = 0;
    uint32_t flags = 0;              // 0x1 no restart, 0x2 hold, 0x4 cross-fade, 0x10 not selectable
    std::vector<TrackEntry> tracks;  // entry t is track t
};

struct Track {
    uint32_t flags = 0;  // 0x2 takes part in cross-fades
    float defaultValue = 0.0f;
    float vectorA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vectorB[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Set {
    std::vector<Clip> clips;
    std::vector<Track> tracks;
    // Written as given; 0 stands for 256-byte records. Below 40 (other than 0) is refused.
    uint32_t recordSize = 0;
};

// The set's bytes: header, clip table, track records, then each clip's entries and keys.
// Throws std::invalid_argument for a record size the readers would refuse.
std::vector<uint8_t> Build(const Set& set);

}  // namespace keytrack

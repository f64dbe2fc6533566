// Writes frame-animation files ("LRD") from a description of their animations, keys, key
// events and resources: the key chains are linked and the event records placed here. The
// same description has a text form that lrdtool reads and that List prints back from a
// file, through the game's own readers.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lrd {

struct Event {
    uint32_t type = 0;
    std::vector<uint32_t> params;      // 32-bit words: integers or float bits
    std::optional<uint32_t> paramSize; // written as given; else 4 x the number of words
};

struct Key {
    int32_t frame = 0;
    float values[3] = {0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;  // 0x1 curve to the next key, 0x2 step into this key
    std::optional<Event> event;  // keys of the event track (8)
};

struct Track {
    int32_t index = 0;  // 0 to 31
    std::vector<Key> keys;
};

struct Animation {
    std::string name;  // at most 63 bytes
    int32_t kind = 1;
    uint32_t flags = 0;
    int32_t priority = 0;
    int32_t layerClass = 0;
    std::vector<Track> tracks;
};

struct Resource {
    std::string name;      // at most 63 bytes
    std::string fileName;  // at most 511 bytes
    uint32_t keepExtension = 0;
    uint32_t kind = 0;
};

struct File {
    float designWidth = 1920.0f;
    float designHeight = 1080.0f;
    std::vector<Animation> animations;
    std::vector<Resource> resources;
};

// A description that cannot be written or read: the reason, with a line number for text.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file's bytes: header, section table, animations, keys (the tracks of each animation
// in index order, each chain linked both ways), resources, then the event records.
std::vector<uint8_t> Build(const File& file);

// The text form, one record a line ("#" starts a comment):
//   design <width> <height>
//   animation <name> [kind <n>] [flags <n>] [priority <n>] [layer <n>]
//   track <index>                       (of the animation above)
//   key <frame> [<v0> [<v1> [<v2>]]] [curve] [step] [flags <n>]
//       [event <type> [size <bytes>] [params <word>...]]
//   resource <name> file <path> [keep <n>] [kind <n>]
// Event words are floats where the event's handler reads a float, integers elsewhere.
File Parse(std::string_view text);
// The text form of a file as the game reads it; throws Error for a file it cannot read.
std::string List(const uint8_t* data, size_t size);

}  // namespace lrd

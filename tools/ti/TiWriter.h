// Writes UI layout images ("TIB" or "TIL") from a description of their textures, parts
// and items, with each part's data block and key-track set. The description has a text
// form that titool reads and that List prints back from an image through the game's
// readers. A part's name goes into the first bytes of its record, which the game does not
// read, so that a listing can name it again.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "keytrack/KeyTrackBuilder.h"

namespace ti {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Item {
    uint32_t flags = 0;  // 0x10000: corners 1 to 3 given as positions
    int32_t texel[8] = {};
    float uv[8] = {};
    float x = 0.0f, y = 0.0f;
    int32_t texture = -1;
    float corners[6] = {};
    int32_t blend = 0;  // 0 mix, 1 add, 2 subtract
};

struct Part {
    std::string name;  // at most 63 bytes
    int32_t selection = 0;
    int32_t type = 0;
    int32_t firstItem = 0;
    int32_t itemCount = 0;
    float x = 0.0f, y = 0.0f;
    int32_t firstChild = 0;
    int32_t childCount = 0;
    int32_t parent = -1;
    float width = 0.0f, height = 0.0f;
    std::vector<uint8_t> data;  // the data block, empty for none
    int32_t priority = 0;
    bool animated = false;  // keyTracks is written and pointed to
    keytrack::Set keyTracks;
    uint32_t flags = 0;
    int32_t padKey = 0;
    uint32_t transition = 0;
    int32_t linkedPart = -1;
};

struct Texture {
    std::string name;     // at most 127 bytes
    uint32_t handle = 0;  // the run-time word, normally left 0 for the container upload
};

struct File {
    std::string magic = "TIB";  // or "TIL"
    std::vector<Texture> textures;
    std::vector<Part> parts;
    std::vector<Item> items;
};

// The image: header, texture table, part table, item table, then the data blocks and
// key-track sets, each at a multiple of 4. Throws Error for a field that does not fit.
std::vector<uint8_t> Build(const File& file);

// The text form: one record a line ("magic", "texture", "part", "item", "data", "keys",
// "key"); throws Error("line N: ...") for a line it cannot read.
File Parse(std::string_view text);
// A listing of an image as the game's readers see it; throws Error for an image the
// layout check refuses.
std::string List(const uint8_t* image, size_t size);

}  // namespace ti

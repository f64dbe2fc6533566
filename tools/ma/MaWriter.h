// Writes picture-animation images ("MA") from a description of their textures, groups,
// bones, parts with their meshes, motions, variants and force groups, and the key-track
// sets of the whole picture, the bones and the parts. The description has a text form
// that matool reads and that List prints back from an image through the game's readers.
//
// The image gives the names of textures, groups, bones and parts in fields the game does
// not read (the first bytes of each record), so that a listing can name them again.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "keytrack/KeyTrackBuilder.h"

namespace ma {

// A key of a set. Keys of the shape track (4) carry a point per vertex of their part;
// keys of the layer-switch track (5) may carry two texture indices, which the writer
// places after the set and points the key's user offset to.
struct Key {
    int32_t frame = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;       // 0x1 curve, 0x2 step
    uint32_t userWord = 0;    // 1 is written for a key with layers unless given
    uint32_t userOffset = 0;  // written as given when the key carries no data
    std::vector<float> shape; // x, y of each vertex (a shape key)
    bool hasLayers = false;
    uint32_t layers[2] = {0, 0};
};

struct Clip {
    uint32_t loopEnd = 0xFFFFFFFFu;  // no loop
    uint32_t loopStart = 0;
    uint32_t flags = 0;  // 0x1 no restart, 0x2 hold, 0x4 cross-fade, 0x10 not selectable
    std::vector<std::vector<Key>> tracks;  // entry t: the keys of track t
};

struct Set {
    std::vector<Clip> clips;  // clip n: animation number n
    std::vector<keytrack::Track> tracks;
    uint32_t recordSize = 0;
};

struct Texture {
    std::string name;  // at most 255 bytes
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Bone {
    std::string name;  // at most 31 bytes
    float pivot[3] = {0.0f, 0.0f, 0.0f};
    int32_t parent = -1;
    uint32_t flags = 0;  // 0x1 breathing, 0x2 swing
    Set set;             // every bone has one
};

struct Vertex {
    float u = 0.0f, v = 0.0f;
    float depth = 0.0f;
    float influence = 1.0f;
    float weights[8] = {};
    uint8_t bones[8] = {255, 255, 255, 255, 255, 255, 255, 255};
};

struct Quad {
    uint16_t corners[4] = {0, 0, 0, 0};
};

struct Link {
    uint32_t a = 0, b = 0;
};

struct Frame {
    uint32_t flags = 0;  // 0x1 interpolate towards the next frame
    uint32_t duration = 1;
    uint32_t next = 0xFFFFFFFFu;  // the following frame
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Channel {
    uint32_t target = 0;  // 0 UV offset, 1 amplitude, 2 position offset
    std::vector<Frame> frames;
};

struct Motion {
    std::vector<Channel> channels;
};

struct Variant {
    uint32_t id = 0;
    uint32_t dataOffset = 0;
};

struct ForceGroup {
    uint32_t flags = 0;  // 0x1 skipped
    std::vector<uint32_t> vertices;
};

struct Part {
    std::string name;  // at most 31 bytes
    float depthScale = 0.0f;
    float amplitude = 0.0f;
    uint32_t physicsType = 0;
    float params[6] = {};
    uint32_t flags = 0;
    float scroll[2] = {0.0f, 0.0f};
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float maxForce = 0.0f;
    std::vector<Vertex> vertices;
    std::vector<Quad> quads;
    std::vector<Link> links;
    std::vector<Motion> motions;  // motion n: animation number n
    std::vector<Variant> variants;
    bool hasForceTable = false;
    std::vector<ForceGroup> forceGroups;
    std::vector<uint32_t> pinned;
    bool hasSet = false;
    Set set;
};

struct Group {
    std::string name;  // at most 31 bytes
    uint32_t disabled = 0;
    uint32_t texture = 0;
    std::vector<Part> parts;
};

struct File {
    std::vector<Texture> textures;
    std::vector<Group> groups;
    std::vector<Bone> bones;
    bool hasMainSet = false;
    Set mainSet;  // tracks 0 speed factor, 1 breathing factor
};

// A description that cannot be written or read: the reason, with a line number for text.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The image's bytes: header, texture, group and bone tables, each group's part table,
// each part's tables, then the key-track sets. Throws Error for a name that does not fit.
std::vector<uint8_t> Build(const File& file);

// The text form, one statement a line ("#" starts a comment); see matool's usage.
File Parse(std::string_view text);
// The text form of an image as the game reads it; throws Error for an image that the
// game's check refuses.
std::string List(const uint8_t* data, size_t size);

}  // namespace ma

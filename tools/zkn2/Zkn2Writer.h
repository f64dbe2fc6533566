// Writes mesh-model images ("ZKN2") from a description of their meshes, triangles,
// positions, vertex alphas and flags byte, with a text form that zkn2tool reads and that
// List prints back from an image. Values are written as given (indices, counts and Z
// count included), so a description can also make the damaged images of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zkn2 {

struct Mesh {
    uint32_t first = 0;  // the run's first triangle
    uint32_t count = 0;  // triangles in the run
    uint8_t textured = 0;
    uint16_t cull = 0;               // 1: culled with code 3
    uint16_t blend = 0;              // blend kind
    uint16_t depth = 0;              // 1: depth always
    uint16_t scroll = 0;             // 1: the texture coordinates scroll
    float period[2] = {0.0f, 0.0f};  // scroll periods of u and v
};

struct Triangle {
    uint16_t corners[3] = {0, 0, 0};
    float uv[3][2] = {};
    float rgb[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    std::vector<float> zValues;  // at 100 + 12k; the record holds four
    bool hasZCount = false;      // zCount written in place of zValues.size()
    uint16_t zCount = 0;
    float lastZ = 0.0f;  // at 148
};

struct Position {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct File {
    std::vector<Mesh> meshes;
    std::vector<Triangle> triangles;
    std::vector<Position> positions;
    std::vector<float> alphas;  // section 14, one a position; empty: no section
    bool hasFlags = false;      // section 15, one byte
    uint8_t flags = 0;          // bit 0: depth scaling on the virtual screen
};

// A description that cannot be read: the reason, with the line number.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The image: the magic, the section descriptors at 568, then the meshes, triangles,
// positions, alphas and flags, each at a 16-byte boundary.
std::vector<uint8_t> Build(const File& file);

// The text form, one statement a line ("#" starts a comment); see zkn2tool's usage.
File Parse(std::string_view text);
// The text form of an image, which parses into the same image again; throws Error for
// an image that the game refuses.
std::string List(const uint8_t* data, size_t size);

}  // namespace zkn2

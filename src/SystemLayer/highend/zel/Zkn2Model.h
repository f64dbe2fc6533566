// Mesh models ("ZKN2"): small textured, vertex-coloured triangle meshes that animate
// only by scrolling their texture coordinates. The container upload makes a handle from
// each model image and links a texture to each mesh; the joint layers keep a drawing
// instance per layer and record the model into the primitive renderer every frame,
// either on the 1920 x 1080 virtual screen with a fake perspective about its centre or
// under the current projection.
//
// An image is checked whole when its handle is made, so drawing trusts what it reads.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/VectorMath.h"

struct GptTexture;

// The image's layout: the magic at 0, 32 section descriptors of 32 bytes at 568 (count
// u32 at +0, offset of the first entry from the image's start u32 at +4); a section
// with count 0 is absent.
enum : uint32_t {
    kZkn2DescriptorTable = 568,
    kZkn2DescriptorSize = 32,
    kZkn2SectionSlots = 32,
    kZkn2HeaderSize = kZkn2DescriptorTable + kZkn2SectionSlots * kZkn2DescriptorSize,  // 1592
};

// The sections read, and the sizes of their entries.
enum : uint32_t {
    kZkn2SectionMeshes = 0,       // 1144-byte mesh records
    kZkn2SectionTriangles = 1,    // 152-byte triangle records, run by the meshes
    kZkn2SectionPositions = 2,    // 12 bytes: x, y, z floats
    kZkn2SectionAttributes = 14,  // 64-byte vertex records: the alpha float at +0
    kZkn2SectionFlags = 15,       // bytes: bit 0 of the first turns on depth scaling
    kZkn2MeshSize = 1144,
    kZkn2TriangleSize = 152,
    kZkn2PositionSize = 12,
    kZkn2AttributeSize = 64,
};

// Mesh record fields.
enum : uint32_t {
    kZkn2MeshFirstTriangle = 524,   // u32: the run's first triangle in section 1
    kZkn2MeshTriangleCount = 528,   // u32: 0 leaves the mesh undrawn
    kZkn2MeshTextureSlot = 532,     // u32: not read; the handle's texture table stands for it
    kZkn2MeshTextured = 536,        // u8: non-zero draws with the mesh's texture
    kZkn2MeshCull = 1070,           // u16: 1 culls with code 3, else code 0
    kZkn2MeshBlendKind = 1080,      // u16: 0..7; 8 and above count as 0
    kZkn2MeshDepth = 1088,          // u16: 1 depth always, else less
    kZkn2MeshScroll = 1090,         // u16: 1 scrolls the texture coordinates
    kZkn2MeshScrollPeriodU = 1092,  // float: seconds a scroll of one in u takes; 0 no scroll
    kZkn2MeshScrollPeriodV = 1096,  // float: the same in v
};

// Triangle record fields.
enum : uint32_t {
    kZkn2TriangleZCount = 0,     // u16: n, the Z values at 100 + 12k for k < n (at most 4)
    kZkn2TriangleCorners = 2,    // 3 x u16: indices into sections 2 and 14
    kZkn2TriangleUv = 12,        // 3 x (u, v) floats
    kZkn2TriangleColors = 44,    // 3 x (r, g, b) floats
    kZkn2TriangleZValues = 100,  // floats 12 bytes apart, negated at load
    kZkn2TriangleZStride = 12,
    kZkn2TriangleLastZ = 148,    // float, negated at load
    kZkn2TriangleMaxZCount = 4,  // past 4 the values would reach 148 and the next record
};

// Instance flags.
enum : uint32_t {
    kZkn2InstanceScreenSpace = 1,  // draw on the virtual screen (fake perspective)
};

// The frame restarts at 0 once it has passed this either way.
inline constexpr float kZkn2FrameLimit = 8999999.0f;
// An instance below this alpha draws nothing.
inline constexpr float kZkn2MinAlpha = 0.01f;

struct Zkn2Handle {
    uint8_t* image;  // the copy when one was made, else the caller's image
    uint8_t* copy;   // owned ("Zkn2File"), or null
    size_t size;
    const uint8_t* meshes;      // section 0
    const uint8_t* triangles;   // section 1
    const uint8_t* positions;   // section 2
    const uint8_t* attributes;  // section 14, or null
    const uint8_t* flags;       // section 15, or null
    uint32_t meshCount;
    uint32_t triangleCount;
    uint32_t positionCount;
    uint32_t attributeCount;
    GptTexture** textures;  // one a mesh, set by the container's link step; null untextured
};

// A drawing instance: owned by its user, never owning the handle.
struct Zkn2Instance {
    Zkn2Handle* handle;
    uint32_t flags;  // kZkn2Instance... bits
    float frame;
    float r, g, b;
    float u, v;  // texture-coordinate offset
    float alpha;
    const Matrix44* matrix;  // the model matrix; null is the identity
};

// True when the image is one that Zkn2Create accepts: at least the header, the magic,
// every section it reads inside the image, every mesh's run inside section 1, and every
// corner of a run naming a position (and an attribute record when there are any), with
// at most four Z values a triangle; all of which still holds once the Z values are
// negated (sections that overlap can change one another).
bool Zkn2CheckImage(const void* image, size_t size);

// A handle over the image, whose Z values are negated once here. Flag bit 0 works on a
// copy ("Zkn2File"); without it the caller's (writable) image is changed in place, and
// given back unchanged when refused. Null for an image that Zkn2CheckImage refuses or
// when an allocation fails.
Zkn2Handle* Zkn2Create(uint32_t flags, const void* image, size_t size);
// Frees the copy, if any, and the handle; null does nothing.
void Zkn2Destroy(Zkn2Handle* handle);
// The texture of mesh `mesh`; false for a mesh at or past the count.
bool Zkn2SetMeshTexture(Zkn2Handle* handle, uint32_t mesh, GptTexture* texture);
GptTexture* Zkn2GetMeshTexture(const Zkn2Handle* handle, uint32_t mesh);

// Clears the instance onto the handle: colour (1, 1, 1), alpha 1, offset 0, frame 0,
// flags 0, no matrix.
void Zkn2InstanceInit(Zkn2Instance* instance, Zkn2Handle* handle);
// on = 1 sets the mask bits; any other value clears them.
void Zkn2SetFlags(Zkn2Instance* instance, uint32_t mask, int32_t on);
void Zkn2SetColor(Zkn2Instance* instance, float r, float g, float b);
void Zkn2SetUvOffset(Zkn2Instance* instance, float u, float v);
void Zkn2SetAlpha(Zkn2Instance* instance, float alpha);
void Zkn2SetMatrix(Zkn2Instance* instance, const Matrix44* matrix);
// Restarts a frame past +-kZkn2FrameLimit at 0, then adds delta.
void Zkn2AdvanceFrame(Zkn2Instance* instance, float delta);
// Records every mesh with triangles into the current primitive layer; nothing below
// kZkn2MinAlpha.
void Zkn2Draw(const Zkn2Instance* instance);

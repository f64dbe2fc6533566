// Stand-in for the mesh models until they land: a handle over a copy of a "ZKN2"
// image with a texture table of one slot per mesh, which the container upload
// fills through the setter. Each call is recorded.
#pragma once

#include <cstddef>
#include <cstdint>

struct GptTexture;
struct Matrix44;

constexpr size_t kZkn2MeshCountOffset = 568;  // the image's mesh texture-table count

struct Zkn2Handle {
    uint8_t* image;  // the copy
    size_t size;
    uint32_t meshCount;
    GptTexture** textures;  // one a mesh
};

// Flag bit 0 copies the image ("Zkn2File"); null when the call is made to fail.
Zkn2Handle* Zkn2Create(uint32_t flags, const void* image, size_t size);
void Zkn2Destroy(Zkn2Handle* handle);
// Sets the texture of mesh `mesh`; false for a mesh at or past the count.
bool Zkn2SetMeshTexture(Zkn2Handle* handle, uint32_t mesh, GptTexture* texture);
GptTexture* Zkn2GetMeshTexture(const Zkn2Handle* handle, uint32_t mesh);

// A model's drawing instance.
struct Zkn2Instance {
    Zkn2Handle* handle;
    uint32_t flags;  // bit 0: skinned drawing
    float frame;
    float colour[3];
    float uv[2];
    float alpha;
    const Matrix44* matrix;  // null: identity
};

// {handle, no flags, frame 0, colour 1, no offset, alpha 1, no matrix}.
void Zkn2InstanceInit(Zkn2Instance* instance, Zkn2Handle* model);
void Zkn2SetColor(Zkn2Instance* instance, float r, float g, float b);
void Zkn2SetUvOffset(Zkn2Instance* instance, float u, float v);
void Zkn2SetAlpha(Zkn2Instance* instance, float a);
void Zkn2SetMatrix(Zkn2Instance* instance, const Matrix44* matrix);
void Zkn2SetFlags(Zkn2Instance* instance, uint32_t bits, bool on);
// The frame restarts at 0 once it passes plus or minus 8999999.
void Zkn2AdvanceFrame(Zkn2Instance* instance, float delta);
// Records the drawing unless the alpha is below 0.01.
void Zkn2Draw(Zkn2Instance* instance);

uint32_t StubLiveMeshCount();
// The instance of the last recorded drawing, with the matrix it pointed to (identity
// for none), and how many drawings were recorded.
struct StubZkn2Drawing {
    Zkn2Instance instance;
    float matrix[16];
};
const StubZkn2Drawing& StubLastZkn2Drawing();
uint32_t StubZkn2DrawCount();

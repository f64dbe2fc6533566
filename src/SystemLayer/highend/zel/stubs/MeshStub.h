// Stand-in for the mesh models until they land: a handle over a copy of a "ZKN2"
// image with a texture table of one slot per mesh, which the container upload
// fills through the setter. Each call is recorded.
#pragma once

#include <cstddef>
#include <cstdint>

struct GptTexture;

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

uint32_t StubLiveMeshCount();

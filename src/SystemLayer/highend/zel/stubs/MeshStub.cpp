/*
 * Holds a private copy of a model image with one texture slot a mesh, and records the drawings of
 * instances that point to such a handle. The setters change only the instance; Zkn2Draw then
 * copies it whole, with its matrix, into the single last-drawing record. An instance only borrows
 * its matrix, which must stay valid until the draw.
 */
#include "SystemLayer/highend/zel/stubs/MeshStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/AllocHooks.h"
#include "SystemLayer/highend/zel/ByteReader.h"
#include "SystemLayer/highend/zel/VectorMath.h"

namespace {
uint32_t gLiveMeshes = 0;
// Caps the slot table whatever count the image holds: a count of 5000 gives 1024 slots.
constexpr uint32_t kMaxMeshes = 1024;
StubZkn2Drawing gLastDrawing{};
uint32_t gDrawCount = 0;
}  // namespace

Zkn2Handle* Zkn2Create(uint32_t, const void* image, size_t size) {
    if (StubCall("Zkn2Create") || image == nullptr) return nullptr;
    auto* handle = static_cast<Zkn2Handle*>(LibAlloc(sizeof(Zkn2Handle), 0, 0, "Zkn2Handle"));
    // An empty image still asks for one byte, so a null result means a failed allocation.
    auto* copy = static_cast<uint8_t*>(LibAlloc(size == 0 ? 1 : size, 0, 0, "Zkn2File"));
    ByteReader reader(image, size);
    const uint32_t count = reader.u32At(kZkn2MeshCountOffset);
    const uint32_t meshes = count < kMaxMeshes ? count : kMaxMeshes;
    auto* textures = static_cast<GptTexture**>(
        LibAlloc(sizeof(GptTexture*) * (meshes == 0 ? 1 : meshes), 0, 0, "Zkn2Textures"));
    // The three results are tested together, so one failure gives back the other two.
    if (handle == nullptr || copy == nullptr || textures == nullptr) {
        LibFree(handle);
        LibFree(copy);
        LibFree(textures);
        return nullptr;
    }
    std::memcpy(copy, image, size);
    // Slots start null, which Zkn2GetMeshTexture answers until a texture is set.
    std::memset(textures, 0, sizeof(GptTexture*) * (meshes == 0 ? 1 : meshes));
    *handle = {copy, size, meshes, textures};
    ++gLiveMeshes;
    return handle;
}

void Zkn2Destroy(Zkn2Handle* handle) {
    StubCall("Zkn2Destroy");
    if (handle == nullptr) return;
    // The handle goes last because the other two pointers are read from it. The textures in the
    // slots are borrowed and stay alive.
    LibFree(handle->textures);
    LibFree(handle->image);
    LibFree(handle);
    --gLiveMeshes;
}

bool Zkn2SetMeshTexture(Zkn2Handle* handle, uint32_t mesh, GptTexture* texture) {
    if (handle == nullptr || mesh >= handle->meshCount) return false;
    handle->textures[mesh] = texture;
    return true;
}

GptTexture* Zkn2GetMeshTexture(const Zkn2Handle* handle, uint32_t mesh) {
    return handle == nullptr || mesh >= handle->meshCount ? nullptr : handle->textures[mesh];
}

uint32_t StubLiveMeshCount() {
    return gLiveMeshes;
}

void Zkn2InstanceInit(Zkn2Instance* instance, Zkn2Handle* model) {
    StubCall("Zkn2InstanceInit");
    *instance = Zkn2Instance{model, 0, 0.0f, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f}, 1.0f, nullptr};
}

void Zkn2SetColor(Zkn2Instance* instance, float r, float g, float b) {
    instance->colour[0] = r;
    instance->colour[1] = g;
    instance->colour[2] = b;
}

void Zkn2SetUvOffset(Zkn2Instance* instance, float u, float v) {
    instance->uv[0] = u;
    instance->uv[1] = v;
}

void Zkn2SetAlpha(Zkn2Instance* instance, float a) {
    instance->alpha = a;
}

void Zkn2SetMatrix(Zkn2Instance* instance, const Matrix44* matrix) {
    instance->matrix = matrix;
}

void Zkn2SetFlags(Zkn2Instance* instance, uint32_t bits, bool on) {
    instance->flags = on ? instance->flags | bits : instance->flags & ~bits;
}

void Zkn2AdvanceFrame(Zkn2Instance* instance, float delta) {
    instance->frame += delta;
    // Past the limit the frame drops to 0 and the excess is lost: 8999998 advanced by 5 gives 0,
    // not 4.
    if (instance->frame > 8999999.0f || instance->frame < -8999999.0f) instance->frame = 0.0f;
}

void Zkn2Draw(Zkn2Instance* instance) {
    // Tested before the call is recorded, so an invisible instance changes neither the log, the
    // last drawing nor the count.
    if (instance->alpha < 0.01f) return;
    StubCall("Zkn2Draw");
    gLastDrawing.instance = *instance;
    const Matrix44* matrix = instance->matrix != nullptr ? instance->matrix : GetIdentityMatrix();
    // The values are copied because the recorded instance keeps only the caller's pointer, whose
    // matrix may change after the draw.
    std::memcpy(gLastDrawing.matrix, matrix->m, sizeof gLastDrawing.matrix);
    ++gDrawCount;
}

const StubZkn2Drawing& StubLastZkn2Drawing() {
    return gLastDrawing;
}

uint32_t StubZkn2DrawCount() {
    return gDrawCount;
}

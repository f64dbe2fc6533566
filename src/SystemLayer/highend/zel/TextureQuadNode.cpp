#include "SystemLayer/highend/zel/TextureQuadNode.h"

#include <cstring>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/ShaderObjects.h"

namespace {

constexpr uint32_t kTriangleFan = 7;
constexpr uint32_t kQuadBytes = 4 * sizeof(TextureQuadVertex);
constexpr uint16_t kQuadIndices[4] = {0, 1, 2, 3};
static_assert(kQuadBytes == 80 && sizeof kQuadIndices == 8);

// A GPU memory block of the data's size holding a copy of it; null address on failure.
void* FillBlock(GpuMemHandle** block, const void* data, uint32_t size) {
    if (!GpuMemHandleCreate(block) || !GpuMemAlloc(size, *block, 0)) return nullptr;
    void* address = GpuMemGetAddress(*block, 0);
    if (address) std::memcpy(address, data, size);
    return address;
}

// The block and its handle, when there are any.
void FreeBlock(GpuMemHandle** block) {
    if (!*block) return;
    GpuMemFree(*block);
    GpuMemHandleDestroy(block);
}

}  // namespace

CTextureQuadNode::~CTextureQuadNode() {
    FreeBlock(&vertexBlock_);
    FreeBlock(&indexBlock_);
}

bool CTextureQuadNode::InitializeQuad(const TextureQuadSetup& setup) {
    CShaderContainer* container = gfxGetShaderContainer();
    if (!container) return false;
    CShaderProgram* vertex =
        container->CreateVertexProgram(setup.vertexName, &setup.vertexResource);
    if (!vertex) return false;
    CShaderProgram* fragment =
        container->CreateFragmentProgram(setup.fragmentName, &setup.fragmentResource);
    if (!fragment) return false;
    const ShaderSetBlendDesc noBlend{};
    CShaderSet* set = container->CreateShaderSetFromPrograms(setup.setName, setup.setId, vertex,
                                                             fragment, &noBlend);
    if (!set) return false;

    // One stream: position at 0, texture coordinate set 0 at 12, 20 bytes a vertex.
    set->ClearVertexElements();
    set->ClearVertexStreams();
    set->BindPosition(0, 0, kElementFloat, 3);
    set->BindTexCoord(0, 0, 12, kElementFloat, 2);
    set->AddVertexStream(sizeof(TextureQuadVertex), 0, 0);
    if (!set->CommitVertexDeclaration()) return false;
    shaderSet_ = set;

    vertices_ = FillBlock(&vertexBlock_, setup.corners, kQuadBytes);
    if (!vertices_) return false;
    indices_ = FillBlock(&indexBlock_, kQuadIndices, sizeof kQuadIndices);
    return indices_ != nullptr;
}

bool CTextureQuadNode::BeginDraw(CScene*) {
    gfxSetDepthFunc(kDepthAlways);
    gfxSetDepthWrite(0);
    gfxSetCullMode(0);
    return true;
}

void CTextureQuadNode::Draw(CScene*) {
    if (!shaderSet_) return;
    const bool begun = UploadStandardMatrices(shaderSet_, 1);
    shaderSet_->SetTexture(kSemanticTexture, "AlbedoTexture", texture_, 0);
    gfxSetVertexStream(0, vertices_);
    if (begun) ++wholeDraws_;
    // The draw state is set up either way, so what follows finds it as the draw left it.
    if (!(begun && copiesTexture_ && texture_ && gfxCopyTextureToTarget(texture_)))
        DrawByPrimitiveKind(kTriangleFan, kIndex16, indices_, 4);
    gfxEndShaderSet();
}

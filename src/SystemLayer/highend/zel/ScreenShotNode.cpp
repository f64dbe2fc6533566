#include "SystemLayer/highend/zel/ScreenShotNode.h"

#include <cstdint>
#include <cstring>

#include "ApplicationLayer/Win32/GraphicsFacade.h"
#include "SystemLayer/highend/zel/ShaderObjects.h"

namespace {

constexpr uint32_t kScreenShotSetId = 0x1001;
constexpr uint32_t kScreenShotVertexResource = 1050;
constexpr uint32_t kScreenShotFragmentResource = 1051;
constexpr uint32_t kTriangleFan = 7;

// Position x, y, z and texture coordinate u, v: 20 bytes a vertex.
struct QuadVertex {
    float x, y, z, u, v;
};
constexpr QuadVertex kQuad[4] = {
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
};
constexpr uint16_t kQuadIndices[4] = {0, 1, 2, 3};
static_assert(sizeof kQuad == 80 && sizeof kQuadIndices == 8);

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

CScreenShotNode::~CScreenShotNode() {
    FreeBlock(&vertexBlock_);
    FreeBlock(&indexBlock_);
}

bool CScreenShotNode::Initialize() {
    CShaderContainer* container = gfxGetShaderContainer();
    if (!container) return false;
    const uint32_t vertexId = kScreenShotVertexResource, fragmentId = kScreenShotFragmentResource;
    CShaderProgram* vertex = container->CreateVertexProgram("ScreenShotVP", &vertexId);
    if (!vertex) return false;
    CShaderProgram* fragment = container->CreateFragmentProgram("ScreenShotFP", &fragmentId);
    if (!fragment) return false;
    const ShaderSetBlendDesc noBlend{};
    CShaderSet* set =
        container->CreateShaderSetFromPrograms("PostEffectReductionShaderSet", kScreenShotSetId, vertex, fragment, &noBlend);
    if (!set) return false;

    // One stream: position at 0, texture coordinate set 0 at 12, 20 bytes a vertex.
    set->ClearVertexElements();
    set->ClearVertexStreams();
    set->BindPosition(0, 0, kElementFloat, 3);
    set->BindTexCoord(0, 0, 12, kElementFloat, 2);
    set->AddVertexStream(sizeof(QuadVertex), 0, 0);
    if (!set->CommitVertexDeclaration()) return false;
    shaderSet_ = set;

    vertices_ = FillBlock(&vertexBlock_, kQuad, sizeof kQuad);
    if (!vertices_) return false;
    indices_ = FillBlock(&indexBlock_, kQuadIndices, sizeof kQuadIndices);
    return indices_ != nullptr;
}

bool CScreenShotNode::BeginDraw(CScene*) {
    gfxSetDepthFunc(kDepthAlways);
    gfxSetDepthWrite(0);
    gfxSetCullMode(0);
    return true;
}

void CScreenShotNode::Draw(CScene*) {
    if (!shaderSet_) return;
    UploadStandardMatrices(shaderSet_, 1);
    shaderSet_->SetTexture(kSemanticTexture, "AlbedoTexture", texture_, 0);
    gfxSetVertexStream(0, vertices_);
    DrawByPrimitiveKind(kTriangleFan, kIndex16, indices_, 4);
    gfxEndShaderSet();
}

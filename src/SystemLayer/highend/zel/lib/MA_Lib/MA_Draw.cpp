// Picture-animation drawing: the shader sets, the queued command and the draw pass.
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaTextures.h"
#include "platform/base/DebugPrint.h"

// Makes four shader sets at start-up and later replays queued picture animations through them.
// Queueing stores only the instance's pointer in the primitive command stream, and the replay
// hands that pointer to the draw pass. For each draw entry the pass resolves the textures, lets
// their plane count pick the set, uploads matrices and uniforms and issues one indexed draw. The
// table below is what the two halves share: a slot left null makes the entries that need it draw
// nothing, so drawing goes on after a failed start-up.
CShaderSet* gMaShaderSets[2][2] = {};

namespace {

struct ProgramSource {
    const char* name;
    uint32_t resource;
};
// Indexed by layers - 1 alone: the plane count changes only the fragment program, so the two sets
// of a row share a vertex program.
constexpr ProgramSource kVertexPrograms[2] = {
    {"vp_MA_Single", kMaProgramSingleVertex},
    {"vp_MA_Dual", kMaProgramDualVertex},
};
constexpr ProgramSource kFragmentPrograms[2][2] = {
    {{"fp_MA_Single", kMaProgramSingle}, {"fp_MA_Single_Tex2", kMaProgramSingleTex2}},
    {{"fp_MA_Dual", kMaProgramDual}, {"fp_MA_Dual_Tex2", kMaProgramDualTex2}},
};

constexpr uint32_t kDeviceCullOff = 0;
constexpr uint32_t kDeviceDepthAlways = 7;
constexpr uint32_t kKindTriangles = 5;
// Three position floats fill bytes 0 to 11 and two texture-coordinate floats bytes 12 to 19.
// AddPartLayout in MaFile.cpp allots the same 20 bytes a vertex, so a change here must be made
// there too.
constexpr uint32_t kVertexStride = 20;
constexpr uint16_t kTexCoordAt = 12;

// Source alpha over the picture behind: the words 0, 2, 0, 4, 5, 4, 8 from the fifth byte.
ShaderSetBlendDesc SetState() {
    ShaderSetBlendDesc desc{};
    desc.flags = 0;
    desc.colorEquation = 2;
    desc.alphaEquation = 0;
    desc.srcColorFactor = 4;
    desc.dstColorFactor = 5;
    desc.srcAlphaFactor = 4;
    desc.dstAlphaFactor = 8;
    return desc;
}

// One stream of 20-byte vertices: position at 0, texture coordinate 0 at 12.
bool DeclareVertices(CShaderSet* set) {
    // The chain stops at the first refusal and the commit comes last, so a layout with a missing
    // element is not committed.
    set->ClearVertexElements();
    set->ClearVertexStreams();
    return set->BindPosition(0, 0, kElementFloat, 3) && set->BindTexCoord(0, 0, kTexCoordAt, kElementFloat, 2) &&
           set->AddVertexStream(kVertexStride, 0, 0) && set->CommitVertexDeclaration();
}

bool Failed(const char* what) {
    DebugPrint("MA_InitShaders: %s could not be made\n", what);
    return false;
}

// The linked texture of a texture record of the image.
MaLinkedTexture ResolveLayer(const MaInstance& instance, uint32_t textureIndex, CTexture** device) {
    // The lookup goes through the table of accepted images, so a forgotten image or an index at or
    // past the texture count gives kNone, which leaves the layer unbound.
    const uint8_t* record = MA_GetTextureEntry(static_cast<const uint8_t*>(instance.image), textureIndex);
    if (record == nullptr) return MaLinkedTexture::kNone;
    uint32_t id = 0;
    // Copied bytewise because the image check bounds the records without demanding any alignment.
    std::memcpy(&id, record + kMaTextureHandle, sizeof id);
    return MaResolveTexture(id, device);
}

struct Binding {
    const char* sampler;
    CTexture* texture;
    uint32_t layer;
};

constexpr const char* kColorSamplers[2] = {"AlbedoTexture", "AlbedoTexture1"};
constexpr const char* kAlphaSamplers[2] = {"AlbedoTextureAlpha", "AlbedoTextureAlpha1"};

// The bindings of an entry's layers and the planes of the last one looked at; false when a
// linked texture is not ready (the entry waits for a later frame).
bool CollectBindings(const MaInstance& instance, const MaDrawEntry& entry, uint32_t layers, Binding* bindings,
                     uint32_t* count, uint32_t* planes) {
    *count = 0;
    *planes = 1;
    // A layer without a linked texture is skipped and leaves the plane count alone: a two-plane
    // texture0 with texture1 unlinked ends with two bindings and planes 2. With no layer linked
    // the entry is still drawn, with planes 1 and nothing bound.
    for (uint32_t k = 0; k < layers; ++k) {
        CTexture* device = nullptr;
        switch (ResolveLayer(instance, k == 0 ? entry.texture0 : entry.texture1, &device)) {
            case MaLinkedTexture::kNone:
                continue;
            case MaLinkedTexture::kNotReady:
                // One pending texture holds back the whole entry, even when its other layer is
                // ready.
                return false;
            case MaLinkedTexture::kReady:
                break;
        }
        *planes = device->GetLayerCount();
        if (*planes < 2) {
            if (*count < kMaMaxBindings) bindings[(*count)++] = {kColorSamplers[k], device, 0};
        } else if (*count + 2 <= kMaMaxBindings) {
            // Device layer 0 is the colour and layer 1 the alpha plane; room for both is tested
            // together so that neither is bound alone.
            bindings[(*count)++] = {kColorSamplers[k], device, 0};
            bindings[(*count)++] = {kAlphaSamplers[k], device, 1};
        }
    }
    *planes = std::clamp<uint32_t>(*planes, 1, 2);
    return true;
}

// The index range is tested as a 64-bit sum, since in 32 bits a firstIndex of 4294967290 plus 12
// would wrap to 6 and pass.
void DrawEntry(const MaInstance& instance, const MaDrawEntry& entry) {
    const uint32_t layers = std::clamp<uint32_t>(entry.layerCount, 1, 2);
    // An entry whose indices would lie past the instance's draws nothing.
    if (uint64_t{entry.firstIndex} + entry.indexCount > instance.layout.indexCount) return;
    Binding bindings[kMaMaxBindings];
    uint32_t count = 0, planes = 1;
    if (!CollectBindings(instance, entry, layers, bindings, &count, &planes)) return;
    // Both counts have been clamped to 1..2, so the indices are 0 or 1: two layers whose last
    // texture has three planes use [1][1].
    CShaderSet* set = gMaShaderSets[layers - 1][planes - 1];
    if (set == nullptr || !UploadStandardMatrices(set, 1)) return;
    const float colour[4] = {1.0f, 1.0f, 1.0f, layers == 1 ? entry.alpha : entry.dualAlpha};
    set->SetParameter(kSemanticUnknown, "ParamUVAdd0", kParameterFloat2, sizeof entry.uvOffset0, entry.uvOffset0);
    if (layers == 2) {
        set->SetParameter(kSemanticUnknown, "ParamUVAdd1", kParameterFloat2, sizeof entry.uvOffset1, entry.uvOffset1);
        set->SetParameter(kSemanticUnknown, "ParamLayerT", kParameterFloat1, sizeof entry.blend, &entry.blend);
    }
    set->SetParameter(kSemanticColor, "ParamColorAll", kParameterFloat4, sizeof colour, colour);
    for (uint32_t b = 0; b < count; ++b)
        set->SetTexture(kSemanticTexture, bindings[b].sampler, bindings[b].texture, bindings[b].layer);
    gfxSetVertexStream(0, instance.vertexBuffer);
    // The stream begins at the instance's whole vertex buffer for each entry, so indices count
    // from the instance's first vertex; firstIndex counts indices, not bytes.
    DrawByPrimitiveKind(kKindTriangles, kIndex16, instance.indexBuffer + entry.firstIndex, entry.indexCount);
    gfxEndShaderSet();
}

}  // namespace

// The six programs are made before the first set, so a missing program leaves the table untouched;
// only a failing set can leave it partly filled.
bool MA_InitShaders() {
    CShaderContainer* container = gfxGetShaderContainer();
    if (container == nullptr) return Failed("the shader container");
    CShaderProgram* fragments[2][2] = {};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const ProgramSource& source = kFragmentPrograms[i][j];
            fragments[i][j] = container->CreateFragmentProgram(source.name, &source.resource);
            if (fragments[i][j] == nullptr) return Failed(source.name);
        }
    CShaderProgram* vertices[2] = {};
    for (int i = 0; i < 2; ++i) {
        vertices[i] = container->CreateVertexProgram(kVertexPrograms[i].name, &kVertexPrograms[i].resource);
        if (vertices[i] == nullptr) return Failed(kVertexPrograms[i].name);
    }
    const ShaderSetBlendDesc state = SetState();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "Set_MA_%d_%d", i, j);
            CShaderSet* set = container->CreateShaderSet(name, vertices[i], fragments[i][j], &state);
            if (set == nullptr || !DeclareVertices(set)) return Failed(name);
            // Stored only once its vertex layout is committed, so a non-null slot is ready to draw
            // with.
            gMaShaderSets[i][j] = set;
        }
    return true;
}

int32_t MA_InitShadersAtStartup() {
    MA_InitShaders();
    return 1;
}

int32_t MA_QueueDraw(MaInstance* instance) {
    // Primitives gathered so far must be recorded ahead of this command, or the picture would
    // change places with them in the drawing order.
    PrimFlushBatch();
    void* payload = PrimCommandAlloc(MA_DrawCommand, sizeof(MaInstance*), alignof(MaInstance*));
    if (payload == nullptr) return 0;
    // Copies the pointer, not the instance, so changes made between queueing and replay show in
    // the drawing.
    std::memcpy(payload, &instance, sizeof instance);
    return 1;
}

void MA_DrawCommand(void* payload) {
    MaInstance* instance = nullptr;
    std::memcpy(&instance, payload, sizeof instance);
    MA_DrawInstance(instance);
}

void MA_DrawInstance(MaInstance* instance) {
    if (instance == nullptr) return;
    gfxSetCullMode(kDeviceCullOff);
    gfxSetDepthFunc(kDeviceDepthAlways);
    // With the depth comparison at always, later entries cover earlier ones, so the array order is
    // the stacking order. A skipped entry does not stop those after it.
    for (uint32_t e = 0; e < instance->layout.drawEntryCount; ++e) DrawEntry(*instance, instance->drawEntries[e]);
}

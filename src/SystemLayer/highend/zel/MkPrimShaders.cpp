// The primitive renderer's shader sets: one per mode, texturing and blend mode, the
// monotone set, and the effect sets kept in the shader container for their users.
#include <cstdio>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/MkPrim.h"

CShaderSet* gPrimShaderSets[2][2][kPrimBlendCount] = {};
CShaderSet* gPrimMonoShaderSet = nullptr;

namespace {

struct ProgramSource {
    const char* name;
    uint32_t resource;
};
constexpr ProgramSource kVertex2DFlat = {"vp_Prim_2D_Flat", 1070};
constexpr ProgramSource kVertex2DTex = {"vp_Prim_2D_Tex", 1071};
constexpr ProgramSource kVertex3DFlat = {"vp_Prim_3D_Flat", 1072};
constexpr ProgramSource kVertex3DTex = {"vp_Prim_3D_Tex", 1073};
constexpr ProgramSource kFragmentFlat = {"fp_Prim_Flat", 1074};
constexpr ProgramSource kFragmentTex = {"fp_Prim_Tex", 1075};
constexpr ProgramSource kFragmentTexMono = {"fp_Prim_TexMono", 1076};
constexpr ProgramSource kFragmentRainbow = {"fp_Prim_Rainbow", 1080};
constexpr ProgramSource kFragmentHolography = {"fp_Prim_Holography", 1080};

// The blend of each mode: colour equation, source and destination factor.
struct BlendEntry {
    const char* name;
    uint16_t equation;
    uint16_t source;
    uint16_t destination;
};
constexpr BlendEntry kBlends[kPrimBlendCount] = {
    {"MIX", 2, 4, 5},       // source alpha, one minus source alpha
    {"MULTIPLE", 2, 4, 6},  // source alpha, destination colour
    {"ADD", 2, 4, 1},       // source alpha, one
    {"SUBTRACT", 4, 4, 1},  // reverse subtract: destination minus source x source alpha
    {"CUSTOM", 2, 4, 4},    // never built
};

ShaderSetBlendDesc BlendDescOf(const BlendEntry& entry) {
    ShaderSetBlendDesc desc{};
    desc.colorEquation = entry.equation;
    desc.srcColorFactor = entry.source;
    desc.dstColorFactor = entry.destination;
    desc.alphaEquation = 0;
    desc.srcAlphaFactor = 4;
    desc.dstAlphaFactor = 8;
    return desc;
}

// The vertex declarations of the two area formats, committed.
bool DeclareVertices(CShaderSet* set, bool textured) {
    set->ClearVertexElements();
    set->ClearVertexStreams();
    if (textured) {
        return set->BindPosition(0, 0, kElementFloat, 3) &&
               set->BindTexCoord(0, 0, 12, kElementFloat, 2) &&
               set->BindColor(0, 20, kElementUnsignedByteNormalized, 4) &&
               set->AddVertexStream(24, 0, 0) && set->CommitVertexDeclaration();
    }
    return set->BindPosition(0, 0, kElementFloat, 3) &&
           set->BindColor(0, 12, kElementUnsignedByteNormalized, 4) &&
           set->AddVertexStream(16, 0, 0) && set->CommitVertexDeclaration();
}

// A set of two programs (created or found by name) with a blend and a declaration;
// null when a program or the declaration fails.
CShaderSet* BuildSet(const char* name, const ProgramSource& vertex, const ProgramSource& fragment,
                     const BlendEntry& blend, bool textured) {
    CShaderContainer* container = gfxGetShaderContainer();
    if (!container) return nullptr;
    CShaderProgram* vp = container->CreateVertexProgram(vertex.name, &vertex.resource);
    CShaderProgram* fp = container->CreateFragmentProgram(fragment.name, &fragment.resource);
    if (!vp || !fp) return nullptr;
    const ShaderSetBlendDesc desc = BlendDescOf(blend);
    CShaderSet* set = container->CreateShaderSet(name, vp, fp, &desc);
    if (!set || !DeclareVertices(set, textured)) return nullptr;
    return set;
}

}  // namespace

CShaderSet* CreatePrimShaderSet(int32_t is2D, int32_t textured, int32_t blend, const char* name,
                                int32_t monotone) {
    if (blend < 0 || blend >= kPrimBlendCount) return nullptr;
    const ProgramSource& vertex =
        textured ? (is2D ? kVertex2DTex : kVertex3DTex) : (is2D ? kVertex2DFlat : kVertex3DFlat);
    const ProgramSource& fragment = !textured  ? kFragmentFlat
                                    : monotone ? kFragmentTexMono
                                               : kFragmentTex;
    return BuildSet(name, vertex, fragment, kBlends[blend], textured != 0);
}

bool CreatePrimShaderSets() {
    for (auto& mode : gPrimShaderSets)
        for (auto& texturing : mode)
            for (CShaderSet*& set : texturing)
                set = nullptr;
    for (int32_t is2D = 0; is2D < 2; ++is2D) {
        for (int32_t textured = 0; textured < 2; ++textured) {
            for (int32_t blend = kPrimBlendMix; blend <= kPrimBlendSubtract; ++blend) {
                char name[64];
                std::snprintf(name, sizeof name, "MkPrim_%s_%s_%s", is2D ? "2D" : "3D",
                              textured ? "Tex" : "Flat", kBlends[blend].name);
                gPrimShaderSets[is2D][textured][blend] =
                    CreatePrimShaderSet(is2D, textured, blend, name, 0);
            }
        }
    }
    gPrimMonoShaderSet = CreatePrimShaderSet(1, 1, kPrimBlendMix, "MonoTex", 1);
    return true;
}

bool CreateEffectShaderSets() {
    const BlendEntry& mix = kBlends[kPrimBlendMix];
    BuildSet("ShaderSet_Rainbow_2D", kVertex2DTex, kFragmentRainbow, mix, true);
    BuildSet("ShaderSet_Rainbow_3D", kVertex3DTex, kFragmentRainbow, mix, true);
    BuildSet("ShaderSet_Holography", kVertex2DTex, kFragmentHolography, mix, true);
    return true;
}

namespace {
// Mode to code, with modes outside the table at its first entry.
int32_t Lookup(const int32_t (&table)[3], int32_t mode) {
    return mode >= 0 && mode < 3 ? table[mode] : table[0];
}
}  // namespace

bool PrimSetTextureFilter(LowTexture2D* texture, int32_t min, int32_t mag) {
    static constexpr int32_t kFilter[3] = {0, 1, 0};  // nearest, linear, nearest
    if (!texture || !texture->texture) return true;
    texture->texture->SetLayerMinFilter(0, Lookup(kFilter, min));
    texture->texture->SetLayerMagFilter(0, Lookup(kFilter, mag));
    return true;
}

bool PrimSetTextureWrap(LowTexture2D* texture, int32_t s, int32_t t) {
    static constexpr int32_t kWrap[3] = {2, 2, 0};  // clamp, clamp, repeat
    if (!texture || !texture->texture) return true;
    texture->texture->SetLayerWrapS(0, Lookup(kWrap, s));
    texture->texture->SetLayerWrapT(0, Lookup(kWrap, t));
    return true;
}

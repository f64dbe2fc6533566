/*
 * Sets up the state that model drawing shares: one block of global parameters (lights, a value
 * pair, a shadow map pointer) and one container of vertex and fragment programs. Ism2GlobalProc
 * starts it on the task's create message; InitIsm2Runtime then installs the allocator hooks,
 * allocates the block through them and fills the container. The setters write straight into the
 * block and do nothing while it is missing. The getters hand out the shared objects themselves, so
 * pointers may be null before set-up.
 */
#include "SystemLayer/highend/zel/ModelRuntime.h"

#include <cstring>
#include <new>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/ShaderObjects.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "platform/base/DebugPrint.h"

namespace {

struct ModelProgram {
    const char* name;
    uint32_t resource;
};

// Each resource number is handed over by address, which stays valid because these tables have
// static storage.
constexpr ModelProgram kVertexPrograms[] = {
    {"ism2_vp", 1100},
    {"ism2skin_vp", 1101},
    {"ism2shadow_vp", 1102},
    {"ism2shadowskin_vp", 1103},
    {"ism2shadowmap_vp", 1104},
    {"ism2shadowmapskin_vp", 1105},
    {"ism2instance_vp", 1106},
    {"ism2instanceskin_vp", 1107},
    {"ism2instanceshadow_vp", 1108},
    {"ism2instanceshadowskin_vp", 1109},
    {"ism2instanceshadowmap_vp", 1110},
    {"ism2instanceshadowmapskin_vp", 1111},
    {"ism2edgeskin_vp", 1113},
};

constexpr ModelProgram kFragmentPrograms[] = {
    {"ism2flat_fp", 1200}, {"ism2shadow_fp", 1201}, {"ism2toonedgetex_fp", 1202},
    {"ism2_007_fp", 1203}, {"ism2_008_fp", 1204},   {"ism2_009_fp", 1205},
    {"ism2_00B_fp", 1206}, {"ism2_00D_fp", 1207},   {"ism2edge_fp", 1208},
};

// The names of the vertex programs that only skinning uses.
constexpr const char* kSkinnedMark = "skin_vp";

AllocHookSet gIsm2Hooks = {DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
Ism2GlobalParameter* gIsm2Global = nullptr;
CShaderContainer* gIsm2Container = nullptr;

// The values are matched to the fields by position, so reordering the struct's fields means
// reordering these too.
constexpr Ism2GlobalParameter kStartValues = {
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 10.0f, 0.0f, 0.0f},
    {0.0f, -1.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f},
    nullptr,
};

// Writes three floats only; a fourth component in the target keeps its start value.
void Store3(float* to, float x, float y, float z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

}  // namespace

// The hooks are replaced as a set: if one is null, the call answers false and the previous three
// stay in force.
bool Ism2SetAllocatorHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free) {
    if (!allocate || !aligned || !free) return false;
    gIsm2Hooks = {allocate, aligned, free};
    return true;
}

// An existing block is kept with its current values, so a second set-up does not reset the lights.
bool Ism2CreateGlobalParameter() {
    if (gIsm2Global) return true;
    void* memory =
        gIsm2Hooks.aligned(sizeof(Ism2GlobalParameter), 16, "ISM2RUNTIMEGLOBALPARAMETER");
    if (!memory) return false;
    gIsm2Global = new (memory) Ism2GlobalParameter(kStartValues);
    return true;
}

bool InitIsm2Runtime(bool skinningSupported) {
    // The hooks go in first because the parameter block is allocated through them.
    Ism2SetAllocatorHooks(gDefaultAllocHooks.allocate, gDefaultAllocHooks.aligned,
                          gDefaultAllocHooks.free);
    Ism2CreateGlobalParameter();
    // A runtime set up again takes a new container in place of the old one.
    CShaderContainer* container = CShaderContainer::Create();
    if (!container) return false;
    // The old container is destroyed only after the new one exists, so a failed creation leaves
    // the old one in use.
    CShaderContainer::Destroy(&gIsm2Container);
    gIsm2Container = container;
    for (const ModelProgram& program : kVertexPrograms) {
        // Without skinning, names containing the mark are skipped: "ism2shadowskin_vp" is left
        // out, "ism2shadow_vp" is still created.
        if (!skinningSupported && std::strstr(program.name, kSkinnedMark)) continue;
        container->CreateVertexProgram(program.name, &program.resource);
    }
    for (const ModelProgram& program : kFragmentPrograms)
        container->CreateFragmentProgram(program.name, &program.resource);
    return true;
}

void Ism2SetValuePair(float first, float second) {
    if (!gIsm2Global) return;
    gIsm2Global->valuePair[0] = first;
    gIsm2Global->valuePair[1] = second;
}

void Ism2SetLightPosition(float x, float y, float z) {
    if (gIsm2Global) Store3(gIsm2Global->lightPosition, x, y, z);
}

void Ism2SetLightPosition(const float* xyz) {
    if (xyz) Ism2SetLightPosition(xyz[0], xyz[1], xyz[2]);
}

void Ism2SetLightDirection(float x, float y, float z) {
    if (gIsm2Global) Store3(gIsm2Global->lightDirection, x, y, z);
}

void Ism2SetLightDirection(const float* xyz) {
    if (xyz) Ism2SetLightDirection(xyz[0], xyz[1], xyz[2]);
}

void Ism2SetLightColor(const float* rgb) {
    if (gIsm2Global && rgb) Store3(gIsm2Global->lightColor, rgb[0], rgb[1], rgb[2]);
}

// Only the pointer is stored, with no ownership taken; null clears the map.
void Ism2SetShadowMapTexture(CTexture* texture) {
    if (gIsm2Global) gIsm2Global->shadowMap = texture;
}

const Ism2GlobalParameter* Ism2GetGlobalParameter() {
    return gIsm2Global;
}

CShaderContainer* Ism2GetShaderContainer() {
    return gIsm2Container;
}

const AllocHookSet& Ism2GetAllocatorHooks() {
    return gIsm2Hooks;
}

// Messages other than create answer 0; create answers 1 whether or not set-up succeeded.
uint32_t Ism2GlobalProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgCreate) return 0;
    if (!InitIsm2Runtime(gfxIsSkinningSupported())) {
        DebugPrint("!!!ERROR!!! : ISM2 initializeIsm2GlobalEnvironment fail.\n");
        return 1;
    }
    DebugPrint("ISM2 initializeIsm2GlobalEnvironment succeed.\n");
    // The shadow target has no colour texture in this game, so the map stays null.
    if (CRenderTarget* shadow = RenderEnvGetShadowTarget())
        Ism2SetShadowMapTexture(shadow->GetColorTexture());
    return 1;
}

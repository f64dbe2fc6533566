// The model runtime's process-wide state: the block of global model parameters
// (light position, direction and colour, a pair of values and the shadow-map
// texture) that the 3D render order refreshes every frame, a shader container of its
// own with the model programs, and a copy of the engine's allocator hooks. The
// one-shot start-up task "Ism2Global" sets them up; nothing is ever torn down.
// Main thread only.
#pragma once

#include <cstdint>

#include "DeviceLayer/AllocHooks.h"

class CShaderContainer;
class CTexture;
struct Task;
struct TaskManager;

// The global model parameters ("ISM2RUNTIMEGLOBALPARAMETER"), with their start values.
struct Ism2GlobalParameter {
    float color[4];           // 1, 1, 1, 1; never written after creation
    float lightPosition[4];   // 0, 10, 0; the fourth unused
    float lightDirection[4];  // 0, -1, 0; the fourth unused
    float lightColor[4];      // 1, 1, 1 and an alpha of 1 that stays
    float reserved[4];        // 0
    float valuePair[2];       // 0, 0; the 3D render order sets 5 and 15 every frame
    CTexture* shadowMap;      // null
};

// Keeps the three hooks; false, and nothing changed, when any is null.
bool Ism2SetAllocatorHooks(AllocHook allocate, AlignedAllocHook aligned, FreeHook free);
// Makes the block with its start values when it does not exist; false only when that
// allocation fails. A block that exists keeps its values.
bool Ism2CreateGlobalParameter();
// The hooks, the block, a new container and the model programs in it (without the
// skinned vertex programs when skinning is not supported; single programs that fail
// are left out). False only when the container cannot be made.
bool InitIsm2Runtime(bool skinningSupported);

// The setters do nothing while the block does not exist, and the pointer forms
// nothing for null.
void Ism2SetValuePair(float first, float second);
void Ism2SetLightPosition(float x, float y, float z);
void Ism2SetLightPosition(const float* xyz);
void Ism2SetLightDirection(float x, float y, float z);
void Ism2SetLightDirection(const float* xyz);
void Ism2SetLightColor(const float* rgb);
void Ism2SetShadowMapTexture(CTexture* texture);

// The block (null before Ism2CreateGlobalParameter), the runtime's container and its
// copy of the hooks.
const Ism2GlobalParameter* Ism2GetGlobalParameter();
CShaderContainer* Ism2GetShaderContainer();
const AllocHookSet& Ism2GetAllocatorHooks();

// The "Ism2Global" task: sets the runtime up in its create message (with the
// device's skinning support, then the shadow target's colour texture as the shadow
// map) and answers 1 there, so it ends at once; other messages answer 0.
uint32_t Ism2GlobalProc(TaskManager* manager, uint32_t message, Task* task);

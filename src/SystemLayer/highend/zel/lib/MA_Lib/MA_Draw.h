// The drawing of picture-animation instances: four shader sets made once at start-up (one
// or two texture layers, textures with or without a separate alpha plane), the queueing
// of an instance's drawing as a command of the current primitive layer, and the draw pass
// that replays it as one indexed draw per draw entry.
//
// The owner sets the primitive renderer's view matrix to the picture's transform, queues
// the instance and resets the matrix; the instance must live until the layer has been
// replayed. Main thread only.
#pragma once

#include <cstdint>

class CShaderSet;
struct MaInstance;

// The sets by [layers - 1][planes - 1], named "Set_MA_%d_%d"; a set that could not be made
// stays null, and entries that need it are not drawn.
extern CShaderSet* gMaShaderSets[2][2];

// Programs of the sets: resource ids among the executable's shader sources.
enum : uint32_t {
    kMaProgramSingleVertex = 1060,  // "vp_MA_Single"
    kMaProgramDualVertex = 1061,    // "vp_MA_Dual"
    kMaProgramSingle = 1062,        // "fp_MA_Single"
    kMaProgramSingleTex2 = 1063,    // "fp_MA_Single_Tex2": alpha from the alpha plane's red
    kMaProgramDual = 1064,          // "fp_MA_Dual"
    kMaProgramDualTex2 = 1065,      // "fp_MA_Dual_Tex2"
};

// Texture bindings of one entry at most.
constexpr uint32_t kMaMaxBindings = 32;

// Makes the four sets; false at the first missing program or failed set (the sets made
// before stay, the others null), naming it in one debug line.
bool MA_InitShaders();
// The actor module's start-up call: MA_InitShaders, answering 1 whatever it did.
int32_t MA_InitShadersAtStartup();

// Closes the open primitive batch and records a command that draws the instance when the
// layer is replayed; 1, or 0 when the layer has no room (nothing is drawn then).
int32_t MA_QueueDraw(MaInstance* instance);
// The command's body: draws the instance held in the payload.
void MA_DrawCommand(void* payload);
// Draws every entry of the instance whose textures are ready: cull mode 0, depth
// comparison 7, the set by layers and planes, its uniforms, bindings and one indexed draw.
void MA_DrawInstance(MaInstance* instance);

// Stand-ins for the services that the actor module starts and runs until their modules
// land: the frame-animation system, the picture-animation shader sets and the shared
// text system.
#pragma once

#include <cstdint>

struct JointController;
struct JointLayer;
struct Matrix44;

// The frame-animation system's pools, made before the joint system and freed after it.
void LumenreelInitSystem();
void LumenreelShutdownSystem();

// The picture-animation shader sets; false at the first missing program or set.
bool MA_InitShaders();

// The text system that every text object is created for.
struct TextSystem;
// The text system the actors share (the text-object stand-in keeps it).
TextSystem* GetSharedTextSystem();
// Clears the system and presets its colour slots; answers 1.
int32_t TextSystemInit(TextSystem* system);

// The frame-animation updater that plays an animation on a joint layer, and what its
// controller's payload holds of the playback.
int32_t LumenreelFrameUpdater(int32_t slot, JointController* controller, const Matrix44* matrix,
                              JointLayer* layer);
struct LumenreelPlayback {
    char animationName[32];  // NUL-terminated; empty while no animation is held
};
// The name of the animation that a frame-animation updater plays; null for any other
// controller and while it holds no animation.
const char* GetPlayingAnimationName(JointController* controller);

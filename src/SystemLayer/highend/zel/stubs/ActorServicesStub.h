// Stand-ins for the services that the actor module starts and runs until their modules
// land: the game speed record with its start-up and per-frame step (which leave the
// factor at 1.0 and the state "unchanged"; tests set the record's fields directly), the
// sound emitters and their per-frame walk (no emitters), the frame-animation system
// and the shared text system.
#pragma once

#include <cstdint>

struct JointController;
struct JointLayer;
struct Matrix44;

// State bits of the game speed.
enum : uint32_t {
    kGameSpeedChangeDue = 0x1,    // the requested factor takes effect at the next step
    kGameSpeedChanged = 0x2,      // the factor changed at the start of this frame
    kGameSpeedNowZero = 0x4,      // the new factor is 0
    kGameSpeedLeftZero = 0x8,     // the factor left 0 this frame
};

// The factor by which controllers, the scaled waits and the frame-animation player
// advance per frame.
struct GameSpeed {
    float factor;
    float requested;
    float previous;
    int32_t countdown;  // frames until the requested factor is due
    uint32_t state;     // kGameSpeed* bits
    float limit;
};

GameSpeed* GetGameSpeed();
// factor, requested and previous 1.0, countdown and state 0, the limit kept.
void InitGameSpeed(float limit);
// Applies a pending change; run first in every frame.
void UpdateGameSpeed();

// One sound tied to the joint that started it.
struct SoundEmitter;

// A second call does nothing.
void InitSoundEmitters(int32_t entrySize, int32_t requestedCount);
void ShutdownSoundEmitters();
// Turns down copies of one cue started together, then empties the cue groups.
void ApplyCueGroupVolumes();
int32_t GetEmitterCapacity();
// The emitter in the table slot, or null.
SoundEmitter* GetEmitterAt(int32_t slot);
void RemoveEmitterAt(int32_t slot);
// The emitter's sound handle.
uint32_t GetEmitterHandle(const SoundEmitter* emitter);
void FollowEmitterJoint(SoundEmitter* emitter);
// The per-frame pass over the emitters: cue-group volumes, then each emitter follows
// its joint while its sound plays and is removed once it stopped.
void UpdateActorSoundEmitters();

// The frame-animation system's pools, made before the joint system and freed after it.
void LumenreelInitSystem();
void LumenreelShutdownSystem();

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

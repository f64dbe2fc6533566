// The sound emitters tie the sounds that actors start (the actor commands and the
// frame-animation player's sound events) to the joint that started them, so that they
// can be stopped together by owner block or by group, and so that many copies of one cue
// started in the same frame do not pile up in loudness: copies registered since the last
// pass form a cue group, and the next pass turns each member down to 1.3 / n of its
// volume. Once a frame the pass also forgets the emitters whose sound has ended.
// Sounds are named by the multimedia manager's 32-bit handle ids. Main thread only.
#pragma once

#include <cstdint>

// Kind bits of an emitter.
enum : uint32_t {
    kEmitterSoundEffect = 0x1,
    kEmitterVoice = 0x2,
    kEmitterMusic = 0x4,
    kEmitterKindMask = 0x7,    // the bits the stop operations match
    kEmitterPositional = 0x8,  // marked only: the manager plays no positional sound
    kEmitterFollowsJoint = 0x10,
};

// Answers of RegisterEmitter.
enum : int32_t {
    kEmitterRegistered = 0,
    kEmitterKnown = 1,  // the handle is an emitter already
    kEmitterFull = -1,  // the table or the cue-group storage is full
};

// The table size the actor module asks for (capacity 29, the next prime).
constexpr int32_t kEmitterEntrySize = 24;
constexpr int32_t kEmitterRequestedCount = 26;
// Each member of a cue group of n plays at this / n of its volume.
constexpr float kCueGroupLoudness = 1.3f;

struct SoundEmitter {
    uint32_t kind;             // kEmitter* bits
    uint32_t jointGeneration;  // of joint when the sound was registered
    int32_t joint;
    int32_t group;
    uint32_t handle;  // the multimedia manager's handle id
    float volume;
};
static_assert(sizeof(SoundEmitter) == kEmitterEntrySize, "emitter entry size");

// Makes the list (a second call does nothing); entrySize must hold a SoundEmitter.
void InitSoundEmitters(int32_t entrySize, int32_t requestedCount);
void ShutdownSoundEmitters();

// kEmitterRegistered, kEmitterKnown or kEmitterFull. A registered sound whose cue group
// cannot be had answers kEmitterFull but stays in the table; the sound plays on either way.
int32_t RegisterEmitter(uint32_t kind, int32_t joint, int32_t group, uint32_t handle);
// Marks the emitter positional (and following its joint); nothing for an unknown handle.
void SetEmitterPositional(uint32_t handle, int32_t joint, bool follow);
// The emitter's volume and the handle's, with or without a fade.
void SetEmitterVolume(uint32_t handle, float volume, int32_t fade);
// Stop at once every playing sound whose kind meets kindMask and whose joint, still the
// one it was registered with, hangs under owner; or whose registered group is group.
void StopOwnerEmitters(const void* owner, uint32_t kindMask);
void StopGroupEmitters(int32_t group, uint32_t kindMask);
// Turns down the cue groups of two or more members, then empties every group.
void ApplyCueGroupVolumes();
// For a positional emitter that follows its joint: whether the joint is still the one.
bool FollowEmitterJoint(SoundEmitter* emitter);

int32_t GetEmitterCapacity();
// The emitter in the table slot, or null.
SoundEmitter* GetEmitterAt(int32_t slot);
SoundEmitter* FindEmitter(uint32_t handle);
void RemoveEmitterAt(int32_t slot);
// The per-frame pass of the sound phase: cue-group volumes, then each emitter follows
// its joint while its sound plays and is removed once it has stopped.
void UpdateActorSoundEmitters();

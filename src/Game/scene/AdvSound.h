// The novel engine's sounds: music, a second music layer, one-shot effects, looping
// effects and voices, fifteen channels in five banks of three inside the engine's
// global data, so that they outlive any scene task. Each channel wraps one handle of
// the multimedia manager with a small state machine for held starts, fade-ins and
// fade-outs; the per-frame update applies the fades and the player's volumes. Batch
// code 12 drives them from the script; files are found by number through the host's
// resource paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct mmHandle;

// The banks, in the order they lie in the global data.
enum : uint32_t {
    kAdvSoundBankMusic = 0,       // path kind 5, the music channel
    kAdvSoundBankMusic2 = 1,      // path kind 5, the music channel
    kAdvSoundBankEffect = 2,      // path kind 7, a voice channel, effect volume
    kAdvSoundBankLoopEffect = 3,  // path kind 8, a voice channel, effect volume
    kAdvSoundBankVoice = 4,       // path kind 9, a voice channel, voice volume
    kAdvSoundBankCount = 5,
};
constexpr uint32_t kAdvSoundChannelsPerBank = 3;

// Channel states.
enum : int32_t {
    kAdvSoundIdle = 0,
    kAdvSoundWaiting = 1,  // a held start waits for its handle and its delay
    kAdvSoundFadingIn = 2,
    kAdvSoundPlaying = 3,
    kAdvSoundFadingOut = 4,
};

constexpr uint32_t kAdvSoundFlagArgument = 2;  // the flag argument of the last start or stop

struct AdvSoundChannel {
    mmHandle* handle;  // null when the channel is free
    int32_t state;
    uint32_t flags;
    EaseCurve fade;        // linear; its value is the fade factor 0..1
    EaseCurve startDelay;  // linear; the delay of a held start
    float fadeVolume;      // the fade factor last applied
    float slotVolume;      // voices: the speaker's volume factor taken at the start
    uint8_t bank;          // set by the music and loop-effect starts
    uint8_t slot;
    int32_t soundId;  // 0 when free, for effects and voices, and once a fade-out begins
};

struct AdvSoundBank {
    AdvSoundChannel channels[kAdvSoundChannelsPerBank];
    int32_t lastSlot;  // the slot chosen last
};

struct AdvSeManageWork {
    Task* task;
    uint32_t groups;
};

// The snapshot's sound region: fifteen 8-byte entries {bank u8, slot u8, 0, 0, id s32}.
constexpr uint32_t kAdvSoundSnapshotEntries = 15;
constexpr uint32_t kAdvSoundSnapshotEntrySize = 8;

// The task "AdvSeManage" (the engine's child 4, with 16 groups).
Task* advSeManageCreate(Task* parent, uint32_t id, uint32_t groups);

// Starts. Fade times are seconds (0 or less, or not finite: at once); a path the host
// cannot resolve changes nothing, a start the multimedia manager refuses leaves its
// channel cleared. A start that takes a channel whose sound still plays or fades
// stops that sound first.
void advSoundPlayBgm(int32_t id, float fade, int32_t flag);  // nothing when bank 0 plays it
void advSoundPlayBgm2(int32_t id, float fade, int32_t flag);
void advSoundPlaySe(int32_t id, float fade);
void advSoundPlayLoopSe(int32_t id, int32_t slot, float fade, int32_t flag);  // slot 0..2
// Null while skipping, for a voice switched off or at volume 0 (with check), and when
// nothing starts; else the voice's handle.
mmHandle* advSoundPlayVoice(int32_t id, bool check, float fade, int32_t flag);

// Stops: a positive fade fades out (a channel already fading out begins again), else
// the channels are cleared at once.
void advSoundStopBgm(float fade, int32_t flag);
void advSoundStopBgm2(float fade, int32_t flag);
void advSoundStopSe(float fade, int32_t flag);
void advSoundStopLoopSe(int32_t slot, float fade, int32_t flag);  // a negative slot: all
void advSoundStopVoice(float fade, int32_t flag = 0);
// Clears all five banks (every reset of the managers).
void advSoundStopAll();
bool advSoundIsVoicePlaying();

// Per frame, before the managers' tasks: every channel with a handle.
void advSoundUpdate();
void advSoundUpdateBank(uint32_t bank);

// Bank n of the global data, or null (no global data or n out of range).
AdvSoundBank* advSoundGetBank(uint32_t bank);

void advSoundCaptureState(AdvStateSnapshot* snapshot);
void advSoundRestoreState(AdvStateSnapshot* snapshot);

// Batch code 12: p0 the sub-op, p1 the id, p2 a time in ms, p3 the flag (sub-op 6:
// p1 id, p2 slot, p3 ms, p4 flag; sub-op 7: p1 slot, p2 ms, p3 flag). Always done.
bool advDataBatchProcSound(Batch_item* item);

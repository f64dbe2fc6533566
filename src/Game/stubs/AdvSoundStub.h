// Stand-in for the novel's sound channels until their manager lands: the five banks
// of three channels in the engine's global data, voices, capture and restore, and the
// executor of batch code 12. Every call is recorded; no sound plays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// The banks.
enum : uint32_t {
    kAdvSoundBankMusic = 0,
    kAdvSoundBankMusic2 = 1,
    kAdvSoundBankEffect = 2,
    kAdvSoundBankLoopEffect = 3,
    kAdvSoundBankVoice = 4,
    kAdvSoundBankCount = 5,
};
constexpr uint32_t kAdvSoundChannelsPerBank = 3;

// One channel; a placeholder with the fields of a playing sound.
struct AdvSoundChannel {
    int32_t soundId;
    uintptr_t handle;
    float volume;
    EaseCurve fade;
};

// The AdvSeManage task with its group count.
Task* advSeManageCreate(Task* parent, uint32_t id, uint32_t groups);
// Up to 15 playing sound ids with their banks.
void advSoundCaptureState(AdvStateSnapshot* snapshot);
bool advSoundIsVoicePlaying();
// A voice on bank 4 at the speaker's volume, unless skipping or that voice is off.
bool advSoundPlayVoice(int32_t voiceId);
void advSoundRestoreState(AdvStateSnapshot* snapshot);
void advSoundStopAll();
void advSoundStopVoice(float fadeSeconds);
// Per frame: fades and volumes of the five banks.
void advSoundUpdate();
// Executor of batch code 12 (operations 0 and 1 start and stop the music).
bool advDataBatchProcSound(Batch_item* item);

/*
 * Plays the scene's music, effects and voices through banks of channels kept in the engine's
 * global data. A play call turns an id into an archive and path, chooses a channel, gives it a
 * sound handle and sets up its fade; a stop call fades the channel out or clears it.
 * advSoundUpdate has to run every frame, since it moves the fades, sets the volumes and clears
 * channels whose sound has ended. A channel's soundId marks it as worth saving, and snapshots
 * restore sounds through the ordinary play calls.
 */
#include "Game/scene/AdvSound.h"

#include <cmath>
#include <new>

#include "DeviceLayer/FrameRate.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {

constexpr char kManageName[] = "AdvSeManage";
constexpr int32_t kAnyVoiceChannel = -1;
constexpr int32_t kVoiceLeads = 1;  // a voice lowers the music to the duck level
constexpr int32_t kNoLead = 0;
constexpr float kPercent = 0.01f;

ADV_WORK_OPENS_WITH_TASK(AdvSeManageWork);

// Sub-ops of batch code 12.
enum : int32_t {
    kOpPlayBgm = 0,
    kOpStopBgm = 1,
    kOpPlayBgm2 = 2,
    kOpStopBgm2 = 3,
    kOpPlaySe = 4,
    kOpStopSe = 5,
    kOpPlayLoopSe = 6,
    kOpStopLoopSe = 7,
};

// Indexed by bank number, so the order must follow the bank constants. Both music banks read the
// same kind of file.
constexpr int32_t kBankPathKind[kAdvSoundBankCount] = {
    kAdvPathMusic, kAdvPathMusic, kAdvPathSoundEffect, kAdvPathLoopEffect, kAdvPathVoice};

// Null without engine data or when either index is out of range. A negative slot cast to unsigned
// becomes very large and is refused here too.
AdvSoundChannel* Channel(uint32_t bank, uint32_t slot) {
    AdvSoundBank* b = advSoundGetBank(bank);
    return b && slot < kAdvSoundChannelsPerBank ? &b->channels[slot] : nullptr;
}

// A script's fade time: one that is not finite counts as none.
float Seconds(float fade) {
    return std::isfinite(fade) ? fade : 0.0f;
}

float MsToSeconds(int32_t ms) {
    return static_cast<float>(ms) * 0.001f;
}

// A curve of duration 0 has ended before its first step, which is how sounds without a fade or
// delay go straight on.
bool FadeEnded(const EaseCurve& curve) {
    return curve.time >= curve.duration;
}

void SetFlag(AdvSoundChannel* channel, int32_t flag) {
    if (flag != 0)
        channel->flags |= kAdvSoundFlagArgument;
    else
        channel->flags &= ~kAdvSoundFlagArgument;
}

// Stops the sound before the record is wiped, because the channel would otherwise lose its handle
// while the sound goes on. Wiping also clears the flags and soundId, so callers set those
// afterwards. The curve types are put back since an all-zero curve is not a linear one.
void ClearChannel(AdvSoundChannel* channel) {
    if (channel->handle) {
        mmHandlePause(channel->handle, 1);
        mmHandleStop(channel->handle);
    }
    *channel = AdvSoundChannel{};
    channel->fade.type = kEaseLinear;
    channel->startDelay.type = kEaseLinear;
}

// A channel about to be given a new handle lets go of the one it holds, so a sound
// still playing or fading there never goes on without an owner.
void TakeOver(AdvSoundChannel* channel) {
    if (channel->handle) ClearChannel(channel);
}

// Sets only the channel's own numbers; the handle gets its volume at the next update. Without a
// fade the channel is at full volume and in the playing state at once.
void BeginFadeIn(AdvSoundChannel* channel, float fade) {
    if (fade <= 0.0f) {
        EaseCurveStart(&channel->fade, 1.0f, 1.0f, 0.0f);
        channel->fadeVolume = 1.0f;
        channel->state = kAdvSoundPlaying;
        return;
    }
    EaseCurveStart(&channel->fade, 0.0f, 1.0f, fade);
    channel->fadeVolume = 0.0f;
    channel->state = kAdvSoundFadingIn;
}

void BeginFadeOut(AdvSoundChannel* channel, float fade, bool restart) {
    // A sound that has already ended has nothing to fade, so its channel is freed now.
    if (!mmHandleIsPlaying(channel->handle)) {
        ClearChannel(channel);
        return;
    }
    // Without restart, a fade already under way keeps its own pace, so repeated stops do not
    // stretch it.
    if (channel->state == kAdvSoundFadingOut && !restart) return;
    // Starts from the present fade volume to avoid a jump: a fade-in stopped at 0.4 goes from 0.4
    // down to 0.
    EaseCurveStart(&channel->fade, channel->fadeVolume, 0.0f, fade);
    channel->state = kAdvSoundFadingOut;
    // The identity is dropped while the sound is still audible. Snapshots then leave it out, and
    // advSoundPlayBgm no longer takes the track for one that is playing, so it can be started
    // again during its fade-out.
    channel->bank = 0;
    channel->slot = 0;
    channel->soundId = 0;
}

// Every channel of the bank with a handle: faded out over a positive time, else cleared.
void StopBank(uint32_t bank, float fade, bool restart, int32_t flag) {
    fade = Seconds(fade);
    for (uint32_t slot = 0; slot < kAdvSoundChannelsPerBank; ++slot) {
        AdvSoundChannel* channel = Channel(bank, slot);
        if (!channel) return;
        SetFlag(channel, flag);
        if (!channel->handle) continue;
        if (fade > 0.0f)
            BeginFadeOut(channel, fade, restart);
        else
            ClearChannel(channel);
    }
}

// From the slot after the last one chosen, the first whose handle is not playing;
// when all play, the slot right after the last.
uint32_t NextFreeSlot(uint32_t bank) {
    AdvSoundBank* b = advSoundGetBank(bank);
    if (!b) return 0;
    // The remainder keeps the start in range whatever lastSlot holds. With four channels, for
    // instance, and 2 chosen last, the search tries 3, 0, 1 and then 2 itself.
    const uint32_t last = static_cast<uint32_t>(b->lastSlot) % kAdvSoundChannelsPerBank;
    uint32_t chosen = (last + 1) % kAdvSoundChannelsPerBank;
    for (uint32_t i = 1; i <= kAdvSoundChannelsPerBank; ++i) {
        const uint32_t slot = (last + i) % kAdvSoundChannelsPerBank;
        if (!mmHandleIsPlaying(b->channels[slot].handle)) {
            chosen = slot;
            break;
        }
    }
    // The choice is remembered even if the caller then starts nothing. The slot is not cleared
    // here, and when every channel plays it still holds a live sound that the caller must stop.
    b->lastSlot = static_cast<int32_t>(chosen);
    return chosen;
}

// The bank is not checked, and path must have room for kAdvResourcePathSize characters.
bool PathOf(uint32_t bank, int32_t id, uint32_t* archive, char* path) {
    return advGetResourcePath(id, kBankPathKind[bank], archive, path, kAdvResourcePathSize);
}

void Record(AdvSoundChannel* channel, uint32_t bank, uint32_t slot, int32_t id) {
    channel->bank = static_cast<uint8_t>(bank);
    channel->slot = static_cast<uint8_t>(slot);
    channel->soundId = id;
}

void StartMusic(uint32_t bank, int32_t id, float fade, int32_t flag, float secondVolume,
                bool restartFades) {
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    // Resolved before anything is stopped, so an id without a file leaves the present music
    // playing.
    if (!PathOf(bank, id, &archive, path)) return;
    fade = Seconds(fade);
    const uint32_t slot = NextFreeSlot(bank);
    // With a fade, the old track sinks in its own channel while the new one rises in another, a
    // cross-fade. With no fade, the whole bank is cleared first.
    StopBank(bank, fade, restartFades, flag);
    AdvSoundChannel* channel = Channel(bank, slot);
    if (!channel) return;
    // Matters when every channel was still playing: the chosen one then holds a fading track,
    // which is cut off here.
    TakeOver(channel);
    mmHandle* handle = mmPlayBGM_DetailedPath(static_cast<int32_t>(archive), path, 0, 0.0f,
                                              secondVolume, 0, 0, 0);
    if (!handle) return;
    channel->handle = handle;
    // Set again after StopBank has already done so, because clearing the channel wipes the flags.
    SetFlag(channel, flag);
    BeginFadeIn(channel, fade);
    Record(channel, bank, slot, id);
}

// The volume factor of a bank's channel this frame.
float BankFactor(uint32_t bank, const AdvSoundChannel& channel) {
    // Music gets a factor of 1, so here its fade alone decides the volume. A voice multiplies its
    // slot volume by the player's setting: 0.5 with a setting of 80 gives 0.4.
    switch (bank) {
        case kAdvSoundBankEffect:
        case kAdvSoundBankLoopEffect:
            return static_cast<float>(advConfigGetSeVolume()) * kPercent;
        case kAdvSoundBankVoice:
            return channel.slotVolume * static_cast<float>(advConfigGetVoiceVolume()) * kPercent;
        default:
            return 1.0f;
    }
}

// Moves one channel a frame further: waiting, fading in, playing; or fading out and then cleared.
// The volume passed in is the bank's factor and is multiplied by the fade.
void UpdateChannel(AdvSoundChannel* channel, float volume) {
    if (!channel->handle) return;
    // A handle that has ended, or one in a channel with no state, is let go here; this is how
    // finished sounds free their channels.
    if (!mmHandleIsPlaying(channel->handle) || channel->state == kAdvSoundIdle) {
        ClearChannel(channel);
        return;
    }
    if (channel->state == kAdvSoundPlaying) {
        // Set every frame even though the fade is over, so a change in the player's volume setting
        // is heard while the sound plays.
        mmHandleSetVolume(channel->handle, channel->fadeVolume * volume, 0);
        return;
    }
    // Skipping completes the delay and the fade within this update: a sound fading out is cleared
    // now, one fading in reaches full volume.
    if (advProcIsSkipping()) {
        EaseCurveFinish(&channel->startDelay);
        EaseCurveFinish(&channel->fade);
    } else {
        const float rate = gfxGetFrameRate();
        const float step = rate > 0.0f ? 1.0f / rate : 0.0f;
        // While an effect waits, only its delay runs, so time spent loading does not use up its
        // fade-in.
        if (channel->state == kAdvSoundWaiting)
            EaseCurveStepBy(&channel->startDelay, step);
        else
            EaseCurveStepBy(&channel->fade, step);
    }
    if (channel->state == kAdvSoundWaiting) {
        // Both conditions are needed, even when skipping: a finished delay does not start a sound
        // that is not ready.
        if (mmHandleIsReady(channel->handle) != 1 || !FadeEnded(channel->startDelay)) return;
        mmHandleStart(channel->handle, 0);
        // Runs on into the fade code below, so the volume is set in the same update as the start.
        // An effect without a fade has a curve from 1 to 1 of duration 0, and so passes from
        // waiting to playing in one call.
        channel->state = kAdvSoundFadingIn;
    }
    channel->fadeVolume = EaseCurveEvaluate(&channel->fade);
    mmHandleSetVolume(channel->handle, channel->fadeVolume * volume, 0);
    if (!FadeEnded(channel->fade)) return;
    if (channel->state == kAdvSoundFadingIn) {
        channel->state = kAdvSoundPlaying;
        channel->flags &= ~kAdvSoundFlagArgument;
    } else if (channel->state == kAdvSoundFadingOut) {
        ClearChannel(channel);
    }
}

// No handle is kept: the channels are found through the engine's data. The groups'
// children would hold sound handles; this system makes none.
uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvSeManageWork>(message, task, kManageName, nullptr);
}

}  // namespace

Task* advSeManageCreate(Task* parent, uint32_t id, uint32_t groups) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
    // The group count can only be stored once the create message has given the task its work, so
    // it follows CreateTask.
    if (auto* work = task ? reinterpret_cast<AdvSeManageWork*>(GetTaskUserData(task)) : nullptr)
        work->groups = groups;
    return task;
}

AdvSoundBank* advSoundGetBank(uint32_t bank) {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data && bank < kAdvSoundBankCount ? &data->sound[bank] : nullptr;
}

void advSoundPlayBgm(int32_t id, float fade, int32_t flag) {
    // A track already named in the bank goes on untouched, and the new fade and flag are ignored.
    // An empty channel has soundId 0, so an id of 0 also returns here while any channel is empty.
    for (uint32_t slot = 0; slot < kAdvSoundChannelsPerBank; ++slot)
        if (const AdvSoundChannel* channel = Channel(kAdvSoundBankMusic, slot))
            if (channel->soundId == id) return;
    StartMusic(kAdvSoundBankMusic, id, fade, flag, 0.0f, false);
}

void advSoundPlayBgm2(int32_t id, float fade, int32_t flag) {
    // Unlike the first music bank, this one does not look for the same id, so asking for the
    // current track starts it afresh. Tracks already fading out take on the new fade time.
    StartMusic(kAdvSoundBankMusic2, id, fade, flag, 1.0f, true);
}

void advSoundPlaySe(int32_t id, float fade) {
    if (!advSoundGetBank(kAdvSoundBankEffect)) return;
    const uint32_t slot = NextFreeSlot(kAdvSoundBankEffect);
    AdvSoundChannel* channel = Channel(kAdvSoundBankEffect, slot);
    // Cleared before the file is looked up, so an effect still playing in the chosen slot stops
    // even when the new one cannot be found. The bank test above guarantees that the channel is
    // not null.
    ClearChannel(channel);
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    if (!PathOf(kAdvSoundBankEffect, id, &archive, path)) return;
    mmHandle* handle = mmPlayVOICE_DetailedPath(static_cast<int32_t>(archive), path, 1.0f, 1.0f,
                                                0, 1, kAnyVoiceChannel, kNoLead, 0);
    if (!handle) return;
    channel->handle = handle;
    channel->state = kAdvSoundWaiting;
    // The delay is zero, so the update holds the effect back only until its handle is ready.
    EaseCurveStart(&channel->startDelay, 0.0f, 0.0f, 0.0f);
    fade = Seconds(fade);
    EaseCurveStart(&channel->fade, fade > 0.0f ? 0.0f : 1.0f, 1.0f, fade);
    // Gives the channel a valid volume before the first update, since a stop that comes early
    // fades from this value. The sound is not recorded in the channel, so snapshots leave effects
    // out.
    channel->fadeVolume = channel->fade.value;
}

void advSoundPlayLoopSe(int32_t id, int32_t slot, float fade, int32_t flag) {
    if (slot < 0 || slot >= static_cast<int32_t>(kAdvSoundChannelsPerBank)) return;
    AdvSoundChannel* channel = Channel(kAdvSoundBankLoopEffect, static_cast<uint32_t>(slot));
    if (!channel) return;
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    // A missing file returns before the slot is taken over, so the effect already looping there
    // carries on.
    if (!PathOf(kAdvSoundBankLoopEffect, id, &archive, path)) return;
    fade = Seconds(fade);
    // The effect replaced in its own slot stops at once: its new sound takes the slot.
    TakeOver(channel);
    mmHandle* handle = mmPlayVOICE_DetailedPath(static_cast<int32_t>(archive), path, 1.0f, 1.0f,
                                                0, 0, kAnyVoiceChannel, kNoLead, 0);
    if (!handle) return;
    channel->handle = handle;
    SetFlag(channel, flag);
    BeginFadeIn(channel, fade);
    // The slot is recorded as well as the id, because a restore has to put the loop back where
    // later stop calls will look for it.
    Record(channel, kAdvSoundBankLoopEffect, static_cast<uint32_t>(slot), id);
}

mmHandle* advSoundPlayVoice(int32_t id, bool check, float fade, int32_t flag) {
    // Voices are not begun while the scene is being skipped; the null result also covers refusal,
    // silence and failure further down.
    if (advProcIsSkipping() || !advSoundGetBank(kAdvSoundBankVoice)) return nullptr;
    const uint32_t slot = NextFreeSlot(kAdvSoundBankVoice);
    float speaker = 1.0f;
    if (check) {
        if (!advHostIsVoiceEnabled(id)) return nullptr;
        const int32_t volume = advHostGetVoiceVolume(id);
        if (volume < 1) return nullptr;
        speaker = static_cast<float>(volume) * kPercent;
    }
    // The starting volume includes both settings: a host volume of 50 and a player setting of 80
    // give 0.5 times 0.8, or 0.4. At zero the voice is not started at all.
    const float level = speaker * static_cast<float>(advConfigGetVoiceVolume()) * kPercent;
    if (!(level > 0.0f)) return nullptr;
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    if (!PathOf(kAdvSoundBankVoice, id, &archive, path)) return nullptr;
    AdvSoundChannel* channel = Channel(kAdvSoundBankVoice, slot);
    // Only the chosen channel is emptied, so a voice in another channel goes on beside the new
    // one.
    TakeOver(channel);
    mmHandle* handle = mmPlayVOICE_DetailedPath(static_cast<int32_t>(archive), path, level, level,
                                                0, 0, kAnyVoiceChannel, kVoiceLeads, 0);
    if (!handle) return nullptr;
    channel->handle = handle;
    SetFlag(channel, flag);
    BeginFadeIn(channel, Seconds(fade));
    // The per-frame volume is the fade times this factor times the voice volume, so the
    // player's voice volume counts once.
    channel->slotVolume = speaker;
    // The channel still owns the handle: the caller may watch it, but a later stop, a reuse of the
    // slot or the update can end it.
    return handle;
}

void advSoundStopBgm(float fade, int32_t flag) {
    // Restart is true here and in the other stop calls, so a second stop replaces a running
    // fade-out, going from the present volume to 0 over the new time.
    StopBank(kAdvSoundBankMusic, fade, true, flag);
}

void advSoundStopBgm2(float fade, int32_t flag) {
    StopBank(kAdvSoundBankMusic2, fade, true, flag);
}

void advSoundStopSe(float fade, int32_t flag) {
    StopBank(kAdvSoundBankEffect, fade, true, flag);
}

void advSoundStopLoopSe(int32_t slot, float fade, int32_t flag) {
    // Any negative slot means the whole bank; one past the end finds no channel and does nothing.
    if (slot < 0) {
        StopBank(kAdvSoundBankLoopEffect, fade, true, flag);
        return;
    }
    AdvSoundChannel* channel = Channel(kAdvSoundBankLoopEffect, static_cast<uint32_t>(slot));
    if (!channel) return;
    SetFlag(channel, flag);
    if (!channel->handle) return;
    fade = Seconds(fade);
    if (fade > 0.0f)
        BeginFadeOut(channel, fade, true);
    else
        ClearChannel(channel);
}

void advSoundStopVoice(float fade, int32_t flag) {
    StopBank(kAdvSoundBankVoice, fade, true, flag);
}

// Takes effect at once without fades, and resets channels that hold no handle too, so leftover
// flags go as well.
void advSoundStopAll() {
    for (uint32_t bank = 0; bank < kAdvSoundBankCount; ++bank)
        for (uint32_t slot = 0; slot < kAdvSoundChannelsPerBank; ++slot)
            if (AdvSoundChannel* channel = Channel(bank, slot)) ClearChannel(channel);
}

// A voice that is fading out still counts until its handle ends or its channel is cleared.
bool advSoundIsVoicePlaying() {
    for (uint32_t slot = 0; slot < kAdvSoundChannelsPerBank; ++slot)
        if (const AdvSoundChannel* channel = Channel(kAdvSoundBankVoice, slot))
            if (mmHandleIsPlaying(channel->handle)) return true;
    return false;
}

// Each call moves the bank's fades by a whole frame's time, so extra calls within a frame make
// them run faster. The factor is worked out for each channel because voices carry their own slot
// volume.
void advSoundUpdateBank(uint32_t bank) {
    for (uint32_t slot = 0; slot < kAdvSoundChannelsPerBank; ++slot)
        if (AdvSoundChannel* channel = Channel(bank, slot))
            UpdateChannel(channel, BankFactor(bank, *channel));
}

void advSoundUpdate() {
    for (uint32_t bank = 0; bank < kAdvSoundBankCount; ++bank)
        advSoundUpdateBank(bank);
}

void advSoundCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t base = AdvSnapOffset(AdvSnapField::Sounds);
    // Unused entries end with an id of 0, which the restore passes over.
    image.Clear(base, kAdvSoundSnapshotEntries * kAdvSoundSnapshotEntrySize);
    uint32_t written = 0;
    for (uint32_t bank = 0; bank < kAdvSoundBankCount; ++bank) {
        for (uint32_t slot = 0; slot < kAdvSoundChannelsPerBank; ++slot) {
            const AdvSoundChannel* channel = Channel(bank, slot);
            // Leaves out empty channels, sounds fading out, single effects and voices, none of
            // which holds a soundId.
            if (!channel || channel->soundId <= 0) continue;
            // When the region is full the remaining sounds are dropped; banks are written in
            // ascending order, so the later ones lose out.
            if (written == kAdvSoundSnapshotEntries) return;
            const size_t at = base + written * kAdvSoundSnapshotEntrySize;
            // Bank at byte 0, slot at byte 1 and the id at byte 4; the restore reads the same
            // places.
            image.PutU8(at, channel->bank);
            image.PutU8(at + 1, channel->slot);
            image.PutS32(at + 4, channel->soundId);
            ++written;
        }
    }
}

// Stops nothing by itself: a loop in a slot that has no entry keeps playing, so a caller who wants
// just the saved sounds must call advSoundStopAll first.
void advSoundRestoreState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t base = AdvSnapOffset(AdvSnapField::Sounds);
    for (uint32_t i = 0; i < kAdvSoundSnapshotEntries; ++i) {
        const size_t at = base + i * kAdvSoundSnapshotEntrySize;
        const uint32_t bank = image.U8(at);
        const int32_t slot = image.U8(at + 1);
        const int32_t id = image.S32(at + 4);
        // A stored entry names a bank and slot that exist, or it is passed over.
        if (id <= 0 || bank >= kAdvSoundBankCount ||
            slot >= static_cast<int32_t>(kAdvSoundChannelsPerBank))
            continue;
        // The stored slot counts only for loop effects, as music picks its own channel. Everything
        // returns at full volume without a fade, and entries of other banks start nothing.
        if (bank == kAdvSoundBankMusic)
            advSoundPlayBgm(id, 0.0f, 0);
        else if (bank == kAdvSoundBankMusic2)
            advSoundPlayBgm2(id, 0.0f, 0);
        else if (bank == kAdvSoundBankLoopEffect)
            advSoundPlayLoopSe(id, slot, 0.0f, 0);
    }
}

bool advDataBatchProcSound(Batch_item* item) {
    // What the parameters mean depends on the operation. For music they are id, milliseconds and
    // flag: 12, 1500, 1 fades track 12 in over 1.5 seconds with the flag set. A loop effect has
    // its slot second and so needs a fifth parameter for the flag.
    const int32_t p1 = advDataBatchGetItemParam(item, 1);
    const int32_t p2 = advDataBatchGetItemParam(item, 2);
    const int32_t p3 = advDataBatchGetItemParam(item, 3);
    switch (advDataBatchGetItemParam(item, 0)) {
        case kOpPlayBgm:
            advSoundPlayBgm(p1, MsToSeconds(p2), p3);
            // Reported whether or not the call started anything, so a track that was already
            // playing is registered as well.
            advHostRegisterMusicSeen(p1);
            break;
        case kOpStopBgm:
            advSoundStopBgm(MsToSeconds(p2), p3);
            break;
        case kOpPlayBgm2:
            advSoundPlayBgm2(p1, MsToSeconds(p2), p3);
            advHostRegisterMusicSeen(p1);
            break;
        case kOpStopBgm2:
            advSoundStopBgm2(MsToSeconds(p2), p3);
            break;
        case kOpPlaySe:
            if (p1 > 0) {
                // Frees the channels of effects that have ended before a slot is chosen for the
                // new one.
                advSoundUpdateBank(kAdvSoundBankEffect);
                advSoundPlaySe(p1, MsToSeconds(p2));
            }
            break;
        case kOpStopSe:
            advSoundStopSe(MsToSeconds(p2), p3);
            break;
        case kOpPlayLoopSe:
            if (p1 > 0) {
                advSoundUpdateBank(kAdvSoundBankEffect);
                advSoundPlayLoopSe(p1, p2, MsToSeconds(p3), advDataBatchGetItemParam(item, 4));
            }
            break;
        case kOpStopLoopSe:
            advSoundStopLoopSe(p1, MsToSeconds(p2), p3);
            break;
        default:
            break;
    }
    // The batch never waits here for a sound or a fade, and an unknown operation is passed over as
    // done.
    return true;
}

/*
 * Keeps the one core record with its handles, and drives the sound handles as state machines
 * advanced from the status their players report. mmInitialize must succeed first; without a core
 * the calls do nothing or return a neutral value. Stopping takes two steps: a stop request goes to
 * the player, and a later update that reads the stopped status releases the handle and may replay
 * a waiting request. The update reads and writes the same handle fields as the public calls, so a
 * volume, start or keep change made between frames takes effect in the next one. Player calls go
 * through a replaceable table, apart from the movie work.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DeviceLayer/MovieLow.h"
#include "DeviceLayer/XactCore.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/MultimediaInternal.h"
#include "platform/base/DebugPrint.h"

namespace {

mm_core_con* gCore = nullptr;
// Lives outside the core, so mmGetSystemSEVolume answers 1.0 even before set-up, where the other
// volume getters answer 0.
float gSystemSeVolume = 1.0f;

constexpr uint32_t kAllocAddress = 26;  // fixed, high, zeroed: the address is used directly
// Seconds for a fade over the whole range 0 to 1; a shorter distance takes proportionally less. At
// 60 fps the step is 1 / (0.8 * 60) = 1/48, so going from 1.0 to 0.5 takes 24 frames.
constexpr float kDefaultFadeTime = 0.8f;
constexpr float kDuckRecoveryExtra = 1.7f;  // seconds added to the fade time when music comes back
constexpr float kMovieVolumeScale = 0.75f;
constexpr float kFallbackFps = 60.0f;

// Does nothing when there is no sound core; the same holds for PauseCue.
void StopRelease(AtomExPlayerRecord* player) {
    if (XactCore* core = XactCoreInstance()) core->Stop(player, 0);
}
void PauseCue(AtomExPlayerRecord* player, int32_t pause) {
    if (XactCore* core = XactCoreInstance()) core->Pause(player, pause);
}
AtomExPlayerRecord* CreatePlayer(const void* config, void* work, int32_t size) {
    return MD_tbxAtomExPlayer_Create(config, work, size);
}
void SetCueIdList(AtomExPlayerRecord* p, AtomExAcbHandle* acb, int32_t cue) {
    MD_tbxAtomExPlayer_SetCueId(p, acb, cue);
}
void SetCueIdInstance(AtomExPlayerRecord* p, AtomExAcbHandle* acb, int32_t cue, int32_t inst) {
    MD_tbxAtomExPlayer_SetCueId(p, acb, cue, inst);
}
AtomExAcbHandle* LoadAcb(const void* image, int32_t size, const void* binder, const char* name,
                         void* work, int32_t workSize) {
    return MD_tbxAtomExAcb_LoadAcbData(image, size, binder, name, work, workSize);
}

// The entries are matched to MmSoundInterface by position alone, so a member added or moved there
// must be added or moved here as well. Stop cuts the sound at once and StopRelease lets the cue
// finish its release; they stand side by side and must not be swapped.
const MmSoundInterface kRealPlayers = {
    CreatePlayer,
    LoadAcb,
    MD_tbxAtomExAcb_Release,
    SetCueIdList,
    SetCueIdInstance,
    MD_tbxAtomExPlayer_SetFile,
    MD_tbxAtomExPlayer_Start,
    MD_tbxAtomExPlayer_Stop,
    StopRelease,
    PauseCue,
    MD_tbxAtomExPlayer_GetStatus,
    MD_tbxAtomExPlayer_GetTime,
    MD_tbxAtomExPlayer_UpdateVolume,
    MD_tbxAtomEx_Initialize,
    MD_tbxAtomEx_DoWork,
};
const MmSoundInterface* gPlayers = &kRealPlayers;


// The NaN test has to come first, because std::clamp compares and would pass a NaN straight
// through.
float Clamp01(float v) {
    return std::clamp(mmVolumeOrSilence(v), 0.0f, 1.0f);
}

// The per-frame step of a fade at fps, guarded against a device that reports 0.
float FadeStepSize(float seconds, float fps) {
    // Written as a negated comparison so that a NaN rate is caught along with zero and negative
    // ones.
    if (!(fps > 0.0f)) fps = kFallbackFps;
    return 1.0f / (seconds * fps);
}

// Writes the volume into the player and hands it to the sound engine.
void GiveVolume(mmHandle* h, float volume) {
    h->soundPlayer->volume = volume;
    gPlayers->updateVolume(h->soundPlayer);
}
// Sends the volume already stored in the player again, without changing it. The update uses it in
// frames where no fade step is made.
void HandOver(mmHandle* h) {
    gPlayers->updateVolume(h->soundPlayer);
}
// Clears the flag in the player record and the engine's pause together, so that the two agree, as
// mmHandlePause also does.
void Resume(mmHandle* h) {
    h->soundPlayer->pauseFlag = 0;
    gPlayers->pause(h->soundPlayer, 0);
}
// Only asks the player to stop. The handle stays active and keeps its source until the update
// reads the stopped status and calls mmHandleRelease.
void StopAndRelease(mmHandle* h) {
    gPlayers->stopRelease(h->soundPlayer);
}

// One step of value toward target; a value left within rounding of the target
// lands on it, so that a fade of n steps ends in n frames, not n + 1.
float StepToward(float value, float target, float down, float up) {
    constexpr float kRounding = 1e-5f;
    // The max and min keep a large step from overshooting: 0.01 going down to 0 by 1/48 gives 0,
    // not a negative volume. The fade-out tests depend on reaching exactly 0 or less.
    if (value > target) value = std::max(value - down, target);
    else if (value < target) value = std::min(value + up, target);
    return std::fabs(value - target) < kRounding ? target : value;
}

// A sound that reached its end stays on a kept handle; otherwise it is let go.
void KeepOrStop(mmHandle* h) {
    if (h->keep != 0)
        HandOver(h);
    else
        StopAndRelease(h);
}

// Moves only the handle's own volume. Ducking and the music volume are multiplied in afterwards,
// so they never disturb the fade's progress.
void FadeStep(mmHandle* h, float fps) {
    const float step = FadeStepSize(gCore->fadeTime, fps);
    h->currentVolume = StepToward(h->currentVolume, h->targetVolume, step, step);
}

// Tests the source rather than the state, so a lead voice counts from the time it has a source
// until mmHandleRelease clears it, even while it is held or fading out.
bool OtherLeadHoldsSource(const mmVOICEHandle* voice) {
    for (const mmVOICEHandle& other : gCore->voice)
        if (&other != voice && other.lead != 0 && other.head.source != 0) return true;
    return false;
}

// A voice that is not a lead is lowered while another handle holds a lead voice: 0.8 at a duck
// level of 0.5 is played at 0.4. Lead voices are not lowered by each other.
float VoicePlayerVolume(const mmVOICEHandle* voice) {
    float v = voice->head.currentVolume;
    if (voice->lead == 0 && OtherLeadHoldsSource(voice)) v *= gCore->duckLevel;
    return v;
}

float BgmPlayerVolume(const mmBGMHandle* bgm, float duck) {
    const float v = bgm->head.currentVolume * gCore->bgmVolume;
    return bgm->effect != 0 ? v : v * duck;
}

// Counts music that is not kept, holds a source, has no effect and is not fading out. A starting
// handle that is not kept meets these conditions itself, so the result is then at least 1 and the
// new music fades in from silence.
int32_t CountPlainBgm(const mmBGMHandle* starting) {
    int32_t count = 0;
    for (const mmBGMHandle& b : gCore->bgm) {
        if (&b == starting && b.head.keep != 0) continue;
        if (b.head.keep == 0 && b.head.source != 0 && b.effect == 0 &&
            b.head.state != kMmStateFadingOut)
            ++count;
    }
    return count;
}

// Covers effect music and kept handles too. Overwriting the state also cancels a handle that was
// held or waiting to start, since the update resumes a player only from the start-pending state.
void FadeOutOtherBgm(const mmBGMHandle* starting) {
    for (mmBGMHandle& b : gCore->bgm) {
        if (&b == starting || b.head.active == 0) continue;
        b.head.state = kMmStateFadingOut;
        b.head.targetVolume = 0.0f;
    }
}

// Advances the voices and works out what the music should be lowered to. The target begins at 1.0,
// and a single voice that is being faded or played is enough to set it to the duck level; held
// voices and those waiting to start leave it alone.
float UpdateVoiceGroup(float fps) {
    float target = 1.0f;
    for (mmVOICEHandle& voice : gCore->voice) {
        mmHandle* h = &voice.head;
        if (h->active == 0) continue;
        const int32_t status = gPlayers->getStatus(h->soundPlayer);
        switch (status) {
            case kAtomExStatusError:
                target = gCore->duckLevel;
                StopAndRelease(h);
                break;
            case kAtomExStatusStop:
                // The release must come before the replay, because the replay needs a handle that
                // is free again. mmHandleRelease leaves the request fields untouched, so the
                // waiting request survives it.
                mmHandleRelease(h);
                if (voice.request.pending != 0)
                    mmReplayVoiceRequest(&voice);
                else
                    target = gCore->duckLevel;
                break;
            case kAtomExStatusPlayEnd:
                KeepOrStop(h);
                break;
            case kAtomExStatusPrep:
            case kAtomExStatusPlaying:
                if (h->state == kMmStateStartPending) {
                    // A start asked for during preparation waits here, perhaps for several frames,
                    // until the player reports that it is playing. Only then is the pause lifted.
                    if (status == kAtomExStatusPlaying) {
                        h->soundPlayer->volume = h->currentVolume;
                        Resume(h);
                        h->state = kMmStatePlaying;
                    }
                    HandOver(h);
                } else if (h->state == kMmStateHeld) {
                    HandOver(h);
                } else {
                    target = gCore->duckLevel;
                    // A kept voice that has faded to silence is not stopped; it goes on through
                    // the branch below at volume 0 until its keep is cleared.
                    if (h->state == kMmStateFadingOut && h->currentVolume <= 0.0f && h->keep == 0) {
                        StopAndRelease(h);
                        HandOver(h);
                    } else {
                        FadeStep(h, fps);
                        GiveVolume(h, VoicePlayerVolume(&voice));
                    }
                }
                break;
            default:
                HandOver(h);
                break;
        }
    }
    // Music goes down faster than it comes back. At 60 fps with a duck level of 0.5, the way down
    // takes 24 frames at 1/48 each, and the way up takes 75 frames at 1 / (2.5 * 60) = 1/150 each.
    gCore->duckFactor = StepToward(gCore->duckFactor, target, FadeStepSize(gCore->fadeTime, fps),
                                   FadeStepSize(gCore->fadeTime + kDuckRecoveryExtra, fps));
    return gCore->duckFactor;
}

// Takes the duck factor already moved on for this frame, so music answers a voice in the same
// frame.
void UpdateBgmGroup(float fps, float duck) {
    for (mmBGMHandle& bgm : gCore->bgm) {
        mmHandle* h = &bgm.head;
        if (h->active == 0) continue;
        const int32_t status = gPlayers->getStatus(h->soundPlayer);
        switch (status) {
            case kAtomExStatusError:
                StopAndRelease(h);
                break;
            case kAtomExStatusStop:
                mmHandleRelease(h);
                if (bgm.request.pending != 0) mmReplayBgmRequest(&bgm);
                break;
            case kAtomExStatusPlayEnd:
                KeepOrStop(h);
                break;
            case kAtomExStatusPrep:
            case kAtomExStatusPlaying:
                if (h->state == kMmStateStartPending) {
                    if (status == kAtomExStatusPlaying) {
                        if (bgm.effect != 0) {
                            h->soundPlayer->volume = h->currentVolume * gCore->bgmVolume;
                        } else {
                            // The count must be taken before FadeOutOtherBgm, which marks the
                            // other handles as fading out and so removes them from it. Starting at
                            // 0 while the others sink gives a crossfade; the target volume is
                            // kept, and the following frames climb to it.
                            if (CountPlainBgm(&bgm) > 0) h->currentVolume = 0.0f;
                            h->soundPlayer->volume = h->currentVolume * duck * gCore->bgmVolume;
                            FadeOutOtherBgm(&bgm);
                        }
                        Resume(h);
                        h->state = kMmStatePlaying;
                    }
                    HandOver(h);
                } else if (h->state == kMmStateHeld) {
                    // The keep flag is not consulted here, so music that has faded to silence is
                    // stopped even when it is kept.
                    HandOver(h);
                } else if (h->state == kMmStateFadingOut && h->currentVolume <= 0.0f) {
                    StopAndRelease(h);
                    HandOver(h);
                } else {
                    FadeStep(h, fps);
                    GiveVolume(h, BgmPlayerVolume(&bgm, duck));
                }
                break;
            default:
                HandOver(h);
                break;
        }
    }
}

// Unlike the other two groups, effects have no case for a preparing player: it falls to the
// default branch, so starts and fades wait until the player is playing.
void UpdateSeGroup(float fps) {
    for (mmSEHandle& se : gCore->se) {
        mmHandle* h = &se.head;
        if (h->active == 0) continue;
        switch (gPlayers->getStatus(h->soundPlayer)) {
            case kAtomExStatusError:
                StopAndRelease(h);
                break;
            case kAtomExStatusStop:
                mmHandleRelease(h);
                break;
            case kAtomExStatusPlayEnd:
                // Keep comes before repeats: a kept effect stays at its end without using up its
                // count.
                if (h->keep != 0) {
                    HandOver(h);
                } else if (se.repeatCount == 0) {
                    StopAndRelease(h);
                } else {
                    // -1 repeats without end. Any other count is the number of extra plays: with
                    // 2, the first end leaves 1 and replays, the second leaves 0 and replays, and
                    // the third stops, making three plays in all.
                    if (se.repeatCount != -1) --se.repeatCount;
                    mmHandleReplay(h);
                }
                break;
            case kAtomExStatusPlaying:
                if (h->state == kMmStateStartPending) {
                    h->soundPlayer->volume = h->currentVolume;
                    Resume(h);
                    h->state = kMmStatePlaying;
                    HandOver(h);
                } else if (h->state == kMmStateHeld) {
                    HandOver(h);
                } else if (h->state == kMmStateFadingOut && h->currentVolume <= 0.0f &&
                           h->keep == 0) {
                    StopAndRelease(h);
                    HandOver(h);
                } else {
                    FadeStep(h, fps);
                    GiveVolume(h, h->currentVolume);
                }
                break;
            default:
                HandOver(h);
                break;
        }
    }
}

// Binds one sound handle to a new player with its one-byte work.
bool BindSoundHandle(mmHandle* h, uintptr_t* work) {
    *work = gCore->heapA->AllocNamed(kAllocAddress, 1, "mmAdx2SoundHandle");
    if (*work == 0) return false;
    const int32_t config[4] = {0, 1, 256, 1};
    h->soundPlayer = gPlayers->createPlayer(config, reinterpret_cast<void*>(*work), 1);
    // The fading-out state doubles as the resting state of an idle handle; mmHandleRelease returns
    // to it as well.
    h->state = kMmStateFadingOut;
    h->archiveId = -1;
    return h->soundPlayer != nullptr;
}

// Every handle of the context, in its order: music, voices, effects, movies.
template <typename Fn>
void ForEachHandle(Fn&& fn) {
    for (mmBGMHandle& b : gCore->bgm) fn(b.head);
    for (mmVOICEHandle& v : gCore->voice) fn(v.head);
    for (mmSEHandle& se : gCore->se) fn(se.head);
    for (mmMOVIEHandle& m : gCore->movie) fn(m.head);
}

// Undoes a set-up that stopped at any point. The core was zeroed when it was made, so a work that
// was never allocated reads 0 and is skipped.
void FreeCore() {
    ForEachHandle([](mmHandle& h) { ObjectIdRelease(&h); });
    for (uintptr_t work : gCore->soundWork)
        if (work != 0) gCore->heapA->Free(work);
    for (uintptr_t work : gCore->movieWork)
        if (work != 0) gCore->heapA->Free(work);
    if (gCore->movieSystemWork != 0) gCore->heapB->Free(gCore->movieSystemWork);
    // The heap pointer is copied out first, because the core that holds it is destroyed before its
    // own block is freed.
    CLibAmasNamed* heap = gCore->heapA;
    gCore->~mm_core_con();
    heap->Free(reinterpret_cast<uintptr_t>(gCore));
    gCore = nullptr;
}

}  // namespace

const MmSoundInterface* mmSoundPlayers() {
    return gPlayers;
}

// The table is kept by address, not copied, so it must outlive its use. Changing it after set-up
// would hand players made by one interface to the functions of another.
void mmSetSoundInterface(const MmSoundInterface* api) {
    gPlayers = api != nullptr ? api : &kRealPlayers;
}

bool mmInitialize(MmHeapPair* heaps, const void* options) {
    (void)options;
    if (gCore != nullptr || heaps == nullptr) return false;
    // Fills the gap in the caller's own structure, so after the call both members are set if
    // either was. With one heap given, both kinds of data share it.
    if (heaps->first == nullptr) heaps->first = heaps->second;
    if (heaps->second == nullptr) heaps->second = heaps->first;
    if (heaps->first == nullptr) return false;

    const uintptr_t block = heaps->first->AllocNamed(kAllocAddress, sizeof(mm_core_con), "mm_core_con");
    if (block == 0) return false;
    // The empty braces zero the volumes, work addresses and handles, which FreeCore and the active
    // tests rely on. gCore is set this early because the binding helpers below use it.
    gCore = new (reinterpret_cast<void*>(block)) mm_core_con{};
    gCore->heapA = heaps->first;
    gCore->heapB = heaps->second;

    gPlayers->initialize();
    int32_t w = 0;
    bool bound = true;
    // Once a binding fails, the short circuit skips all later ones. The works are laid out in
    // binding order: effects take entries 0 to 15, music 16 to 19 and voices 20 to 25.
    for (mmSEHandle& se : gCore->se) bound = bound && BindSoundHandle(&se.head, &gCore->soundWork[w++]);
    for (mmBGMHandle& b : gCore->bgm) bound = bound && BindSoundHandle(&b.head, &gCore->soundWork[w++]);
    for (mmVOICEHandle& v : gCore->voice) bound = bound && BindSoundHandle(&v.head, &gCore->soundWork[w++]);
    if (bound) {
        gCore->movieSystemWork = gCore->heapB->AllocNamed(kAllocAddress, 1, "mmAdx2MovieSystemWork");
        bound = gCore->movieSystemWork != 0;
    }
    for (int32_t i = 0; bound && i < kMmMovieHandleCount; ++i) {
        gCore->movieWork[i] = gCore->heapA->AllocNamed(kAllocAddress, 1, "mmAdx2MovieHandle");
        bound = gCore->movieWork[i] != 0;
        gCore->movie[i].head.archiveId = -1;
        gCore->movie[i].head.state = kMmStateFadingOut;
    }
    bound = bound && mmInitializeMovieHandles();
    if (!bound) {
        FreeCore();
        return false;
    }

    // Handle ids come from the registry of live objects, so an id a script kept
    // from an earlier manager never resolves to a handle of this one.
    bool named = true;
    // Goes through every handle even after a failure; the result is judged once, afterwards.
    ForEachHandle([&named](mmHandle& h) {
        h.id = ObjectIdFor(&h, kObjectSoundHandle);
        named = named && h.id != kObjectNoId;
    });
    if (!named) {
        FreeCore();
        return false;
    }

    gCore->duckFactor = 1.0f;
    gCore->bgmVolume = gCore->voiceVolume = gCore->seVolume = 1.0f;
    // Equal to calling mmSetMOVIEVolume with 1.0.
    gCore->movieVolume = kMovieVolumeScale;
    gCore->fadeTime = kDefaultFadeTime;
    gSystemSeVolume = 1.0f;
    // A depth of 0.5 gives a duck level of 0.5, so ducked music plays at half its volume.
    mmSetBGMDuckDepth(0.5f);
    return true;
}

mm_core_con* mmGetCore() {
    return gCore;
}

void mmSetBGMVolume(float v) {
    if (gCore) gCore->bgmVolume = Clamp01(v);
}
void mmSetVOICEVolume(float v) {
    if (gCore) gCore->voiceVolume = Clamp01(v);
}
// Without a core the system volume is left unchanged too, so the two values do not drift apart.
void mmSetSEVolume(float v) {
    if (!gCore) return;
    gCore->seVolume = Clamp01(v);
    gSystemSeVolume = gCore->seVolume;
}
// 0.8 is stored as 0.6. mmGetMOVIEVolume returns the stored value, so passing its result back in
// would scale it again, to 0.45.
void mmSetMOVIEVolume(float v) {
    if (gCore) gCore->movieVolume = Clamp01(v) * kMovieVolumeScale;
}
// Depth is how much is taken away: 0 leaves music at full volume under voices, 0.3 gives a level
// of 0.7 and 1 silences it. The duck factor then moves to a new level by steps in the update.
void mmSetBGMDuckDepth(float v) {
    if (gCore) gCore->duckLevel = 1.0f - Clamp01(v);
}
float mmGetBGMVolume() { return gCore ? gCore->bgmVolume : 0.0f; }
float mmGetVOICEVolume() { return gCore ? gCore->voiceVolume : 0.0f; }
float mmGetSEVolume() { return gCore ? gCore->seVolume : 0.0f; }
float mmGetSystemSEVolume() { return gSystemSeVolume; }
float mmGetMOVIEVolume() { return gCore ? gCore->movieVolume : 0.0f; }
float mmGetFadeTime() { return gCore ? gCore->fadeTime : 0.0f; }
float mmGetDuckLevel() { return gCore ? gCore->duckLevel : 0.0f; }
float mmGetDuckFactor() { return gCore ? gCore->duckFactor : 0.0f; }

// A preparing player counts as playing. The handle's state is not looked at, so a sound held ready
// for mmHandleStart also answers true.
bool mmHandleIsPlaying(mmHandle* h) {
    if (h == nullptr || h->active == 0) return false;
    if (h->moviePlayer != nullptr) return mmMovieHandleIsPlaying(h);
    if (h->soundPlayer == nullptr) return false;
    const int32_t status = gPlayers->getStatus(h->soundPlayer);
    return status == kAtomExStatusPrep || status == kAtomExStatusPlaying;
}

// For a held handle, 0 means still preparing and 1 means it can be started; -1 means the handle is
// not active or not held, so there is nothing to wait for.
int32_t mmHandleIsReady(mmHandle* h) {
    if (h == nullptr || h->active == 0 || h->state != kMmStateHeld) return -1;
    if (h->moviePlayer != nullptr) return mmMovieHandleIsReady(h);
    if (h->soundPlayer == nullptr) return -1;
    return gPlayers->getStatus(h->soundPlayer) == kAtomExStatusPlaying ? 1 : 0;
}

// Returns 0 even when the handle was not ready and nothing changed, so callers should poll
// mmHandleIsReady for 1 first. For sound, this only marks the start; the next update lifts the
// pause.
int32_t mmHandleStart(mmHandle* h, int32_t keep) {
    if (h == nullptr) return -1;
    if (mmHandleIsReady(h) == 1) {
        h->state = kMmStateStartPending;
        h->keep = keep != 0 ? 1 : 0;
    }
    return 0;
}

void mmHandleClearKeep(mmHandle* h) {
    if (h) h->keep = 0;
}

// There is no upper limit here, only the NaN test. With fade nonzero, the update walks to the
// target: from 1.0 to 0.4 at 60 fps takes 29 frames, the last one shortened to land on 0.4.
int32_t mmHandleSetVolume(mmHandle* h, float v, int32_t fade) {
    if (h == nullptr) return -1;
    v = mmVolumeOrSilence(v);
    h->targetVolume = v;
    if (fade == 0) h->currentVolume = v;
    return 1;
}

// Gives the volume being faded to, not the one heard at the moment.
float mmHandleGetVolume(mmHandle* h) {
    return h != nullptr ? h->targetVolume : 0.0f;
}

// A sound handle stays active after this until the update sees its player stopped. A waiting voice
// or music request is not cancelled, so the update will then replay it.
void mmHandleStop(mmHandle* h) {
    if (h == nullptr || h->active == 0) return;
    if (h->moviePlayer != nullptr)
        mmMovieHandleStop(h);
    else if (h->soundPlayer != nullptr)
        StopAndRelease(h);
}

void mmHandlePause(mmHandle* h, int32_t pause) {
    if (h == nullptr || h->active == 0) return;
    if (h->moviePlayer != nullptr) {
        mmMovieHandlePause(h, pause);
        return;
    }
    if (h->soundPlayer == nullptr) return;
    h->soundPlayer->pauseFlag = pause != 0 ? 1 : 0;
    gPlayers->pause(h->soundPlayer, pause != 0 ? 1 : 0);
}

// For sound, this means that the player has stopped, not that it is paused; an inactive handle
// gives -1.
int32_t mmHandleIsHalted(mmHandle* h) {
    if (h == nullptr || h->active == 0) return -1;
    if (h->moviePlayer != nullptr) return mmMovieHandleIsHalted(h);
    if (h->soundPlayer == nullptr) return -1;
    return gPlayers->getStatus(h->soundPlayer) == kAtomExStatusStop ? 1 : 0;
}

int32_t mmHandleGetTime(mmHandle* h) {
    if (h == nullptr || h->active == 0 || h->soundPlayer == nullptr) return 0;
    return static_cast<int32_t>(gPlayers->getTime(h->soundPlayer));
}

AtomExAcbHandle* mmHandleGetAcbHandle(mmHandle* h) {
    return h != nullptr ? h->acb : nullptr;
}

int32_t mmHandleGetCueId(mmHandle* h) {
    return h != nullptr ? h->cueId : 0;
}

// Returns a handle to its idle state; a second call finds it inactive and does nothing. The cue
// sheet, cue number and any waiting request are left in place.
void mmHandleRelease(mmHandle* h) {
    if (h == nullptr || h->active == 0) return;
    if (h->soundPlayer != nullptr) {
        // The player is stopped at once, without the cue's release, before the memory it may be
        // reading is unlocked or freed.
        if (gPlayers->getStatus(h->soundPlayer) != kAtomExStatusStop) gPlayers->stop(h->soundPlayer);
        if (h->work != 0) {
            gCore->heapA->Unlock(h->work);
            gCore->heapA->Free(h->work);
            h->work = 0;
        }
    }
    if (h->source != 0) {
        // Only raw audio played from memory holds a lock on its source. For the other kinds the
        // address is simply dropped, and in no case is the source block freed here.
        if (h->sourceKind == kMmSourceMemory && mmFileTypeClass(h->fileType) == kMmClassRawAudio)
            gCore->heapB->Unlock(h->source);
        h->source = 0;
    }
    h->currentVolume = h->targetVolume = 0.0f;
    h->state = kMmStateFadingOut;
    h->keep = 0;
    h->active = 0;
}

// Plays the same sound again on the same player from the fields stored in the handle. Volume,
// state and keep are untouched, so a fade in progress carries on across repeats.
void mmHandleReplay(mmHandle* h) {
    if (h == nullptr || h->active == 0 || h->source == 0 || h->soundPlayer == nullptr) return;
    StopAndRelease(h);
    if (h->sourceKind == kMmSourceStream) {
        // For a stream, the source holds the address of the path text, not audio data.
        mmLowSoundPlayStream(h->soundPlayer, h->streamTarget, h->archiveId,
                             reinterpret_cast<const char*>(h->source), h->fileType, h->channelMode);
        return;
    }
    switch (mmFileTypeClass(h->fileType)) {
        case kMmClassCueSheet:
            mmLowSoundPlayMemoryAcb(h->soundPlayer, h->acb, h->cueId, h->instance);
            break;
        case kMmClassRawAudio: {
            // Gives up the earlier lock before taking a new one, so that however often the sound
            // repeats, one lock is held and the single unlock in mmHandleRelease balances it. The
            // data address is taken afresh from the new lock.
            gCore->heapB->Unlock(h->source);
            const size_t size = gCore->heapB->GetBlockSize(h->source);
            void* data = gCore->heapB->Lock(h->source);
            mmLowSoundPlayData(h->soundPlayer, data, size, h->fileType, h->channelMode);
            break;
        }
        default:
            DebugPrint("mmHandleReplay [Invalid Format] Error!\n");
            break;
    }
}

// The kind is passed along with the id, so an id belonging to another sort of object is not taken
// for a handle.
mmHandle* mmHandleFromId(uint32_t id) {
    return gCore != nullptr ? static_cast<mmHandle*>(ObjectResolve(id, kObjectSoundHandle)) : nullptr;
}

// The order matters: the voices produce the duck factor that the music then uses in the same
// frame.
void mmUpdateSound(float fps) {
    if (gCore == nullptr) return;
    const float duck = UpdateVoiceGroup(fps);
    UpdateBgmGroup(fps, duck);
    UpdateSeGroup(fps);
}

void mmDoWork() {
    if (gCore == nullptr) return;
    gPlayers->doWork();
    mmLowMovie_ExecuteMain();
}

// These answer null until mmInitialize has made the core, but already work while it binds the
// movie handles. The arrays lie inside the core itself.
mmBGMHandle* mmGetBGMHandles() { return gCore ? gCore->bgm : nullptr; }
mmVOICEHandle* mmGetVOICEHandles() { return gCore ? gCore->voice : nullptr; }
mmSEHandle* mmGetSEHandles() { return gCore ? gCore->se : nullptr; }
mmMOVIEHandle* mmGetMovieHandles() { return gCore ? gCore->movie : nullptr; }
mmSoundInstance* mmGetSoundInstances() { return gCore ? gCore->instances : nullptr; }
CLibAmasNamed* mmGetHeapA() { return gCore ? gCore->heapA : nullptr; }
CLibAmasNamed* mmGetHeapB() { return gCore ? gCore->heapB : nullptr; }


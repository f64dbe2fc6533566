// What the manager's two halves (the handles and their update, the play API and
// the instances) share inside the module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

// A volume as the handles keep it: a NaN from a script counts as silence, so that no
// fade or engine variable is handed one.
inline float mmVolumeOrSilence(float volume) {
    return volume == volume ? volume : 0.0f;
}

// The players' interface in force (the cue-sheet interface unless a test set one).
const MmSoundInterface* mmSoundPlayers();

// Replays a handle's stored request (the update, when the handle was released).
void mmReplayVoiceRequest(mmVOICEHandle* voice);
void mmReplayBgmRequest(mmBGMHandle* bgm);

// The starts of a player: a cue of a cue sheet, a streamed file, raw audio in memory.
void mmLowSoundPlayMemoryAcb(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId,
                             int32_t instance);
void mmLowSoundPlayMemoryAcbWork(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId);
void mmLowSoundPlayStream(AtomExPlayerRecord* player, int32_t streamTarget, int32_t id,
                          const char* path, int32_t fileType, int32_t channelMode);
void mmLowSoundPlayData(AtomExPlayerRecord* player, const void* data, size_t size,
                        int32_t fileType, int32_t channelMode);

// The movie side of the handle operations, for an active handle with a movie player:
// playing while its player's status is neither stopped nor at its end; ready (1) while
// the player prepares or plays; a stop that the update follows to the release; a pause
// passed on when it changes the player's; halted is the player's pause.
bool mmMovieHandleIsPlaying(mmHandle* h);
int32_t mmMovieHandleIsReady(mmHandle* h);
void mmMovieHandleStop(mmHandle* h);
void mmMovieHandlePause(mmHandle* h, int32_t pause);
int32_t mmMovieHandleIsHalted(mmHandle* h);

// The game's answers to the novel engine's host callbacks: its system texts, where
// each kind of resource lies in the mounted archives, the game-state queries over the
// player's settings, draw registration into the engine core's phases and pictures by
// name. advHostInstall fills all nine slots with these and the database routing and
// system events of the game binding (AdvGameBinding.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvHost.h"

// The archive volumes the answers name.
enum : uint32_t {
    kAdvVolumeGame = 2,
    kAdvVolumeMovie = 3,
    kAdvVolumeSound = 4,
    kAdvVolumeStory = 5,
    kAdvVolumeVoice = 6,  // asked first for voices and lip files
    kAdvVolumeDlc = 7,    // asked first for pictures, character files and scripts
};

// Bytes of the game extra area that the answers read.
constexpr uint32_t kAdvGameExtraReplayOrigin = 512;  // set when a downloadable scenario starts

// Slot 0: the system string of a text id, or null for an id without one.
const char* AdvGameSystemText(AdvRequestBlock* request);
// Slot 1: a picture (kinds 0..2) or a pose's character (kind 3) by name.
bool AdvGameFindPicture(const char* name, uint32_t kind, int32_t* index, uint32_t* type);
// Slot 2: archive and path of a resource, formatted into path (size bytes); false when
// the kind has no rule, the entry does not exist or the path does not fit.
bool AdvGameResourcePath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size);
// Slot 7: the game-state queries 1 to 7; answer is an int32_t where a query writes one.
uint32_t AdvGameStateQuery(uint32_t code, AdvRequestBlock* request, void* answer);
// Slot 8: a draw task of kind 1..6 in the engine core's phases, or null.
Task* AdvGameDrawRegister(uint32_t kind, const char* name, int32_t priority, TaskCallback draw,
                          uintptr_t user);

// Fills the nine slots; nothing before the engine's global data exist.
void advHostInstall();

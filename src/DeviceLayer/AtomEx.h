// The cue-sheet sound interface the multimedia manager is written against, emulated
// on the sound-engine core (XactCore.h). Cue sheets are recognised by the MD5 digest
// of their image and their cues named through three tables of the system archive;
// streamed files name their bank and cue by their path; the 128 players map one to
// one onto the core's cue slots. Main thread only.
#pragma once

#include <FACT.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceLayer/Md5.h"

// One loaded cue sheet.
struct AtomExAcbHandle {
    int32_t index;  // WavNameList entry of the cue sheet's cue 0; -1 when not listed
    uint8_t digest[kMd5DigestSize];
};

// Player statuses (the same codes as XactCueStatus).
enum AtomExPlayerStatus : int32_t {
    kAtomExStatusStop = 0,
    kAtomExStatusPrep = 1,
    kAtomExStatusPlaying = 2,  // also while paused
    kAtomExStatusPlayEnd = 3,
    kAtomExStatusError = 4,
};

constexpr int32_t kAtomExPlayerCount = 128;

struct AtomExPlayerRecord {
    uint8_t inUse;       // taken by MD_tbxAtomExPlayer_Create; never given back
    int32_t status;      // AtomExPlayerStatus, the last value read from the core
    uint8_t pauseFlag;   // 1 while the manager holds the sound paused
    uint32_t startTime;  // active-time milliseconds at the last selection or start
    float volume;        // 0..1, handed to the cue by MD_tbxAtomExPlayer_UpdateVolume
    uint16_t XactIndex;  // cue index in the bank of the last selection; 0xFFFF none
    FACTCue* Cue;        // the engine's cue, or null
    AtomExAcbHandle* acb;  // the cue sheet of the selected cue (null when none)
    int32_t bank;        // the bank of the last selection (XactBank), which Play uses
};

// Set-up: creates the core, starts it (its result is not checked) and reads the
// cue tables from the archive "data/SYSTEM".
void MD_tbxAtomEx_Initialize();
void MD_tbxAtomEx_LoadTables();
void MD_tbxAtomEx_DoWork();

int32_t MD_tbxAtomExAcb_CalculateWorkSizeForLoadAcbData(const void* unused1 = nullptr,
                                                        const void* unused2 = nullptr);
// A new handle for the cue-sheet image (its digest looked up in SeHashList.dat).
// The binder and the wave-bank name are accepted and not used.
AtomExAcbHandle* MD_tbxAtomExAcb_LoadAcbData(const void* image, int32_t size, const void* binder,
                                             const char* waveBankName, void* work,
                                             int32_t workSize);
// Stops at once every busy player playing a cue of the handle, clears the handle
// from every player that names it, and frees it.
void MD_tbxAtomExAcb_Release(AtomExAcbHandle* acb);

int32_t MD_tbxAtomExPlayer_CalculateWorkSize(const void* config);
// The first free player, now in use; null when all 128 are taken.
AtomExPlayerRecord* MD_tbxAtomExPlayer_Create(const void* config, void* work, int32_t workSize);
// Selects cue cueId of a cue sheet through the cue-name list (bank 3).
void MD_tbxAtomExPlayer_SetCueId(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId);
// Selects system sound cueId of a cue sheet loaded into a sound instance.
void MD_tbxAtomExPlayer_SetCueId(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId,
                                 int32_t instance);
// Selects the cue a streamed file names; the binder is not used.
void MD_tbxAtomExPlayer_SetFile(AtomExPlayerRecord* player, const void* binder, const char* path);
int32_t MD_tbxAtomExPlayer_Start(AtomExPlayerRecord* player);
void MD_tbxAtomExPlayer_Stop(AtomExPlayerRecord* player);
int32_t MD_tbxAtomExPlayer_GetStatus(AtomExPlayerRecord* player);
// Milliseconds since the player's last selection or start.
uint32_t MD_tbxAtomExPlayer_GetTime(AtomExPlayerRecord* player);
void MD_tbxAtomExPlayer_UpdateVolume(AtomExPlayerRecord* player);

// The cue tables as read (for the tests and the diagnostics).
struct AtomExCueTables {
    std::vector<uint16_t> hashIndex;  // SeHashIndex.dat: kept, not consulted
    struct HashRecord {
        uint8_t digest[kMd5DigestSize];
        uint16_t index;
    };
    std::vector<HashRecord> hashList;  // SeHashList.dat
    std::vector<std::string> names;    // WavNameList.dat
};
const AtomExCueTables& AtomExTables();
// The three table files into tables: counts rounded down to whole records, names
// cut at their first zero byte or at 64 bytes.
AtomExCueTables AtomExParseTables(const std::vector<uint8_t>& index,
                                  const std::vector<uint8_t>& list,
                                  const std::vector<uint8_t>& names);
// The player table (all 128 records).
AtomExPlayerRecord* AtomExPlayers();

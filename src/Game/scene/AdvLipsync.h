// The lip-sync of voiced lines. For every voice the page flush starts with its
// lip-sync flag, an "AdvLipsync" task under "AdvLipsyncManage" reads the voice's ".lip"
// file and serves the speaking character's mouth the entry of the voice's playback
// time; the task ends once its voice no longer plays.
//
// The ".lip" file: text lines ended by CR LF, split on every run of CR and LF (empty
// lines do not count). Counting the non-empty lines from 1: lines 1 to 3 and 5 are not
// read; line 4 holds the start time, three numbers at columns 0, 3 and 6; line 6 the
// entry count; from line 7, one entry a line: time numbers at columns 0, 3 and 6, the
// phoneme at columns 9..11 ("  A" 1, "  I" 2, "  U" 3, "  E" 4, "  O" 5, "SLT" 6, any
// other text 6) and the value at column 21. Numbers read as a decimal conversion does
// (a leading blank or sign, then digits up to the first other character); a column past
// the line's end reads 0. Entry n belongs to n/60 s after the voice's start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct mmHandle;

// Phonemes of an entry.
enum : int32_t {
    kAdvLipNone = 0,  // an entry the file did not fill
    kAdvLipA = 1,
    kAdvLipI = 2,
    kAdvLipU = 3,
    kAdvLipE = 4,
    kAdvLipO = 5,
    kAdvLipSilence = 6,
};

// At most one hour of frames at 60 a second: a larger count is cut to it.
constexpr uint32_t kAdvLipMaxEntries = 216000;
constexpr size_t kAdvLipNameSize = 64;  // 63 characters and a terminator

struct AdvLipEntry {
    int32_t time[3];
    int32_t phoneme;
    int32_t value;
};

// The work of an "AdvLipsync" task.
struct AdvLipsyncRecord {
    Task* task;
    AdvResourceRead read;  // the ".lip" file's request
    int32_t startTime[3];
    uint32_t entryCount;
    AdvLipEntry* entries;  // "ADV_LIP_DATA", entryCount entries; null when none
    mmHandle* voice;       // the voice followed; null until the creator sets it
    int32_t voiceId;
    char name[kAdvLipNameSize];  // the speaking character
};

struct AdvLipsyncManageWork {
    Task* task;
};

Task* advLipsyncManageCreate(Task* parent, uint32_t id);
// The manager's work, or null when there is none.
AdvLipsyncManageWork* advLipsyncManageGetWork();
// An "AdvLipsync" task under the manager for the voice and the speaking character,
// reading the voice's lip file (path kind 10); null without a manager.
Task* advLipsyncCreate(int32_t voiceId, const char* name);
// The voice the task follows (the caller sets it once the voice has started).
void advLipsyncSetVoice(Task* lipsync, mmHandle* voice);
// The record of an "AdvLipsync" task, or null.
AdvLipsyncRecord* advLipsyncGetRecord(Task* lipsync);
// Kills every "AdvLipsync" task (the end of each page).
void advLipsyncKillAll();
// The lip-sync task of a voice id, or null (the mouths find theirs this way).
AdvLipsyncRecord* advLipsyncFind(int32_t voiceId);

// Stores archive, path and mode and asks the file through the file service; its
// completion parses the file into the record. False when the file is missing or empty
// or the request fails.
bool readAdvLipsync(AdvLipsyncRecord* record, int32_t archive, const char* path, int32_t mode);
// Parses a ".lip" file of `size` bytes (not terminated) into the record's start time and
// entries, freeing entries it held before. False when no entries could be allocated for
// a count above 0.
bool advLipsyncParse(AdvLipsyncRecord* record, const uint8_t* data, size_t size);
// The entry of the voice's playback time t ms (n = (t + 50) / 1000 x 60, one frame of
// look-ahead): true when one was copied; false without a voice, at t <= 0, or past the
// last entry.
bool advLipsyncGetEntry(const AdvLipsyncRecord* record, AdvLipEntry* out);

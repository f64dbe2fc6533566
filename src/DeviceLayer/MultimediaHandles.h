// The records that the multimedia manager (SystemLayer/highend/zel/multimedia) and
// the device's players share: the handle groups' sizes, the handle states, the
// common head of every handle and the sound, music, voice and movie handles, the
// sound instances and the in-memory cue sheets. The manager owns them; the movie
// layer (MovieLow) reads and sets a movie handle's state.
#pragma once

#include <cstdint>

#include "DeviceLayer/AtomEx.h"

constexpr int32_t kMmSeHandleCount = 16;
constexpr int32_t kMmBgmHandleCount = 4;
constexpr int32_t kMmVoiceHandleCount = 6;
constexpr int32_t kMmMovieHandleCount = 2;
constexpr int32_t kMmSoundInstanceCount = 256;
constexpr int32_t kMmPathSize = 256;  // path fields: at most 255 bytes and a NUL
// The SE priority search starts here, so a handle of this priority or more is never taken.
constexpr int32_t kMmSePriorityCeiling = 0x7FFFFFF;

// Handle states.
enum MmHandleState : int32_t {
    kMmStateStartPending = 0,
    kMmStatePlaying = 1,
    kMmStateFadingOut = 2,  // also the state of a released handle
    kMmStateHeld = 3,       // prepared and paused until mmHandleStart
};

// Source kinds and stream targets.
enum : int32_t {
    kMmSourceMemory = 0,
    kMmSourceStream = 1,
    kMmStreamInArchive = 0,
    kMmStreamLooseFile = 1,
    kMmStreamMemory = 2,
};

// File-type codes (mmGetFileType) and their classes (mmFileTypeClass).
enum MmFileType : int32_t {
    kMmFileAcb = 1,
    kMmFileAwb = 2,
    kMmFileAdx = 3,
    kMmFileHca = 4,
    kMmFileHcaMx = 5,
    kMmFileUsm = 6,
    kMmFileOther = 7,
};
enum MmFileClass : int32_t {
    kMmClassCueSheet = 0,
    kMmClassRawAudio = 1,
    kMmClassOther = 2,
};

// A play request that found its handle busy, replayed when the handle is released.
struct mmStoredRequest {
    uint8_t pending;
    uint8_t byNumber;  // 1: sndNo names a sound instance; 0: path names a stream
    int32_t sndNo;
    int32_t archiveId;
    char path[kMmPathSize];
    float startVolume;
    float targetVolume;
    int32_t flagWord;  // has no effect
    int32_t hold;
    int32_t effect;    // music only
    int32_t channel;   // voices only
    int32_t lead;      // voices only
    int32_t channelMode;
};

// The common head of every handle.
struct mmHandle {
    AtomExPlayerRecord* soundPlayer;  // null in movie handles
    void* moviePlayer;                // null in sound handles
    uint8_t active;
    uintptr_t work;    // heap-A handle of the stream path copy; 0 when none
    uintptr_t source;  // the instance's data word, or the stream path copy's address; 0 none
    int32_t archiveId;  // -1 for memory sources
    float currentVolume;
    float targetVolume;
    int32_t state;  // MmHandleState
    int32_t keep;   // never taken by another request; an ended sound stays on it
    int32_t sourceKind;
    int32_t streamTarget;
    int32_t fileType;
    int32_t channelMode;
    int32_t cueId;
    AtomExAcbHandle* acb;
    int32_t instance;
    uint32_t id;  // the handle's 32-bit id, as scripts and tables hold it (never 0)
};

struct mmSEHandle {
    mmHandle head;
    int32_t soundNumber;  // instance index, -1 for a memory cue sheet
    int32_t cueId;
    int32_t priority;
    int32_t repeatCount;  // -1 repeats without end
};
struct mmBGMHandle {
    mmHandle head;
    int32_t effect;  // never ducked, fades no other music out, taken last
    mmStoredRequest request;
};
struct mmVOICEHandle {
    mmHandle head;
    int32_t lead;  // while it holds a source, every other voice is lowered to the duck level
    mmStoredRequest request;
};
// Movie states of a movie handle's head (also kMmStatePlaying and kMmStateFadingOut).
enum MmMovieState : int32_t {
    kMmMovieWaitHeader = 4,
    kMmMovieStopRequested = 6,
    kMmMovieStopping = 9,
};

// What the movie player reports of an open movie: valid, then width, height, width, height.
struct mmMovieInfo {
    int32_t valid;
    uint32_t word[4];
};

struct GptTexture;
struct mmMOVIEHandle {
    mmHandle head;
    mmMovieInfo info;
    uint32_t frameSize[4];  // width, height, width, height of the movie
    int32_t loop;
    char path[kMmPathSize];
    // A request to play again once the handle has been released.
    uint8_t requestPending;
    int32_t requestArchiveId;
    float requestStart;
    float requestTarget;
    int32_t streamTarget;     // kMmStreamInArchive or kMmStreamLooseFile
    uint8_t stopBeforeStart;  // a stop arrived before the movie was set up
    int32_t bufferingTime;
    GptTexture* texture;  // "movie", null when none
    uint8_t frameReady;   // a frame was copied into the texture
    // Set-up attempts that failed in a row; the request is given up after three.
    int32_t failedSetups;
};

struct mmSoundInstance {
    uintptr_t data;     // cue sheet: address of its copy; other files: heap-B handle; 0 empty
    uintptr_t work;     // cue-sheet work address, 0 for other files
    AtomExAcbHandle* acb;
    int32_t fileType;
    uintptr_t loadRequest;  // the file service's request while loading (it clears the word)
};

// A cue sheet made from an image in memory, owned by its caller.
struct mmMemoryAcbWork {
    void* image;
    void* work;
    AtomExAcbHandle* acb;
    int32_t ready;  // 1 once made (the file type of the cue sheet)
};

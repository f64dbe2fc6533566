// The script loader: loads compiled scene scripts and starts them in the script VM.
// A caller asks for a file by volume and path and gets an entry from a fixed pool;
// the file service loads it, and its completion uploads it: a bare STCM2 script into
// named memory, a CL3 container through the container upload. The "ScriptLoader"
// task moves finished loads to the ready list and recycles released entries each
// frame; the caller polls the entry, plays it at an export label, polls the end of
// the play and unloads it. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/AdvShared.h"

struct Cl3Upload;
struct SclScript;
struct Task;
struct TaskManager;

// Load flags of sclLoadScript.
enum : uint32_t {
    kSclLoadKeep = 1,          // keep the entry after its play ends
    kSclLoadInlineUpload = 2,  // upload inside the completion (what every upload does)
    kSclLoadThreadUpload = 4,  // an upload on a thread of its own: taken as kSclLoadInlineUpload
};

// Entry flags.
enum : uint32_t {
    kSclFlagContainer = 1u << 0,    // the file was a CL3 container
    kSclFlagStopAtRelease = 1u << 2,  // the play is to be stopped at release
    kSclFlagUploaded = 1u << 3,
    kSclFlagReady = 1u << 4,
    kSclFlagKeep = 1u << 5,          // keep the entry after its play ends
    kSclFlagInlineUpload = 1u << 6,  // upload inside the completion
    kSclFlagKeepBuffer = 1u << 8,    // keep the load buffer until tear-down
    kSclFlagFailed = 1u << 30,
};

// Play states.
enum : int32_t {
    kSclPlayNone = 0,
    kSclPlaying = 2,
    kSclTearingDown = 3,
    kSclPlayFailed = 4,  // failed to start
};

// Release steps of the tear-down.
enum : int32_t {
    kSclReleaseStop = 0,  // stop the play
    kSclReleaseFree = 1,  // free what the entry holds
    kSclReleaseDone = 2,
};

using SclReleaseCallback = void (*)(SclScript* entry);

struct SclScript {
    AdvListNode node;  // in one of the loader's four lists, or in none
    uint32_t flags;
    int32_t playState;
    int32_t releaseStep;
    uint32_t group;  // the VM thread group and named-memory id: the entry's object id
    uint64_t fileSize;
    uint8_t* scriptImage;  // in named memory, or the container's first script
    size_t scriptSize;
    uint8_t* loadBuffer;
    Cl3Upload* upload;
    uintptr_t request;  // the file-service request while the load is pending
    uint8_t jointFlags[2];  // hide and freeze the joint of the thread that the play starts
    SclReleaseCallback releaseCallback;
};

struct SclScriptLoader {
    AdvList free;
    AdvList ready;
    AdvList loading;
    AdvList release;
    SclScript* entries;
    uint32_t entryCount;
    SclReleaseCallback* callbacks;
    uint32_t callbackCount;
};

constexpr uint32_t kSclEntryCount = 512;  // what start-up makes
constexpr int32_t kSclUploadFailed = -1;

// Makes the loader with every entry free; false when it exists already or memory
// runs out.
bool sclInit(uint32_t entryCount, uint32_t callbackCount);
// Unloads every loading and ready entry, recycles them and frees the loader; false
// without a loader.
bool sclTerm();
SclScriptLoader* sclGetLoader();

// Queues the load of a script or container: the entry, or null when the file is
// absent or empty, no entry is free, or the load cannot be queued.
SclScript* sclLoadScript(int32_t volumeId, const char* path, int32_t priority, uint32_t loadFlags);
// True when the entry is null, failed, or ready.
bool sclCheckLoad(const SclScript* entry);
// Starts a VM thread of the entry's image at the export label: the thread's index,
// -1 when the entry failed, has no script or the thread cannot start; 0 for null.
int32_t sclPlayScript(SclScript* entry, const char* label, int32_t priority);
// True while a VM thread of the entry's group is alive; true for null.
bool sclIsThreadAlive(const SclScript* entry);
// True once no VM thread of the entry's group is alive; true for null.
bool sclCheckThreadEnd(const SclScript* entry);
// True when the entry is null, not ready, failed, or its play has ended or failed
// to start; an ended play unloads the entry unless it is kept.
bool sclCheckPlayEnd(SclScript* entry);
// Stops a pending load, takes the entry off its list and queues it for release;
// false for null or a free entry.
bool sclUnloadScript(SclScript* entry, uint32_t ignored);
// Uploads a container image with the group: 1, or -1 when no upload was made.
int32_t sclUploadCl3(const void* image, size_t size, uint32_t group, void** firstScript,
                     Cl3Upload** upload);

// The "ScriptLoader" task: finished loads to the ready list, released entries
// torn down and freed. 0.
uint32_t ScriptLoader(TaskManager* manager, uint32_t message, Task* task);

// Path and name helpers.
// At most n - 1 characters, terminated, cut at the last ".".
void sclCopyWithoutExt(const char* source, char* destination, size_t n);
// The text after the last "\" or "/" (all of it when there is none), at most n
// bytes with the last byte of the destination a terminator.
void sclCopyBaseName(const char* source, char* destination, size_t n);
// "mmMemAcbPlayWork_<name>".
void sclMakeAcbWorkName(char* destination, size_t size, const char* name);
// The text after the last "." (the whole name when there is none); null for a name
// shorter than two characters or ending in ".".
const char* sclGetExtension(const char* name);
// Upper-cases ASCII letters in place.
void sclToUpper(char* text);

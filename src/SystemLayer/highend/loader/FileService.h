// The file service: the one way the game loads content. A caller names a mounted
// volume and a path inside it, gives a buffer (or an allocator) and a callback
// block, and gets a request back at once. Requests wait in a queue sorted by
// priority; three file-middleware loaders carry them out on the worker thread, and
// fsoUpdate, once per frame on the main thread, starts queued loads and runs the
// completions of finished ones (or hands them to a thread of their own).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ThreadFactory.h"

struct FsoLoadRequest;

constexpr uint32_t kFsoVolumeCount = 32;
constexpr uint32_t kFsoLoaderCount = 3;
constexpr uint32_t kFsoRequestCount = 1024;
constexpr size_t kFsoPathSize = 128;  // 127 characters and a terminator
constexpr size_t kFsoVolumeNameSize = 32;
constexpr uint32_t kFsoLargeFileSize = 0x100000;  // files above are read first

// Callback flags.
enum : uint32_t {
    kFsoCallbackOnThread = 1,  // run the completion on a thread of its own
};

// Loader-slot flags.
enum : uint32_t {
    kFsoSlotBusy = 1,
    kFsoSlotAllocated = 8,  // the service allocated the buffer
};

// Completion-thread states of a loader slot.
enum : int32_t {
    kFsoThreadNone = 0,
    kFsoThreadCalling = 1,
    kFsoThreadDone = 2,
    kFsoThreadAborted = 3,
};

// Called with the buffer once the whole file is in, or with null when the load was
// stopped, aborted or failed. 0 asks to be called again later (next frame on the
// main thread, 1 ms later on a completion thread); non-zero is done with it.
using FsoCompletion = uint32_t (*)(void* buffer, FsoLoadRequest* request);
using FsoAlloc = void* (*)(uint32_t size);
using FsoFree = void (*)(void* buffer);

// The block every caller fills; copied, so it need not outlive the call.
struct FsoCallbackBlock {
    int32_t param[4];
    uintptr_t user[4];  // callers keep their own record in user[0]
    FsoCompletion completion;
    uint32_t flags;
};

// Four words; the first is the completion threads' priority, the rest are kept.
struct FsoThreadParam {
    uint32_t words[4];
};

struct FsoVolume {
    int32_t volumeId;
    char name[kFsoVolumeNameSize];  // base name without folder and extension; empty when too long
    void* bindWork;
    uint32_t bindId;
    LkFsBinder* binder;  // non-null while mounted
};

struct FsoLoadRequest {
    FsoLoadRequest* previous;
    FsoLoadRequest* next;
    uint8_t inUse;
    FsoVolume* volume;
    int32_t volumeId;
    char path[kFsoPathSize];  // no leading separator, "/" separators
    void* buffer;
    uint64_t size;  // decoded size, looked up when the request is made
    int32_t param[4];
    uintptr_t user[4];
    FsoCompletion completion;
    uint32_t callbackFlags;
    int32_t priority;  // smaller is served first
    uintptr_t* ownerHandle;
    FsoAlloc alloc;
    FsoFree free;
};

struct FsoLoaderSlot {
    uint32_t flags;
    LkFsLoader* loader;
    void* buffer;
    int32_t param[4];
    uintptr_t user[4];
    FsoCompletion completion;
    uint32_t callbackFlags;
    FsoLoadRequest* request;
    uint32_t threadId;  // the completion thread, while hasThread
    uint8_t hasThread;
    std::atomic<int32_t> threadState;
    std::atomic<bool> threadReturned;  // the completion thread has left the completion for good
};

struct FsoWork {
    mtSafeObject lock;
    FsoVolume volumes[kFsoVolumeCount];
    FsoLoaderSlot slots[kFsoLoaderCount];
    FsoLoadRequest requests[kFsoRequestCount];
    FsoLoadRequest* queueHead;
    int32_t errorFlag;  // set when a load or a bind ends in error; never cleared
    FsoThreadParam threadParam;
    uint32_t word;
};

bool fsoInit(const FsoThreadParam* thread, uint32_t word);
// Stops the service: waits for completion threads, stops and joins the worker and
// frees everything; fsoInit may run again afterwards. Also runs when the
// process's statics are torn down.
void fsoShutdown();

bool fsoEntryArchive(int32_t volumeId, const char* path, uintptr_t ignored, uint32_t workSize,
                     uint32_t extraWorkSize);
bool fsoLmIsExistPath(const char* path);
int32_t fsoIsEntryArchive(int32_t volumeId);
LkFsBinder* fsoGetArchiveBinder(int32_t volumeId);
uint64_t fsoGetFileSize(int32_t volumeId, const char* path, uintptr_t ignored);

// Queue a load; null or false when all requests are in use, the volume is not
// mounted, the file is absent or empty, the path is too long, or no buffer is given.
FsoLoadRequest* fsoLoadFile(int32_t volumeId, const char* path, void* buffer,
                            const FsoCallbackBlock* block, int32_t priority);
// The handle-safe forms also keep *handle: the request while the load is queued
// or running, 0 once it has completed, failed or been aborted. The word is the main
// thread's view of the load (it changes inside fsoUpdate and fsoLoadAbort); it is
// stored with release order, so another thread may poll it with an acquire load
// (std::atomic_ref) and then read the buffer the completion filled.
bool fsoLoadFileHandleSafe(uintptr_t* handle, int32_t volumeId, const char* path, void* buffer,
                           const FsoCallbackBlock* block, int32_t priority);
bool fsoLoadFileHandleSafeAlloc(uintptr_t* handle, int32_t volumeId, const char* path,
                                FsoAlloc alloc, FsoFree free, const FsoCallbackBlock* block,
                                int32_t priority);
// Cancels the request: a queued one completes with a null buffer at once, a running
// one at the next update. With wait non-zero it returns only once nothing (neither the
// file worker nor a completion thread) touches the request's buffer any more, so the
// caller may free it; without, the worker may still be writing a chunk into it. 0, or
// the request itself when its completion thread had already started.
FsoLoadRequest* fsoLoadAbort(FsoLoadRequest* request, int32_t wait);

bool fsoUpdate();
bool fsoIsLoadPending(int32_t priority);
bool fsoIsAnyLoadPending();
// Waits up to the given milliseconds while a loader is reading one of the service's
// requests, until the file worker ends a load; true when one ended (the next
// fsoUpdate completes it). False at once when no loader is reading.
bool fsoWaitForLoadEnd(uint32_t milliseconds);

int32_t fsoGetLoadPath(FsoLoadRequest* request, char* destination, size_t size);
uint64_t fsoGetLoadSize(FsoLoadRequest* request);
void* fsoGetLoadBuffer(FsoLoadRequest* request);
int32_t fsoGetLoadParam(FsoLoadRequest* request, int32_t index);
uintptr_t fsoGetLoadUserData(FsoLoadRequest* request, int32_t index);
int32_t fsoSetLoadUserData(FsoLoadRequest* request, int32_t index, uintptr_t value);

// The handheld's file-middleware interface over pack archives: binders that bind a
// pack archive, and loaders that read one file of a bound archive into a buffer in
// the background. One worker thread serves the loaders a chunk at a time, highest
// priority first. Also maps the handheld's device paths to host paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLayer/PackArchive.h"

constexpr uint32_t kLkFsBinderCount = 32;
constexpr size_t kLkFsBinderNameSize = 256;
constexpr size_t kLkFsHostPathSize = 260;  // MAX_PATH, terminator included
constexpr size_t kLkFsMaxLoadPath = 1024;  // characters of a loader's path
constexpr int64_t kLkFsDefaultReadUnit = 0x300000;

enum LkFsLoaderStatus : int32_t {
    kLkFsLoaderStopped = 0,
    kLkFsLoaderLoading = 1,
    kLkFsLoaderComplete = 2,
    kLkFsLoaderError = 3,
};

enum LkFsBinderStatus : int32_t {
    kLkFsBinderComplete = 2,
    kLkFsBinderError = 6,
};

struct LkFsBinder {
    uint8_t inUse;
    char name[kLkFsBinderNameSize];  // the bound archive's base path
    uint32_t bindId;                 // table index + 1; 0 means none
    std::unique_ptr<CPackArchiveHandle> pack;
};

// What LkFsBinder_Find tells of a file; only the decoded size is filled.
struct LkFsFileInfo {
    int64_t storedSize;
    int64_t decodedSize;
};

struct LkFsLoader {
    LkFsLoader* next;
    LkFsLoader* previous;
    uint8_t stopRequested;
    int32_t status;  // LkFsLoaderStatus; written and read under the list lock
    LkFsBinder* binder;
    std::string path;
    int64_t offset;
    int64_t loadSize;
    void* buffer;
    int64_t bufferSize;
    int64_t readUnitSize;
    uint32_t loaded;     // written by the worker under the list lock
    int32_t fileNumber;  // open file in the binder's pack, -1 when none
    int32_t priority;    // larger is served first
};

// Creates the locks and starts the worker. 0, or -1 when already running or the
// thread cannot be made.
int LkFsInitialize();
// Stops and joins the worker, closes every open pack file, destroys the binders
// and frees the loaders. Also runs when the process's statics are torn down.
void LkFsShutdown();

// Maps a device path ("app0:/", "addcont0:", "savedata0:", or a path without ":")
// to a host path, in code page 932 and in UTF-16 (each kLkFsHostPathSize units).
// False for another device or a result that does not fit.
bool ConvertDevicePath(const char* devicePath, char* hostPath, char16_t* hostPathWide);

int LkFsBinder_Create(LkFsBinder** binder);
int LkFsBinder_BindCpk(LkFsBinder* binder, LkFsBinder* sourceBinder, const char* path, void* work,
                       int32_t workSize, uint32_t* bindId);
int LkFsBinder_GetWorkSizeForBindCpk(LkFsBinder* sourceBinder, const char* path, int32_t* size);
int LkFsBinder_AnalyzeWorkSizeForBindCpk(LkFsBinder* sourceBinder, const char* path, void* work,
                                         int32_t workSize, int32_t* size);
int LkFsBinder_GetStatus(uint32_t bindId, int32_t* status);
int LkFsBinder_Find(LkFsBinder* binder, const char* path, LkFsFileInfo* info, uint8_t* found);
int LkFsBinder_Destroy(LkFsBinder* binder);

int LkFsLoader_Create(LkFsLoader** loader);
// Queues a load of loadSize bytes from offset into buffer. -1 (nothing queued)
// while the loader is still loading, or when the sizes do not fit the buffer or a
// pack file (every value at least 0, loadSize at most bufferSize, offset + size
// within 4 GiB), or the path is longer than kLkFsMaxLoadPath.
int LkFsLoader_Load(LkFsLoader* loader, LkFsBinder* binder, const char* path, int64_t offset,
                    int64_t loadSize, void* buffer, int64_t bufferSize);
int LkFsLoader_SetPriority(LkFsLoader* loader, int32_t priority);
int LkFsLoader_SetReadUnitSize(LkFsLoader* loader, int64_t size);
int LkFsLoader_Stop(LkFsLoader* loader);
// LkFsLoader_Stop, returning only once the worker no longer touches the loader's file
// or buffer: a chunk being read into the buffer right now is let finish, and a loader
// still queued leaves the worker's lists at once. Afterwards the status is 0 (stopped)
// or, when that last read failed, 3. A caller may then free the buffer.
int LkFsLoader_StopAndWait(LkFsLoader* loader);
int LkFsLoader_GetStatus(LkFsLoader* loader, int32_t* status);
// The bytes loaded so far, read under the list lock as the status is (the worker
// writes them); -1 without the module or a loader.
int64_t LkFsLoader_GetLoadedBytes(LkFsLoader* loader);
// Waits up to the given milliseconds for the worker to end a load (complete, failed
// or stopped) since the last such wait; false when none ended in that time or there
// is no worker thread (a manual worker, or the module is down).
bool LkFsWaitForLoadEnd(uint32_t milliseconds);

// Test hooks: with a manual worker, LkFsInitialize starts no thread and the test
// runs each pass itself; the result tells whether a loader was served.
void LkFsSetManualWorker(bool manual);
bool LkFsRunWorkerPass();
// Test hook: called by the worker just before it reads a chunk into a loader's buffer,
// outside the list lock (null removes it). A test slows the reader with it.
void LkFsSetReadHook(void (*hook)(LkFsLoader* loader));

/*
 * Reads files out of pack archives in the background. A binder ties one of a fixed set of slots to
 * an opened archive, and a loader describes one read from such an archive into the caller's
 * buffer. LkFsLoader_Load only queues a loader; the worker thread runs LkFsRunWorkerPass again and
 * again, reading one chunk per pass for the loader with the highest priority until that load is
 * complete, failed or stopped. Callers follow a load by its status, its byte count or
 * LkFsWaitForLoadEnd. The shared state hangs off gState, so LkFsInitialize must come before
 * binders and loaders can be created.
 */
#include "DeviceLayer/LkFs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "DeviceLayer/Cp932Convert.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/base/DebugPrint.h"
#include "platform/win32/Win32Thread.h"

namespace {

// Loaders in one of the worker's lists, in order.
struct LoaderList {
    // The links live in the loaders themselves, so a loader can stand in only one list at a time.
    // In an empty list head and tail are both null.
    LkFsLoader* head = nullptr;
    LkFsLoader* tail = nullptr;

    bool Empty() const { return head == nullptr; }
    void Append(LkFsLoader* loader) {
        loader->next = nullptr;
        loader->previous = tail;
        (tail ? tail->next : head) = loader;
        tail = loader;
    }
    // The loader must stand in this very list, which is not checked. One without neighbours sets
    // head and tail to null, so unlinking a lone loader from the wrong list would lose that list's
    // contents.
    void Unlink(LkFsLoader* loader) {
        (loader->previous ? loader->previous->next : head) = loader->next;
        (loader->next ? loader->next->previous : tail) = loader->previous;
        loader->next = loader->previous = nullptr;
    }
    bool Contains(const LkFsLoader* loader) const {
        for (const LkFsLoader* at = head; at != nullptr; at = at->next)
            if (at == loader) return true;
        return false;
    }
    void AppendAll(LoaderList* other) {
        while (!other->Empty()) {
            LkFsLoader* loader = other->head;
            other->Unlink(loader);
            Append(loader);
        }
    }
};

// Where two of the locks are held together, loaderLock is taken before listLock; the reverse order
// could deadlock. listLock covers both lists and the loader fields that the worker and the callers
// share, and binderLock is held while a slot is filled, searched or cleared.
struct LkFsState {
    CRITICAL_SECTION binderLock;
    CRITICAL_SECTION loaderLock;
    CRITICAL_SECTION listLock;
    LkFsBinder binders[kLkFsBinderCount] = {};
    // Held by pointer, so the addresses given out by LkFsLoader_Create stay valid while the vector
    // grows. Entries go only with the whole state.
    std::vector<std::unique_ptr<LkFsLoader>> loaders;
    LoaderList incoming;
    LoaderList active;
    std::atomic<bool> running{false};
    HANDLE worker = nullptr;
    // Set when a load is queued or the worker is to end; the worker waits on it while
    // it has nothing to read, instead of waking every millisecond to look.
    HANDLE wake = nullptr;
    // Set by the worker when a load has ended (complete, failed or stopped), for
    // LkFsWaitForLoadEnd.
    HANDLE ended = nullptr;
    // The loader whose buffer the worker is reading into outside the list lock, or
    // null; written under the list lock.
    LkFsLoader* reading = nullptr;

    LkFsState() {
        InitializeCriticalSection(&binderLock);
        InitializeCriticalSection(&loaderLock);
        InitializeCriticalSection(&listLock);
    }
    ~LkFsState() {
        DeleteCriticalSection(&listLock);
        DeleteCriticalSection(&loaderLock);
        DeleteCriticalSection(&binderLock);
    }
};

// Allocated by LkFsInitialize and freed only by LkFsShutdown, so that a late
// call during the process's teardown finds null rather than a destroyed object.
LkFsState* gState = nullptr;
bool gManualWorker = false;
std::atomic<void (*)(LkFsLoader*)> gReadHook{nullptr};

void LogCall(const char* function) {
    DebugPrint("%08lX:FUNC:%s\r\n", static_cast<unsigned long>(GetCurrentThreadId()), function);
}

bool HasPrefix(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Under the list lock.
void CloseLoaderFile(LkFsLoader* loader) {
    if (loader->fileNumber >= 0 && loader->binder != nullptr && loader->binder->pack)
        loader->binder->pack->CloseFile(static_cast<uint32_t>(loader->fileNumber));
    // Reset even when there is no pack to close the file in. A second call then does nothing, and
    // a pass that picks this loader again reopens its file.
    loader->fileNumber = -1;
}

// One pass after another while there is work, a millisecond apart as ever, so that the
// main thread gets the list lock between two reads; an idle worker sleeps until a
// load is queued. The event keeps a wake that comes between a pass that found nothing
// and the wait, so no queued load is missed.
DWORD WorkerMain(LPVOID) {
    while (gState->running.load()) {
        if (LkFsRunWorkerPass())
            SleepEx(1, FALSE);
        else
            WaitForSingleObject(gState->wake, INFINITE);
    }
    return 0;
}

}  // namespace

int LkFsInitialize() {
    if (gState != nullptr) return -1;
    gState = new LkFsState;
    gState->running = true;
    if (gManualWorker) return 0;
    // Both events reset themselves: a signal stays until one wait takes it, and several signals
    // before that wait count as one.
    gState->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    gState->ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD threadId = 0;
    // Created suspended, so that the handle is stored and the priority set before the worker runs
    // its first pass. gState must already be set, because WorkerMain reads it.
    if (gState->wake != nullptr && gState->ended != nullptr)
        gState->worker = CreateThread(nullptr, 0, WorkerMain, nullptr, CREATE_SUSPENDED, &threadId);
    // Also reached when an event could not be made. The half-built state is dropped, so a later
    // LkFsInitialize can try again.
    if (gState->worker == nullptr) {
        if (gState->wake != nullptr) CloseHandle(gState->wake);
        if (gState->ended != nullptr) CloseHandle(gState->ended);
        delete gState;
        gState = nullptr;
        return -1;
    }
    SetThreadPriority(gState->worker, THREAD_PRIORITY_ABOVE_NORMAL);
    ResumeThread(gState->worker);
    return 0;
}

void LkFsShutdown() {
    if (gState == nullptr) return;
    // The flag must be cleared before the wake event is set, or an idle worker could wake, still
    // see running as true and sleep again while this thread waits for it without end.
    gState->running = false;
    if (gState->worker != nullptr) {
        SetEvent(gState->wake);
        WaitForSingleObject(gState->worker, INFINITE);
        CloseHandle(gState->worker);
        gState->worker = nullptr;
    }
    if (gState->wake != nullptr) {
        CloseHandle(gState->wake);
        gState->wake = nullptr;
    }
    if (gState->ended != nullptr) {
        CloseHandle(gState->ended);
        gState->ended = nullptr;
    }
    {
        // The worker has ended by now. Files are closed before the packs are reset because closing
        // goes through the pack, and the inner blocks release each lock before the delete destroys
        // it.
        CriticalSectionGuard list(&gState->listLock);
        for (const auto& loader : gState->loaders)
            CloseLoaderFile(loader.get());
    }
    {
        CriticalSectionGuard binders(&gState->binderLock);
        for (LkFsBinder& binder : gState->binders)
            binder.pack.reset();
    }
    delete gState;
    gState = nullptr;
}

namespace {
// Joins the worker before the process's statics go, should nobody have shut down.
struct ShutdownAtExit {
    ~ShutdownAtExit() { LkFsShutdown(); }
} gShutdownAtExit;
}  // namespace

// Read only by LkFsInitialize, so it must be set before that call. In manual mode there is no
// thread and there are no events; loads advance only when the caller runs LkFsRunWorkerPass.
void LkFsSetManualWorker(bool manual) {
    gManualWorker = manual;
}

// The hook runs on the thread that makes the pass, before each chunk and outside the list lock. It
// must not call LkFsLoader_StopAndWait for the loader it is given, which would wait for a read
// that cannot begin until the hook returns.
void LkFsSetReadHook(void (*hook)(LkFsLoader* loader)) {
    gReadHook = hook;
}

// Replaces the device prefix by a relative host folder: "addcont0:x/y" becomes "DLC/x/y" and
// "app0:/data/a.cpk" becomes "data/a.cpk". A path without a colon passes unchanged, and any other
// device is refused. hostPath is already filled if the wide conversion then fails.
bool ConvertDevicePath(const char* devicePath, char* hostPath, char16_t* hostPathWide) {
    if (devicePath == nullptr || hostPath == nullptr || hostPathWide == nullptr) return false;
    std::string mapped;
    if (HasPrefix(devicePath, "addcont0:")) {
        mapped = std::string("DLC/") + (devicePath + std::strlen("addcont0:"));
    } else if (HasPrefix(devicePath, "app0:/")) {
        mapped = devicePath + std::strlen("app0:/");
    } else if (HasPrefix(devicePath, "savedata0:")) {
        mapped = devicePath + std::strlen("savedata0:");  // the save-folder root is empty
    } else if (std::strchr(devicePath, ':') == nullptr) {
        mapped = devicePath;
    } else {
        return false;
    }
    if (mapped.size() >= kLkFsHostPathSize) return false;
    std::memcpy(hostPath, mapped.c_str(), mapped.size() + 1);
    return Cp932Convert(hostPathWide, kLkFsHostPathSize, hostPath);
}

// Takes the first free slot, or returns -1 when all are in use. Ids start at 1, which keeps them
// apart from the 0 that LkFsBinder_BindCpk reports on failure.
int LkFsBinder_Create(LkFsBinder** binder) {
    if (gState == nullptr || binder == nullptr) return -1;
    CriticalSectionGuard guard(&gState->binderLock);
    for (uint32_t i = 0; i < kLkFsBinderCount; ++i) {
        LkFsBinder& slot = gState->binders[i];
        if (slot.inUse) continue;
        slot.inUse = 1;
        slot.name[0] = 0;
        slot.bindId = i + 1;
        slot.pack = std::make_unique<CPackArchiveHandle>();
        *binder = &slot;
        return 0;
    }
    return -1;
}

int LkFsBinder_BindCpk(LkFsBinder* binder, LkFsBinder*, const char* path, void*, int32_t,
                       uint32_t* bindId) {
    LogCall("LkFsBinder_BindCpk");
    if (bindId != nullptr) *bindId = 0;
    if (gState == nullptr || binder == nullptr || !binder->inUse || path == nullptr) return -1;
    char host[kLkFsHostPathSize];
    char16_t wide[kLkFsHostPathSize];
    if (!ConvertDevicePath(path, host, wide)) return -1;
    const size_t length = std::strlen(host);
    if (length >= kLkFsBinderNameSize) return -1;
    if (length < 4) return -1;
    // The extension is the first ".cpk" (or ".CPK") of the path, and it must end it.
    const char* lower = std::strstr(host, ".cpk");
    const char* upper = std::strstr(host, ".CPK");
    // For "data/a.cpk" the length is 10 and end points at offset 6, where the extension is found.
    // "a.cpk.cpk" is refused, because its first match is at offset 1 and end is at offset 5.
    const char* end = host + length - 4;
    if (lower != end && upper != end) return -1;

    // The index is read and decoded before the binder lock is taken, so that
    // lookups in the other archives go on meanwhile. An index that cannot be
    // opened or is refused makes the bind fail, as a missing archive does.
    char base[kLkFsBinderNameSize];
    std::memcpy(base, host, length - 4);
    base[length - 4] = 0;
    auto pack = std::make_unique<CPackArchiveHandle>();
    if (!pack->Open(base)) return -1;
    CriticalSectionGuard guard(&gState->binderLock);
    // length - 3 bytes are the name without its extension plus the terminating zero. Binding again
    // replaces the slot's earlier archive.
    std::memcpy(binder->name, base, length - 3);
    binder->pack = std::move(pack);
    if (bindId != nullptr) *bindId = binder->bindId;
    DebugPrint("tbxFsBinder_BindCpk:%s\r\n", path);
    return 0;
}

// The size is the same for every archive, since LkFsBinder_BindCpk ignores its work buffer
// arguments.
int LkFsBinder_GetWorkSizeForBindCpk(LkFsBinder*, const char*, int32_t* size) {
    if (size != nullptr) *size = 1;
    return 0;
}

int LkFsBinder_AnalyzeWorkSizeForBindCpk(LkFsBinder*, const char*, void*, int32_t, int32_t* size) {
    if (size != nullptr) *size = 1;
    return 0;
}

// LkFsBinder_BindCpk has finished its work when it returns, so there is no pending state to report
// and the id is not looked at.
int LkFsBinder_GetStatus(uint32_t, int32_t* status) {
    if (status != nullptr) *status = kLkFsBinderComplete;
    return 0;
}

// A file that is not in the archive is no error: the result is 0 with found left at 0, and -1 is
// kept for unusable arguments. The file is opened just long enough to ask its size, and
// decodedSize is the only field of info written.
int LkFsBinder_Find(LkFsBinder* binder, const char* path, LkFsFileInfo* info, uint8_t* found) {
    if (found != nullptr) *found = 0;
    if (gState == nullptr || binder == nullptr || !binder->inUse || path == nullptr) return -1;
    CriticalSectionGuard guard(&gState->binderLock);
    uint32_t file = 0;
    uint32_t size = 0;
    if (!binder->pack->OpenFile(path, &file)) return 0;
    const bool sized = binder->pack->GetFileSize(file, &size);
    binder->pack->CloseFile(file);
    if (!sized) return 0;
    if (info != nullptr) info->decodedSize = size;
    if (found != nullptr) *found = 1;
    return 0;
}

// The slot goes back to the pool, so a later LkFsBinder_Create can hand out the same pointer
// again.
int LkFsBinder_Destroy(LkFsBinder* binder) {
    if (gState == nullptr || binder == nullptr) return -1;
    CriticalSectionGuard guard(&gState->binderLock);
    binder->pack.reset();
    binder->inUse = 0;
    binder->name[0] = 0;
    binder->bindId = 0;
    return 0;
}

int LkFsLoader_Create(LkFsLoader** loader) {
    LogCall("LkFsLoader_Create");
    if (gState == nullptr || loader == nullptr) return -1;
    CriticalSectionGuard guard(&gState->loaderLock);
    auto record = std::make_unique<LkFsLoader>();
    record->status = kLkFsLoaderStopped;
    record->readUnitSize = kLkFsDefaultReadUnit;
    record->fileNumber = -1;
    *loader = record.get();
    gState->loaders.push_back(std::move(record));
    return 0;
}

// Returns once the load is queued. The buffer and the binder are used later by the worker, so both
// must stay valid until the status is no longer loading.
int LkFsLoader_Load(LkFsLoader* loader, LkFsBinder* binder, const char* path, int64_t offset,
                    int64_t loadSize, void* buffer, int64_t bufferSize) {
    LogCall("LkFsLoader_Load");
    if (gState == nullptr || loader == nullptr || binder == nullptr || path == nullptr) return -1;
    if (std::strlen(path) > kLkFsMaxLoadPath) return -1;
    // Offset and size are checked one by one first, so that their sum cannot overflow.
    constexpr int64_t kMaxEnd = 0xFFFFFFFF;
    // The limit keeps the end within 32 bits, as the worker's seek needs. With loadSize 0x10 the
    // largest offset accepted is 0xFFFFFFEF; 0xFFFFFFF0 is refused.
    if (offset < 0 || loadSize < 0 || bufferSize < loadSize || loadSize > kMaxEnd ||
        offset > kMaxEnd - loadSize)
        return -1;
    if (loadSize > 0 && buffer == nullptr) return -1;
    CriticalSectionGuard loaderGuard(&gState->loaderLock);
    CriticalSectionGuard listGuard(&gState->listLock);
    // A loader still loading stands in a worker list; queuing it again would break it.
    if (loader->status == kLkFsLoaderLoading) return -1;
    loader->binder = binder;
    loader->path = path;
    loader->offset = offset;
    loader->loadSize = loadSize;
    loader->buffer = buffer;
    loader->bufferSize = bufferSize;
    loader->loaded = 0;
    loader->fileNumber = -1;
    loader->stopRequested = 0;
    loader->status = kLkFsLoaderLoading;
    gState->incoming.Append(loader);
    if (gState->wake != nullptr) SetEvent(gState->wake);
    return 0;
}

// Takes effect at the next pass, even for a load already under way, which may then be put aside or
// brought forward.
int LkFsLoader_SetPriority(LkFsLoader* loader, int32_t priority) {
    LogCall("LkFsLoader_SetPriority");
    if (gState == nullptr || loader == nullptr) return -1;
    CriticalSectionGuard guard(&gState->listLock);
    loader->priority = priority;
    return 0;
}

int LkFsLoader_SetReadUnitSize(LkFsLoader* loader, int64_t size) {
    LogCall("LkFsLoader_SetReadUnitSize");
    if (gState == nullptr || loader == nullptr) return -1;
    CriticalSectionGuard guard(&gState->listLock);
    loader->readUnitSize = size;
    return 0;
}

// Only asks for the stop: a running load keeps the loading status until the worker sees the
// request. A load that has already ended is marked stopped at once.
int LkFsLoader_Stop(LkFsLoader* loader) {
    LogCall("LkFsLoader_Stop");
    if (gState == nullptr || loader == nullptr) return -1;
    CriticalSectionGuard loaderGuard(&gState->loaderLock);
    CriticalSectionGuard listGuard(&gState->listLock);
    if (loader->status == kLkFsLoaderLoading)
        loader->stopRequested = 1;
    else
        loader->status = kLkFsLoaderStopped;
    return 0;
}

int LkFsLoader_StopAndWait(LkFsLoader* loader) {
    LogCall("LkFsLoader_StopAndWait");
    if (gState == nullptr || loader == nullptr) return -1;
    // Held to the end, so that no other thread can queue this loader again while the list lock is
    // let go in the loop below.
    CriticalSectionGuard loaderGuard(&gState->loaderLock);
    CRITICAL_SECTION* list = &gState->listLock;
    EnterCriticalSection(list);
    if (loader->status == kLkFsLoaderLoading) {
        loader->stopRequested = 1;
        // The worker ends the load itself once its read returns.
        while (gState->reading == loader) {
            LeaveCriticalSection(list);
            SleepEx(1, FALSE);
            EnterCriticalSection(list);
        }
        // Looked at again because the worker may have ended the load meanwhile. If it is still
        // loading, no read is using its buffer and it stands in one of the two lists, so it can be
        // taken out here.
        if (loader->status == kLkFsLoaderLoading) {
            CloseLoaderFile(loader);
            loader->status = kLkFsLoaderStopped;
            (gState->incoming.Contains(loader) ? gState->incoming : gState->active).Unlink(loader);
        }
    } else {
        loader->status = kLkFsLoaderStopped;
    }
    LeaveCriticalSection(list);
    return 0;
}

int LkFsLoader_GetStatus(LkFsLoader* loader, int32_t* status) {
    LogCall("LkFsLoader_GetStatus");
    if (gState == nullptr || loader == nullptr || status == nullptr) return -1;
    CriticalSectionGuard guard(&gState->listLock);
    *status = loader->status;
    return 0;
}

int64_t LkFsLoader_GetLoadedBytes(LkFsLoader* loader) {
    if (gState == nullptr || loader == nullptr) return -1;
    CriticalSectionGuard guard(&gState->listLock);
    return loader->loaded;
}

// Returns false only when there is no load to work on, which lets the worker sleep; a pass whose
// load fails still returns true.
bool LkFsRunWorkerPass() {
    if (gState == nullptr) return false;
    CRITICAL_SECTION* list = &gState->listLock;
    EnterCriticalSection(list);
    LoaderList& active = gState->active;
    active.AppendAll(&gState->incoming);
    bool stopped = false;
    for (LkFsLoader* loader = active.head; loader != nullptr;) {
        // Fetched before Unlink clears the loader's links.
        LkFsLoader* next = loader->next;
        if (loader->stopRequested) {
            CloseLoaderFile(loader);
            loader->status = kLkFsLoaderStopped;
            active.Unlink(loader);
            stopped = true;
        }
        loader = next;
    }
    LeaveCriticalSection(list);
    if (stopped && gState->ended != nullptr) SetEvent(gState->ended);
    EnterCriticalSection(list);
    // Tested after the lock was released and taken again, since LkFsLoader_StopAndWait may have
    // emptied the list in between. A load queued in that gap waits in incoming, and its wake
    // signal brings the next pass.
    if (active.Empty()) {
        LeaveCriticalSection(list);
        return false;
    }

    // The earliest loader of the highest priority.
    LkFsLoader* chosen = active.head;
    int32_t bound = -10000;
    for (LkFsLoader* loader = active.head; loader != nullptr; loader = loader->next) {
        // The strict comparison keeps the earlier of two equals: priorities 0, 5, 5 choose the
        // second loader.
        if (loader->priority > bound) {
            bound = loader->priority;
            chosen = loader;
        }
    }
    // One pack file open for loading at a time; a loader put aside resumes later.
    for (LkFsLoader* loader = active.head; loader != nullptr; loader = loader->next)
        if (loader != chosen) CloseLoaderFile(loader);

    CPackArchiveHandle* pack = chosen->binder != nullptr ? chosen->binder->pack.get() : nullptr;
    // True for a new load and for one that was put aside. The seek adds the bytes already loaded,
    // so offset 100 with 64 loaded resumes at 164.
    if (chosen->fileNumber < 0) {
        uint32_t file = 0;
        uint32_t size = 0;
        if (pack == nullptr || !pack->OpenFile(chosen->path.c_str(), &file)) {
            chosen->status = kLkFsLoaderError;
        } else {
            chosen->fileNumber = static_cast<int32_t>(file);
            // The file must hold every byte asked for before anything is read.
            if (!pack->GetFileSize(file, &size) ||
                chosen->offset + chosen->loadSize > int64_t{size} ||
                !pack->SeekFile(file, static_cast<uint32_t>(chosen->offset + chosen->loaded)))
                chosen->status = kLkFsLoaderError;
        }
    }
    if (chosen->status != kLkFsLoaderError) {
        const int64_t remaining = chosen->loadSize - chosen->loaded;
        // With loadSize 250 and a unit of 100, full reads give chunks of 100, 100 and 50. A unit
        // of zero or less gives an empty chunk, which fails the load below if bytes remain.
        const int64_t chunk = std::max<int64_t>(0, std::min(remaining, chosen->readUnitSize));
        auto* destination = static_cast<uint8_t*>(chosen->buffer) + chosen->loaded;
        const uint32_t file = static_cast<uint32_t>(chosen->fileNumber);
        // Marks the buffer as in use while the lock is released for the slow read;
        // LkFsLoader_StopAndWait waits until this is null or another loader.
        gState->reading = chosen;
        LeaveCriticalSection(list);
        if (auto hook = gReadHook.load()) hook(chosen);
        uint32_t got = 0;
        const bool read =
            chunk == 0 || pack->ReadFile(file, destination, static_cast<uint32_t>(chunk), &got);
        EnterCriticalSection(list);
        gState->reading = nullptr;
        // A read that succeeds without delivering anything would otherwise repeat for ever. An
        // empty load has nothing remaining and goes on to complete.
        if (!read || (got == 0 && remaining > 0)) {
            chosen->status = kLkFsLoaderError;
        } else {
            // Checked before completion, so a stop requested during the last chunk ends as
            // stopped, though its bytes are still counted.
            if (chosen->stopRequested) chosen->status = kLkFsLoaderStopped;
            chosen->loaded += got;
            if (int64_t{chosen->loaded} >= chosen->loadSize &&
                chosen->status != kLkFsLoaderStopped) {
                chosen->status = kLkFsLoaderComplete;
                CloseLoaderFile(chosen);
            }
        }
    }
    const bool ended = chosen->status != kLkFsLoaderLoading;
    if (ended) {
        // Needed for failed and stopped loads; a completed one has closed its file already, and
        // the second call does nothing.
        CloseLoaderFile(chosen);
        active.Unlink(chosen);
    }
    LeaveCriticalSection(list);
    if (ended && gState->ended != nullptr) SetEvent(gState->ended);
    return true;
}

// The signal belongs to no particular loader and may come from an earlier load, so the caller must
// check the status of its own. Without the event, as in manual mode, the result is false at once.
bool LkFsWaitForLoadEnd(uint32_t milliseconds) {
    if (gState == nullptr || gState->ended == nullptr) return false;
    return WaitForSingleObject(gState->ended, milliseconds) == WAIT_OBJECT_0;
}

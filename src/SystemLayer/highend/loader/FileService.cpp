#include "SystemLayer/highend/loader/FileService.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/HostPath.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/TextConvert.h"
#include "platform/win32/Win32Thread.h"

namespace {

// Allocated by fsoInit; freed only by fsoShutdown.
FsoWork* gWork = nullptr;

// Holds the service lock (recursive) for its lifetime; a null lock holds nothing.
class ServiceLock {
public:
    explicit ServiceLock(mtSafeObject* lock) : lock_(lock) {
        if (lock_ != nullptr) lock_->Lock();
    }
    ~ServiceLock() {
        if (lock_ != nullptr) lock_->Unlock();
    }
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;
    void Unlock() { lock_->Unlock(); }
    void Relock() { lock_->Lock(); }

private:
    mtSafeObject* lock_;
};

ServiceLock Lock() {
    return ServiceLock(&gWork->lock);
}

FsoVolume* FindVolume(int32_t volumeId) {
    for (FsoVolume& volume : gWork->volumes)
        if (volume.binder != nullptr && volume.volumeId == volumeId) return &volume;
    return nullptr;
}

// The request's form of a path: one leading separator dropped, "/" separators.
// The trail byte of a double-byte character may be 0x5C and stays as it is.
bool RequestPath(const char* path, char* out) {
    if (path[0] == '/' || path[0] == '\\') ++path;
    const size_t length = std::strlen(path);
    if (length >= kFsoPathSize) return false;
    for (size_t i = 0; i <= length; ++i) {
        if (IsCp932LeadByte(static_cast<unsigned char>(path[i])) && path[i + 1] != 0) {
            out[i] = path[i];
            ++i;
            out[i] = path[i];
        } else {
            out[i] = path[i] == '\\' ? '/' : path[i];
        }
    }
    return true;
}

FsoLoaderSlot* SlotOf(const FsoLoadRequest* request) {
    for (FsoLoaderSlot& slot : gWork->slots)
        if (slot.flags != 0 && slot.request == request) return &slot;
    return nullptr;
}

// A caller's handle word is stored with release order, so that a thread other
// than the one running fsoUpdate may poll it (with an acquire load) without a race.
void StoreHandleWord(uintptr_t* handle, uintptr_t value) {
    if (handle != nullptr)
        std::atomic_ref<uintptr_t>(*handle).store(value, std::memory_order_release);
}

void ClearOwner(FsoLoadRequest* request) {
    StoreHandleWord(request->ownerHandle, 0);
    request->ownerHandle = nullptr;
}

void FreeRequest(FsoLoadRequest* request) {
    request->inUse = 0;
    request->previous = nullptr;
    request->next = nullptr;
}

void Unqueue(FsoLoadRequest* request) {
    (request->previous != nullptr ? request->previous->next : gWork->queueHead) = request->next;
    if (request->next != nullptr) request->next->previous = request->previous;
    request->previous = nullptr;
    request->next = nullptr;
}

void FreeServiceBuffer(FsoLoaderSlot* slot) {
    if ((slot->flags & kFsoSlotAllocated) != 0 && slot->request != nullptr &&
        slot->request->free != nullptr)
        slot->request->free(slot->buffer);
    slot->buffer = nullptr;
}

// Forgets a slot's completion thread, which has returned.
void DropThread(FsoLoaderSlot* slot) {
    if (slot->hasThread) stmKernelWaitThreadEnd(&slot->threadId);
    slot->hasThread = 0;
    slot->threadId = 0;
    slot->threadState = kFsoThreadNone;
    slot->threadReturned = false;
}

void ReleaseSlot(FsoLoaderSlot* slot) {
    FsoLoadRequest* request = slot->request;
    ClearOwner(request);
    FreeServiceBuffer(slot);
    FreeRequest(request);
    slot->request = nullptr;
    LkFsLoader_Stop(slot->loader);
    DropThread(slot);
    slot->flags = 0;
}

// A load that ended without its data (stopped, aborted or failed): the owner's
// handle word is cleared and the completion hears of it with a null buffer.
void EndWithoutData(FsoLoaderSlot* slot, bool failed) {
    FsoLoadRequest* request = slot->request;
    LkFsLoader_Stop(slot->loader);
    ClearOwner(request);
    FreeServiceBuffer(slot);
    if (slot->completion != nullptr) slot->completion(nullptr, request);
    FreeRequest(request);
    slot->request = nullptr;
    DropThread(slot);
    slot->flags = 0;
    if (failed) gWork->errorFlag = 1;
}

int32_t CompletionThreadMain(uint32_t size, void* argument) {
    FsoLoaderSlot* slot = nullptr;
    if (size != sizeof(slot) || argument == nullptr) return 0;
    std::memcpy(&slot, argument, sizeof(slot));
    while (slot->threadState.load() == kFsoThreadCalling) {
        if (slot->completion(slot->buffer, slot->request) != 0) break;
        stmKernelDelayThread(400);
    }
    int32_t calling = kFsoThreadCalling;
    slot->threadState.compare_exchange_strong(calling, kFsoThreadDone);
    slot->threadReturned = true;
    return 0;
}

bool StartCompletionThread(FsoLoaderSlot* slot) {
    slot->threadState = kFsoThreadCalling;
    slot->threadReturned = false;
    uint32_t threadId = 0;
    const auto priority = static_cast<int32_t>(gWork->threadParam.words[0]);
    if (!stmKernelCreateThread(&threadId, "fsoLoadEndCallbackCallThr", CompletionThreadMain, 0x4000,
                               priority)) {
        slot->threadState = kFsoThreadNone;
        return false;
    }
    if (!stmKernelStartThread(&threadId, sizeof(slot), &slot)) {
        stmKernelWaitThreadEnd(&threadId);  // frees the thread that never ran
        slot->threadState = kFsoThreadNone;
        return false;
    }
    slot->threadId = threadId;
    slot->hasThread = 1;
    return true;
}

FsoLoadRequest* Queue(int32_t volumeId, const char* path, void* buffer,
                      const FsoCallbackBlock* block, int32_t priority, FsoAlloc alloc,
                      FsoFree free) {
    if (path == nullptr || (buffer == nullptr && alloc == nullptr)) return nullptr;
    FsoLoadRequest* request = nullptr;
    for (FsoLoadRequest& candidate : gWork->requests) {
        if (!candidate.inUse) {
            request = &candidate;
            break;
        }
    }
    if (request == nullptr) return nullptr;
    FsoVolume* volume = FindVolume(volumeId);
    if (volume == nullptr) return nullptr;
    char requestPath[kFsoPathSize];
    if (!RequestPath(path, requestPath)) return nullptr;
    LkFsFileInfo info = {};
    uint8_t found = 0;
    LkFsBinder_Find(volume->binder, path, &info, &found);
    if (!found || info.decodedSize <= 0) return nullptr;

    *request = FsoLoadRequest{};
    request->inUse = 1;
    request->volume = volume;
    request->volumeId = volumeId;
    std::memcpy(request->path, requestPath, sizeof(requestPath));
    request->buffer = buffer;
    request->size = static_cast<uint64_t>(info.decodedSize);
    if (block != nullptr) {
        std::memcpy(request->param, block->param, sizeof(request->param));
        std::memcpy(request->user, block->user, sizeof(request->user));
        request->completion = block->completion;
        request->callbackFlags = block->flags;
    }
    request->priority = priority;
    request->alloc = alloc;
    request->free = free;

    // Before the first request of greater priority: equal priorities keep their order.
    FsoLoadRequest* before = nullptr;
    FsoLoadRequest* after = gWork->queueHead;
    while (after != nullptr && after->priority <= priority) {
        before = after;
        after = after->next;
    }
    request->previous = before;
    request->next = after;
    (before != nullptr ? before->next : gWork->queueHead) = request;
    if (after != nullptr) after->previous = request;
    return request;
}

uint32_t BusySlots() {
    uint32_t busy = 0;
    for (const FsoLoaderSlot& slot : gWork->slots)
        busy += slot.flags != 0;
    return busy;
}

void Dispatch() {
    while (gWork->queueHead != nullptr) {
        FsoLoadRequest* head = gWork->queueHead;
        const uint32_t busy = BusySlots();
        if ((head->priority == 3 && busy > 1) || (head->priority == 4 && busy > 0)) return;

        FsoLoaderSlot* slot = nullptr;
        for (FsoLoaderSlot& candidate : gWork->slots) {
            int32_t status = kLkFsLoaderStopped;
            LkFsLoader_GetStatus(candidate.loader, &status);
            if (candidate.flags == 0 && status == kLkFsLoaderStopped) {
                slot = &candidate;
                break;
            }
        }
        if (slot == nullptr) return;
        slot->flags = kFsoSlotBusy;
        slot->threadState = kFsoThreadNone;
        slot->threadReturned = false;

        void* buffer = head->buffer;
        if (buffer == nullptr) {
            if (head->alloc != nullptr) buffer = head->alloc(static_cast<uint32_t>(head->size));
            if (buffer == nullptr) {
                slot->flags = 0;  // the allocator is asked again next frame
                return;
            }
            slot->flags |= kFsoSlotAllocated;
            head->buffer = buffer;
        }
        slot->buffer = buffer;
        std::memcpy(slot->param, head->param, sizeof(slot->param));
        std::memcpy(slot->user, head->user, sizeof(slot->user));
        slot->completion = head->completion;
        slot->callbackFlags = head->callbackFlags;
        Unqueue(head);
        slot->request = head;

        // Room for the slash and all 127 characters of the path.
        char loadPath[kFsoPathSize + 1];
        std::snprintf(loadPath, sizeof(loadPath), "/%s", head->path);
        const auto size = static_cast<int64_t>(head->size);
        if (LkFsLoader_Load(slot->loader, head->volume->binder, loadPath, 0, size, buffer, size) !=
            0) {
            EndWithoutData(slot, true);
            continue;
        }
        LkFsLoader_SetPriority(slot->loader, head->size <= kFsoLargeFileSize ? 0 : 1);
    }
}

void Poll() {
    for (FsoLoaderSlot& slot : gWork->slots) {
        if (slot.flags == 0) continue;
        const int32_t state = slot.threadState.load();
        if (state == kFsoThreadCalling) continue;
        if (state == kFsoThreadDone || state == kFsoThreadAborted) {
            // Released only once the thread has left the completion for good.
            if (!slot.hasThread || slot.threadReturned.load()) ReleaseSlot(&slot);
            continue;
        }
        int32_t status = kLkFsLoaderLoading;
        LkFsLoader_GetStatus(slot.loader, &status);
        if (status == kLkFsLoaderComplete) {
            if (slot.completion != nullptr) {
                if ((slot.callbackFlags & kFsoCallbackOnThread) != 0 &&
                    StartCompletionThread(&slot))
                    continue;
                if (slot.completion(slot.buffer, slot.request) == 0) continue;
            }
            ReleaseSlot(&slot);
        } else if (status == kLkFsLoaderStopped) {
            EndWithoutData(&slot, false);
        } else if (status == kLkFsLoaderError) {
            EndWithoutData(&slot, true);
        }
    }
}

}  // namespace

bool fsoInit(const FsoThreadParam* thread, uint32_t word) {
    if (gWork != nullptr) return false;
    LkFsInitialize();  // already running when the save utility brought it up first
    gWork = new FsoWork();
    if (!gWork->lock.Create()) {
        delete gWork;
        gWork = nullptr;
        return false;
    }
    if (thread != nullptr) gWork->threadParam = *thread;
    gWork->word = word;
    for (FsoLoaderSlot& slot : gWork->slots) {
        LkFsLoader_Create(&slot.loader);
        LkFsLoader_SetReadUnitSize(slot.loader, kLkFsDefaultReadUnit);
    }
    return true;
}

void fsoShutdown() {
    if (gWork == nullptr) return;
    std::vector<uint32_t> threads;
    {
        ServiceLock lock = Lock();
        for (FsoLoaderSlot& slot : gWork->slots) {
            if (!slot.hasThread) continue;
            int32_t calling = kFsoThreadCalling;
            slot.threadState.compare_exchange_strong(calling, kFsoThreadAborted);
            threads.push_back(slot.threadId);
            slot.hasThread = 0;
        }
    }
    // Joined without the lock: a completion may still be inside a service call.
    for (uint32_t threadId : threads)
        stmKernelWaitThreadEnd(&threadId);
    LkFsShutdown();
    {
        ServiceLock lock = Lock();
        for (FsoLoaderSlot& slot : gWork->slots) {
            DropThread(&slot);
            if (slot.flags != 0) FreeServiceBuffer(&slot);
        }
        for (FsoVolume& volume : gWork->volumes)
            std::free(volume.bindWork);
    }
    gWork->lock.Destroy();
    delete gWork;
    gWork = nullptr;
}

namespace {
// Stops the completion threads and the worker before the process's statics go.
struct ShutdownAtExit {
    ~ShutdownAtExit() { fsoShutdown(); }
} gShutdownAtExit;
}  // namespace

bool fsoLmIsExistPath(const char* path) {
    if (path == nullptr) return false;
    char host[kLkFsHostPathSize];
    char16_t wide[kLkFsHostPathSize];
    const char* mapped = ConvertDevicePath(path, host, wide) ? host : path;
    std::string hostPath;
    if (!HostPathFromCp932(mapped, &hostPath) || hostPath.empty()) return false;
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0;
}

namespace {

FsoVolume* FreeVolume() {
    for (FsoVolume& candidate : gWork->volumes)
        if (candidate.binder == nullptr) return &candidate;
    return nullptr;
}

// The volume's name: the archive's base name without folder and extension, empty
// when it does not fit.
void NameVolume(FsoVolume* volume, const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* colon = std::strrchr(path, ':');
    const char* base = path;
    for (const char* separator : {slash, backslash, colon})
        if (separator != nullptr && separator + 1 > base) base = separator + 1;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - base) : std::strlen(base);
    volume->name[0] = 0;
    if (length < kFsoVolumeNameSize) {
        std::memcpy(volume->name, base, length);
        volume->name[length] = 0;
    }
}

// Binds the archive into a binder of its own; null when it cannot be bound.
LkFsBinder* BindArchive(const char* path, uint32_t workSize, uint32_t extraWorkSize,
                        void** bindWork, uint32_t* bindId) {
    LkFsBinder* binder = nullptr;
    if (LkFsBinder_Create(&binder) != 0) return nullptr;
    uint64_t size = workSize;
    if (size == 0) {
        int32_t answer = 0;
        LkFsBinder_GetWorkSizeForBindCpk(nullptr, path, &answer);
        size = static_cast<uint64_t>(answer) + extraWorkSize;
    }
    void* work = std::calloc(1, static_cast<size_t>(size));
    bool bound = work != nullptr && LkFsBinder_BindCpk(binder, nullptr, path, work,
                                                       static_cast<int32_t>(size), bindId) == 0;
    while (bound) {
        int32_t status = kLkFsBinderError;
        LkFsBinder_GetStatus(*bindId, &status);
        if (status == kLkFsBinderComplete) break;
        if (status == kLkFsBinderError)
            bound = false;
        else
            SleepEx(10, FALSE);
    }
    if (!bound) {
        LkFsBinder_Destroy(binder);
        std::free(work);
        return nullptr;
    }
    *bindWork = work;
    return binder;
}

}  // namespace

bool fsoEntryArchive(int32_t volumeId, const char* path, uintptr_t, uint32_t workSize,
                     uint32_t extraWorkSize) {
    if (gWork == nullptr || path == nullptr) return false;
    if (!fsoLmIsExistPath(path)) {
        DebugPrint("fsoEntryArchive fsoLmIsExistPath false [%d:%s]\n", volumeId, path);
        return false;
    }
    {
        ServiceLock lock = Lock();
        if (FreeVolume() == nullptr) return false;
    }
    // The index is read and decoded outside the service lock: a slow or damaged
    // archive never holds up the frame's fsoUpdate or another thread's loads.
    void* bindWork = nullptr;
    uint32_t bindId = 0;
    LkFsBinder* binder = BindArchive(path, workSize, extraWorkSize, &bindWork, &bindId);
    ServiceLock lock = Lock();
    if (binder == nullptr) {
        gWork->errorFlag = 1;
        return false;
    }
    FsoVolume* volume = FreeVolume();
    if (volume == nullptr) {
        LkFsBinder_Destroy(binder);
        std::free(bindWork);
        return false;
    }
    volume->volumeId = volumeId;
    volume->binder = binder;
    volume->bindWork = bindWork;
    volume->bindId = bindId;
    NameVolume(volume, path);
    return true;
}

int32_t fsoIsEntryArchive(int32_t volumeId) {
    if (gWork == nullptr) return 0;
    ServiceLock lock = Lock();
    return FindVolume(volumeId) != nullptr ? 1 : 0;
}

LkFsBinder* fsoGetArchiveBinder(int32_t volumeId) {
    if (gWork == nullptr) return nullptr;
    ServiceLock lock = Lock();
    FsoVolume* volume = FindVolume(volumeId);
    return volume != nullptr ? volume->binder : nullptr;
}

uint64_t fsoGetFileSize(int32_t volumeId, const char* path, uintptr_t) {
    if (gWork == nullptr || path == nullptr) return 0;
    ServiceLock lock = Lock();
    FsoVolume* volume = FindVolume(volumeId);
    if (volume == nullptr) return 0;
    LkFsFileInfo info = {};
    uint8_t found = 0;
    LkFsBinder_Find(volume->binder, path, &info, &found);
    return found && info.decodedSize > 0 ? static_cast<uint64_t>(info.decodedSize) : 0;
}

FsoLoadRequest* fsoLoadFile(int32_t volumeId, const char* path, void* buffer,
                            const FsoCallbackBlock* block, int32_t priority) {
    if (gWork == nullptr) return nullptr;
    ServiceLock lock = Lock();
    return Queue(volumeId, path, buffer, block, priority, nullptr, nullptr);
}

bool fsoLoadFileHandleSafe(uintptr_t* handle, int32_t volumeId, const char* path, void* buffer,
                           const FsoCallbackBlock* block, int32_t priority) {
    if (gWork == nullptr) return false;
    ServiceLock lock = Lock();
    FsoLoadRequest* request = Queue(volumeId, path, buffer, block, priority, nullptr, nullptr);
    if (request == nullptr) return false;
    request->ownerHandle = handle;
    StoreHandleWord(handle, reinterpret_cast<uintptr_t>(request));
    return true;
}

bool fsoLoadFileHandleSafeAlloc(uintptr_t* handle, int32_t volumeId, const char* path,
                                FsoAlloc alloc, FsoFree free, const FsoCallbackBlock* block,
                                int32_t priority) {
    if (gWork == nullptr || alloc == nullptr || free == nullptr || block == nullptr ||
        block->completion == nullptr)
        return false;
    ServiceLock lock = Lock();
    FsoLoadRequest* request = Queue(volumeId, path, nullptr, block, priority, alloc, free);
    if (request == nullptr) return false;
    request->ownerHandle = handle;
    StoreHandleWord(handle, reinterpret_cast<uintptr_t>(request));
    return true;
}

FsoLoadRequest* fsoLoadAbort(FsoLoadRequest* request, int32_t wait) {
    if (gWork == nullptr || request == nullptr) return nullptr;
    ServiceLock lock = Lock();
    if (!request->inUse) return nullptr;
    FsoLoaderSlot* slot = SlotOf(request);
    if (slot != nullptr && slot->threadState.load() >= kFsoThreadCalling) {
        DebugPrint("fsoLoadAbort thread stop ...\n");
        // Ask the thread to stop calling; the slot and its buffer are released by
        // the update only after the thread has returned. The state is set before
        // the lock is let go: once it is, the update may release the slot and
        // hand it to another request, whose state must be left alone.
        slot->threadState = kFsoThreadAborted;
        // Waiting without the lock lets a completion that calls the service return.
        while (wait != 0 && slot->request == request && slot->hasThread &&
               !slot->threadReturned.load()) {
            lock.Unlock();
            SleepEx(1, FALSE);
            lock.Relock();
        }
        return request;
    }
    if (slot != nullptr) {
        // Waiting, the abort returns only once the worker is done with the buffer, so
        // that the caller may free it at once.
        const int result =
            wait != 0 ? LkFsLoader_StopAndWait(slot->loader) : LkFsLoader_Stop(slot->loader);
        if (result == 0)
            DebugPrint("fsoLoadAbort tbxFsLoader_Stop ok\n");
        else
            DebugPrint("fsoLoadAbort tbxFsLoader_Stop NG[%d]\n", result);
        ClearOwner(request);
        return nullptr;
    }
    ClearOwner(request);
    Unqueue(request);
    if (request->completion != nullptr) request->completion(nullptr, request);
    FreeRequest(request);
    DebugPrint("fsoLoadAbort taskOnly ok\n");
    return nullptr;
}

bool fsoUpdate() {
    if (gWork == nullptr) return false;
    ServiceLock lock = Lock();
    Dispatch();
    const uint32_t busy = BusySlots();
    Poll();
    // The loaders the poll released take the next requests now rather than a frame
    // later: a run of small loads (the fonts, the database's tables at start-up) then
    // costs a frame for each three, not two. The order and the priority rules are the
    // dispatch's own, the completions still run at the next update's poll, and a
    // request the dispatch could not start (its allocator refused) waits for the next
    // frame as before, since nothing was released for it.
    if (BusySlots() < busy) Dispatch();
    return true;
}

bool fsoIsLoadPending(int32_t priority) {
    if (gWork == nullptr) return false;
    ServiceLock lock = Lock();
    if (gWork->queueHead != nullptr && gWork->queueHead->priority <= priority) return true;
    for (const FsoLoaderSlot& slot : gWork->slots)
        if (slot.flags != 0 && slot.request != nullptr && slot.request->priority <= priority)
            return true;
    return false;
}

bool fsoIsAnyLoadPending() {
    if (gWork == nullptr) return false;
    ServiceLock lock = Lock();
    if (gWork->queueHead != nullptr) return true;
    for (const FsoLoaderSlot& slot : gWork->slots)
        if (slot.flags != 0) return true;
    return false;
}

bool fsoWaitForLoadEnd(uint32_t milliseconds) {
    if (gWork == nullptr) return false;
    bool reading = false;
    {
        ServiceLock lock = Lock();
        for (const FsoLoaderSlot& slot : gWork->slots)
            reading = reading || (slot.flags != 0 && slot.threadState.load() == kFsoThreadNone);
    }
    // Not under the service lock: the worker takes no lock of ours to end a load.
    return reading && LkFsWaitForLoadEnd(milliseconds);
}

// The request accessors take the lock when the service is up: completion threads
// call them while the main thread may be changing the same request.
namespace {
ServiceLock LockIfUp() {
    return ServiceLock(gWork != nullptr ? &gWork->lock : nullptr);
}
}  // namespace

int32_t fsoGetLoadPath(FsoLoadRequest* request, char* destination, size_t size) {
    if (request == nullptr || destination == nullptr || size == 0) return 0;
    ServiceLock lock = LockIfUp();
    std::snprintf(destination, size, "/%s", request->path);
    return 0;
}

uint64_t fsoGetLoadSize(FsoLoadRequest* request) {
    ServiceLock lock = LockIfUp();
    return request != nullptr ? request->size : 0;
}

void* fsoGetLoadBuffer(FsoLoadRequest* request) {
    ServiceLock lock = LockIfUp();
    return request != nullptr ? request->buffer : nullptr;
}

int32_t fsoGetLoadParam(FsoLoadRequest* request, int32_t index) {
    if (request == nullptr || index < 0 || index > 3) return 0;
    ServiceLock lock = LockIfUp();
    return request->param[index];
}

uintptr_t fsoGetLoadUserData(FsoLoadRequest* request, int32_t index) {
    if (request == nullptr || index < 0 || index > 3) return 0;
    ServiceLock lock = LockIfUp();
    return request->user[index];
}

int32_t fsoSetLoadUserData(FsoLoadRequest* request, int32_t index, uintptr_t value) {
    if (request == nullptr || index < 0 || index > 3) return 0;
    ServiceLock lock = LockIfUp();
    request->user[index] = value;
    return 1;
}

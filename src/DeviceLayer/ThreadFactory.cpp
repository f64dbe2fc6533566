/*
 * Runs kernel-style threads and lightweight mutexes on Win32 calls. A thread is created suspended
 * and entered in the factory's table by id, then started with its own copy of the argument. Its
 * records are freed by whoever takes them out of the table: the joiner, or the thread itself when
 * it ends with stmKernelExitDeleteThread. InitThreadFactory must succeed before threads can be
 * created. The mutex functions do not use the factory, and mtSafeObject is a thin layer over them.
 */
#include "DeviceLayer/ThreadFactory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "platform/base/TextConvert.h"

namespace {

constexpr size_t kBlockAlignment = 16;
// Multiplied by 1000 in stmKernelLockLwMutex, this gives 10,000,000,000 milliseconds, about 115
// days. That is more than 32 bits can hold, hence the 64-bit wait there.
constexpr uint32_t kSafeObjectWait = 10000000;

ThreadFactory* gThreadFactory = nullptr;

// Set by stmKernelExitDeleteThread and read by ExitDeleteGuard on the same thread; one thread's
// choice does not affect another.
thread_local bool tDeleteOnExit = false;

// These blocks come from the default aligned allocator hook under their names.
void* AllocBlock(size_t size, const char* name) {
    return gDefaultAllocHooks.aligned(size, kBlockAlignment, name);
}
void FreeBlock(void* block) {
    if (block) gDefaultAllocHooks.free(block);
}

// Closing the handle does not stop the thread, so a thread may free its own records this way. The
// argument copy may be null, which FreeBlock accepts.
void FreeThread(KernelThreadInfo* info) {
    CloseHandle(info->thread);
    FreeBlock(info->argumentCopy);
    FreeBlock(info);
}

// Takes the thread out of the table; the caller then owns its records.
KernelThreadInfo* TakeThread(uint32_t threadId) {
    if (!gThreadFactory) return nullptr;
    // Lookup and removal happen under one lock, so when a joiner and an ending thread both ask for
    // the same id, only one gets the records and they are freed once.
    std::lock_guard<std::mutex> guard(gThreadFactory->lock);
    auto found = gThreadFactory->threads.find(threadId);
    if (found == gThreadFactory->threads.end()) return nullptr;
    KernelThreadInfo* info = found->second;
    gThreadFactory->threads.erase(found);
    return info;
}

// Frees the records of a thread ending with stmKernelExitDeleteThread once its
// stack has unwound, unless a joiner took them first.
struct ExitDeleteGuard {
    // Holds the id and not the record pointer, because a joiner may already have taken the record.
    uint32_t threadId;
    ~ExitDeleteGuard() {
        if (!tDeleteOnExit) return;
        if (KernelThreadInfo* info = TakeThread(threadId)) FreeThread(info);
    }
};

DWORD KernelThreadMain(LPVOID parameter) {
    auto* info = static_cast<KernelThreadInfo*>(parameter);
    // The id is already filled in here, because the thread stays suspended until
    // stmKernelStartThread resumes it.
    ExitDeleteGuard guard{info->threadId};
    return static_cast<DWORD>(info->entry(info->argumentSize, info->argumentCopy));
}

}  // namespace

bool InitThreadFactory() {
    if (gThreadFactory) return true;
    void* block = AllocBlock(sizeof(ThreadFactory), "ThreadFactoryInstance");
    if (!block) return false;
    gThreadFactory = new (block) ThreadFactory();
    return true;
}

ThreadFactory* GetThreadFactory() {
    return gThreadFactory;
}

// Only three levels come out: 159 and below run above normal, 160 runs normal, 161 and above run
// below normal.
int KernelPriorityToWin32(int32_t priority) {
    if (priority < kKernelPriorityNormal) return THREAD_PRIORITY_ABOVE_NORMAL;
    if (priority == kKernelPriorityNormal) return THREAD_PRIORITY_NORMAL;
    return THREAD_PRIORITY_BELOW_NORMAL;
}

bool stmKernelCreateThread(uint32_t* threadId, const char* /*name*/, KernelThreadEntry entry,
                           uint32_t /*stackSize*/, int32_t priority) {
    if (!gThreadFactory || !threadId || !entry) return false;
    void* block = AllocBlock(sizeof(KernelThreadInfo), "KernelThreadInfo");
    if (!block) return false;
    auto* info = new (block) KernelThreadInfo{};
    info->copyArgument = 1;
    info->entry = entry;
    DWORD id = 0;
    // Suspended, so that the priority, the id and the table entry are in place before the entry
    // function can run.
    info->thread = CreateThread(nullptr, 0, KernelThreadMain, info, CREATE_SUSPENDED, &id);
    if (!info->thread) {
        // There is no handle or argument copy yet, so only the record itself is freed.
        FreeBlock(info);
        return false;
    }
    SetThreadPriority(info->thread, KernelPriorityToWin32(priority));
    info->threadId = id;
    {
        std::lock_guard<std::mutex> guard(gThreadFactory->lock);
        gThreadFactory->threads[id] = info;
    }
    *threadId = id;
    return true;
}

bool stmKernelStartThread(uint32_t* threadId, uint32_t argumentSize, const void* argument) {
    if (!gThreadFactory || !threadId) return false;
    if (argumentSize != 0 && !argument) return false;
    KernelThreadInfo* info;
    {
        // The lock covers only the lookup. The record is used after it is let go, so the caller
        // must not join this id from another thread meanwhile.
        std::lock_guard<std::mutex> guard(gThreadFactory->lock);
        auto found = gThreadFactory->threads.find(*threadId);
        if (found == gThreadFactory->threads.end()) return false;
        info = found->second;
    }
    // A second start would replace the argument copy that the running entry may still be using.
    if (info->started) return false;
    if (info->copyArgument) {
        void* copy = nullptr;
        if (argumentSize != 0) {
            copy = AllocBlock(argumentSize, "ThreadArgWork");
            if (!copy) return false;
            std::memcpy(copy, argument, argumentSize);
        }
        info->argumentSize = argumentSize;
        info->argumentCopy = copy;
    }
    // Once resumed, a thread that ends with stmKernelExitDeleteThread may free
    // its records at any moment, so nothing touches them after the resume.
    info->started = true;
    // On failure the record goes back to its unstarted state, so the start can be tried again and
    // a later join does not wait for a thread that never ran.
    if (ResumeThread(info->thread) == static_cast<DWORD>(-1)) {
        info->started = false;
        FreeBlock(info->argumentCopy);
        info->argumentCopy = nullptr;
        info->argumentSize = 0;
        return false;
    }
    return true;
}

void stmKernelWaitThreadEnd(uint32_t* threadId) {
    if (!threadId) return;
    KernelThreadInfo* info = TakeThread(*threadId);
    if (!info) return;
    // A thread that was never started is still suspended, and an endless wait on it would not
    // return. For a started one the wait comes before the free because the entry uses the argument
    // copy.
    if (info->started) WaitForSingleObject(info->thread, INFINITE);
    FreeThread(info);
}

void stmKernelExitDeleteThread(int32_t code) {
    // Must be set before ExitThread, which does not return.
    tDeleteOnExit = true;
    ExitThread(static_cast<DWORD>(code));
}

void stmKernelExitThread(int32_t code) {
    ExitThread(static_cast<DWORD>(code));
}

void stmKernelDelayThread(uint32_t microseconds) {
    // Division rounds down: 2500 microseconds sleeps 2 milliseconds, while 999 gives 0 and is
    // raised to 1.
    DWORD milliseconds = microseconds / 1000;
    SleepEx(milliseconds == 0 ? 1 : milliseconds, FALSE);
}

LwMutexWork* stmKernelCreateLwMutex(const char* name, uint32_t /*attributes*/) {
    auto* work = static_cast<LwMutexWork*>(AllocBlock(sizeof(LwMutexWork), "ThreadLwMutexWork"));
    if (!work) return nullptr;
    std::memset(work, 0, sizeof *work);
    // A name too long for the record is kept empty; it only serves diagnostics.
    if (name && !Utf8ToUtf16(work->name, sizeof work->name, name)) work->name[0] = u'\0';
    // The mutex is private to the process: its name is not handed on.
    work->mutex = CreateMutexW(nullptr, FALSE, nullptr);
    if (!work->mutex) {
        FreeBlock(work);
        return nullptr;
    }
    return work;
}

bool stmKernelLockLwMutex(LwMutexWork* mutex, uint32_t wait) {
    if (!mutex) return false;
    // The cast comes before the multiplication so the product is not cut to 32 bits. A wait of 0
    // tests the mutex and returns at once.
    return WaitForSingleObject64(mutex->mutex, uint64_t{wait} * 1000) == WAIT_OBJECT_0;
}

void stmKernelUnlockLwMutex(LwMutexWork* mutex) {
    // Must be called by the thread that holds the mutex, once for each successful lock, since a
    // Win32 mutex counts nested locks by its owner.
    if (mutex) ReleaseMutex(mutex->mutex);
}

void stmKernelDeleteLwMutex(LwMutexWork* mutex) {
    if (!mutex) return;
    CloseHandle(mutex->mutex);
    FreeBlock(mutex);
}

bool mtSafeObject::Create() {
    mutex = stmKernelCreateLwMutex("mtSafeObject", 2);
    return mutex != nullptr;
}

bool mtSafeObject::Lock() {
    return stmKernelLockLwMutex(mutex, kSafeObjectWait);
}

// The result is true even when there is no mutex, so it does not show that a lock was held.
bool mtSafeObject::Unlock() {
    stmKernelUnlockLwMutex(mutex);
    return true;
}

void mtSafeObject::Destroy() {
    stmKernelDeleteLwMutex(mutex);
    // With the pointer cleared, a later Lock returns false and a second Destroy does nothing.
    mutex = nullptr;
}

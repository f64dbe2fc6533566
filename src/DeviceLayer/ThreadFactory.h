// The handheld kernel's thread interface on the Win32 stand-in: threads with
// priorities on the handheld's scale, started with a copied argument block and
// joined by id, a microsecond sleep, and lightweight mutexes with a time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/win32/Win32Thread.h"

using KernelThreadEntry = int32_t (*)(uint32_t argumentSize, void* argument);

// Priorities of the handheld's scale: smaller is more urgent.
constexpr int32_t kKernelPriorityNormal = 160;

struct KernelThreadInfo {
    HANDLE thread;
    uint32_t threadId;
    uint8_t copyArgument;  // 1 from creation
    uint32_t argumentSize;
    void* argumentCopy;  // null when the size is 0
    KernelThreadEntry entry;
    bool started;
};

// The table of live threads by id. Threads ending with stmKernelExitDeleteThread
// take themselves out of it, so it has a lock of its own.
struct ThreadFactory {
    std::mutex lock;
    std::map<uint32_t, KernelThreadInfo*> threads;
};

// Creates the factory once (later calls answer true); false when it cannot be allocated.
bool InitThreadFactory();
// The factory, or null before InitThreadFactory.
ThreadFactory* GetThreadFactory();

// The Win32 priority that a thread of the handheld's priority runs at.
int KernelPriorityToWin32(int32_t priority);

// Creates a suspended thread and writes its id. The name and stack size are
// not used. False without the factory or when the thread cannot be made.
bool stmKernelCreateThread(uint32_t* threadId, const char* name, KernelThreadEntry entry,
                           uint32_t stackSize, int32_t priority);
// Copies exactly argumentSize bytes of the argument (no copy, and a null
// argument for the entry, when the size is 0) and starts the thread, which runs
// entry(size, copy). False when the id is unknown, the thread was started
// already, a size comes with a null argument, or the copy cannot be allocated.
bool stmKernelStartThread(uint32_t* threadId, uint32_t argumentSize, const void* argument);
// Waits for the thread to end and frees what it had. An unknown id does
// nothing; a thread that was never started is freed at once.
void stmKernelWaitThreadEnd(uint32_t* threadId);
// Ends the calling thread, which nobody joins: it leaves the table and its
// records are freed as it ends.
[[noreturn]] void stmKernelExitDeleteThread(int32_t code);
// Ends the calling thread, whose creator joins it with stmKernelWaitThreadEnd.
[[noreturn]] void stmKernelExitThread(int32_t code);
// Sleeps microseconds / 1000 milliseconds, at least 1.
void stmKernelDelayThread(uint32_t microseconds);

constexpr size_t kLwMutexNameBytes = 520;

struct LwMutexWork {
    HANDLE mutex;
    char16_t name[kLwMutexNameBytes / sizeof(char16_t)];  // kept for diagnostics
};

// A recursive in-process mutex, not owned at first; null when it cannot be
// made. The attributes are not used.
LwMutexWork* stmKernelCreateLwMutex(const char* name, uint32_t attributes);
// Waits at most wait x 1000 milliseconds (computed in 64 bits); true only when
// the mutex was obtained. False at once for a null mutex.
bool stmKernelLockLwMutex(LwMutexWork* mutex, uint32_t wait);
void stmKernelUnlockLwMutex(LwMutexWork* mutex);
// Frees a mutex that no thread holds or waits for.
void stmKernelDeleteLwMutex(LwMutexWork* mutex);

// The one-word lock object of the file service.
struct mtSafeObject {
    LwMutexWork* mutex;

    bool Create();
    // True when the lock was obtained; the wait is long enough that in any real
    // run it always is.
    bool Lock();
    bool Unlock();
    void Destroy();
};

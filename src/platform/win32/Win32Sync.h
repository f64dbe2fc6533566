// Kernel objects of the Win32 stand-in: handles, waits, mutexes, events and
// semaphores, over the C++ library. Every object is private to this process and
// unnamed: a name given at creation is accepted and not shared, except a mutex's
// (named mutexes: Win32Process.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/win32/Win32.h"

using LPCWSTR = const char16_t*;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// A time-out in milliseconds of the 64-bit wait that never ends.
constexpr uint64_t kInfiniteWait64 = UINT64_MAX;

struct Win32Waitable;
struct Win32Mutex;

// Every object behind a HANDLE derives from this, so CloseHandle can end any of them.
struct Win32KernelObject {
    virtual ~Win32KernelObject() = default;
    // The state a wait looks at, or null for objects that cannot be waited on.
    virtual Win32Waitable* AsWaitable() { return nullptr; }
    // The mutex behind the handle, or null for other objects.
    virtual Win32Mutex* AsMutex() { return nullptr; }
};

// An object with a signalled state. TryAcquire is called with `lock` held: it
// answers whether the object is signalled and takes what a successful wait
// takes (a mutex's ownership, a semaphore's count, an auto-reset event).
struct Win32Waitable {
    virtual ~Win32Waitable() = default;
    virtual bool TryAcquire() = 0;

    std::mutex lock;
    std::condition_variable changed;
};

// A recursive mutex: owned by one thread at a time, as often as it was acquired.
struct Win32Mutex final : Win32KernelObject, Win32Waitable {
    Win32Waitable* AsWaitable() override { return this; }
    Win32Mutex* AsMutex() override { return this; }
    bool TryAcquire() override;

    std::thread::id owner;
    uint32_t depth = 0;
};

BOOL CloseHandle(HANDLE handle);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The same with a 64-bit time-out; kInfiniteWait64 waits without one.
DWORD WaitForSingleObject64(HANDLE handle, uint64_t milliseconds);

// A recursive mutex owned by one thread at a time. Ownership is not given up
// when the owning thread ends, so waits never answer WAIT_ABANDONED. With a name,
// the mutex is shared as CreateNamedMutexW (Win32Process.h) describes.
HANDLE CreateMutexW(void* attributes, BOOL initialOwner, LPCWSTR name);
// FALSE when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateEventW(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphoreW(void* attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
// FALSE (and no change) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

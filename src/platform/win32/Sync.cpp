/*
 * Implements events, semaphores and mutexes as objects behind Win32 handles, and the waits on
 * them. A wait finds the object's Win32Waitable side and calls its TryAcquire under the object's
 * lock, first directly and then as the predicate of its condition variable. The calls that signal
 * or release change the state under that same lock and notify after letting go of it. A handle
 * holds the address of the Win32KernelObject base, so conversions in both directions must go
 * through that type.
 */
#include <chrono>
#include <new>
#include <thread>

#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Sync.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longer time-outs than this (about 34 years) are waited on as if infinite,
// so the deadline never overflows the clock.
constexpr uint64_t kLongestFiniteWait = uint64_t{1} << 40;

struct Event final : Win32KernelObject, Win32Waitable {
    Win32Waitable* AsWaitable() override { return this; }
    bool TryAcquire() override {
        if (!signalled) return false;
        // The wait that gets through uses up an auto-reset event, so one SetEvent lets one wait
        // pass. A manual-reset event stays signalled until ResetEvent.
        if (!manualReset) signalled = false;
        return true;
    }

    bool manualReset = false;
    bool signalled = false;
};

struct Semaphore final : Win32KernelObject, Win32Waitable {
    Win32Waitable* AsWaitable() override { return this; }
    bool TryAcquire() override {
        if (count == 0) return false;
        --count;
        return true;
    }

    LONG count = 0;
    LONG maximum = 0;
};

template <typename T>
T* ObjectOf(HANDLE handle) {
    // The void pointer must first become the base type it was made from; only then can
    // dynamic_cast find the real type. A handle to another kind of object gives null.
    return handle ? dynamic_cast<T*>(static_cast<Win32KernelObject*>(handle)) : nullptr;
}

}  // namespace

bool Win32Mutex::TryAcquire() {
    std::thread::id self = std::this_thread::get_id();
    // A depth of 0 means free, whatever owner says. The owner may acquire again and must then
    // release as many times as it acquired.
    if (depth != 0 && owner != self) return false;
    owner = self;
    ++depth;
    return true;
}

BOOL CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    // The object behind the handle goes at once, so no other thread may be waiting on this handle
    // or using it.
    delete static_cast<Win32KernelObject*>(handle);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // INFINITE has to be translated: taken as a 64-bit count it would be a finite wait of about
    // 49.7 days.
    return WaitForSingleObject64(handle, milliseconds == INFINITE ? kInfiniteWait64 : milliseconds);
}

DWORD WaitForSingleObject64(HANDLE handle, uint64_t milliseconds) {
    if (!handle) return WAIT_FAILED;
    Win32Waitable* object = static_cast<Win32KernelObject*>(handle)->AsWaitable();
    if (!object) return WAIT_FAILED;

    std::unique_lock<std::mutex> lock(object->lock);
    // Tried before looking at the time-out, so a wait of 0 milliseconds polls the object and still
    // acquires it when it is available.
    if (object->TryAcquire()) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds > kLongestFiniteWait) {
        // A woken thread tries to acquire under the lock and sleeps on if another waiter was
        // quicker or the wake-up was spurious.
        object->changed.wait(lock, [&] { return object->TryAcquire(); });
        return WAIT_OBJECT_0;
    }
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    return object->changed.wait_until(lock, deadline, [&] { return object->TryAcquire(); })
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
}

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name) {
    if (name && name[0]) return CreateNamedMutexW(initialOwner, name);
    auto* mutex = new (std::nothrow) Win32Mutex();
    // No lock is needed yet, as no other thread can know the new mutex.
    if (mutex && initialOwner) mutex->TryAcquire();
    return static_cast<Win32KernelObject*>(mutex);
}

BOOL ReleaseMutex(HANDLE handle) {
    Win32Mutex* mutex = handle ? static_cast<Win32KernelObject*>(handle)->AsMutex() : nullptr;
    if (!mutex) return FALSE;
    {
        std::lock_guard<std::mutex> guard(mutex->lock);
        if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) return FALSE;
        // An inner release, say from depth 2 to 1, keeps the mutex owned and wakes nobody.
        if (--mutex->depth != 0) return TRUE;
        mutex->owner = {};
    }
    // One waiter is enough, since only one thread can take the mutex.
    mutex->changed.notify_one();
    return TRUE;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
    auto* event = new (std::nothrow) Event();
    if (event) {
        event->manualReset = manualReset != FALSE;
        event->signalled = initialState != FALSE;
    }
    return static_cast<Win32KernelObject*>(event);
}

BOOL SetEvent(HANDLE handle) {
    Event* event = ObjectOf<Event>(handle);
    if (!event) return FALSE;
    {
        std::lock_guard<std::mutex> guard(event->lock);
        event->signalled = true;
    }
    // Wakes everyone because a manual-reset event lets them all through; with an auto-reset event
    // one acquires and the rest go back to waiting.
    event->changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    Event* event = ObjectOf<Event>(handle);
    if (!event) return FALSE;
    std::lock_guard<std::mutex> guard(event->lock);
    event->signalled = false;
    return TRUE;
}

HANDLE CreateSemaphoreW(void*, LONG initialCount, LONG maximumCount, LPCWSTR) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    auto* semaphore = new (std::nothrow) Semaphore();
    if (semaphore) {
        semaphore->count = initialCount;
        semaphore->maximum = maximumCount;
    }
    return static_cast<Win32KernelObject*>(semaphore);
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount) {
    Semaphore* semaphore = ObjectOf<Semaphore>(handle);
    if (!semaphore || releaseCount <= 0) return FALSE;
    {
        std::lock_guard<std::mutex> guard(semaphore->lock);
        // Added in 64 bits, as a count of 1 plus a release of 2147483647 would overflow LONG. A
        // refused release changes neither the count nor *previousCount.
        if (int64_t{semaphore->count} + releaseCount > semaphore->maximum) return FALSE;
        if (previousCount) *previousCount = semaphore->count;
        semaphore->count += releaseCount;
    }
    semaphore->changed.notify_all();
    return TRUE;
}

/*
 * Runs Win32 threads on detached std::threads and provides the sleep calls. CreateThread builds a
 * ThreadHandle whose ThreadRecord is shared with the running thread, and Launch starts Run on it,
 * at once or later from ResumeThread if it was created suspended. Run notes the system id, calls
 * the start routine, then stores the exit code and sets ended, the flag that a wait on the handle
 * tests. Because the thread holds its own reference to the record, closing the handle does not
 * stop it. The record's lock guards the fields that change after the launch.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "platform/win32/Win32Thread.h"

namespace {

// Starts at 1 because 0 in tThreadId means that no id has been given yet.
std::atomic<DWORD> gNextThreadId{1};
std::atomic<Win32SleepHook> gSleepHook{nullptr};

thread_local DWORD tThreadId = 0;
// Tells ExitThread whether Run is on this thread's stack to catch its exception.
thread_local bool tMadeByCreateThread = false;

// Thrown by ExitThread and caught where the thread began, so that the stack
// unwinds as it does when the start routine returns.
struct ThreadExit {
    DWORD code;
};

// What the thread and its handle share; the last of the two frees it.
struct ThreadRecord final : Win32Waitable {
    // Unlike an auto-reset event, a finished thread is not used up by a wait: ended stays true, so
    // later waits succeed as well.
    bool TryAcquire() override { return ended; }

    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    DWORD id = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    pid_t systemId = 0;  // set once the thread runs
    int baseNice = 0;    // the nice value the thread began with
    bool launched = false;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct ThreadHandle final : Win32KernelObject {
    Win32Waitable* AsWaitable() override { return record.get(); }
    std::shared_ptr<ThreadRecord> record;
};

ThreadRecord* RecordOf(HANDLE handle) {
    auto* thread =
        handle ? dynamic_cast<ThreadHandle*>(static_cast<Win32KernelObject*>(handle)) : nullptr;
    return thread ? thread->record.get() : nullptr;
}

// The Win32 scale runs the other way round from nice values, which count from
// the thread's own start; a refused raise leaves the thread where it is.
// Called with record.lock held.
void ApplyPriority(const ThreadRecord& record) {
    // Before Run has stored the id there is nothing to act on, and setpriority would take 0 as the
    // caller. Run applies the stored priority itself, so an early request is not lost.
    if (record.systemId == 0) return;
    // With baseNice 0, priority 2 gives nice -2. With baseNice 10, priority -15 gives 25, which is
    // clamped to 19.
    int nice = std::clamp(record.baseNice - record.priority, -20, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(record.systemId), nice);
}

void Run(const std::shared_ptr<ThreadRecord>& record) {
    tThreadId = record->id;
    tMadeByCreateThread = true;
    {
        // The launching call still holds this lock, so the new thread waits here until launched
        // has been set.
        std::lock_guard<std::mutex> guard(record->lock);
        record->systemId = gettid();
        // A nice value of -1 is valid and is also the error return, so only errno, cleared
        // beforehand, tells them apart.
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, 0);
        record->baseNice = errno == 0 ? nice : 0;
        if (record->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(*record);
    }
    DWORD code;
    // Only ThreadExit is caught; another exception that escapes the start routine leaves Run and
    // terminates the process.
    try {
        code = record->start(record->parameter);
    } catch (const ThreadExit& exit) {
        code = exit.code;
    }
    {
        // Code and flag change under one lock, so whoever sees ended also finds the final exit
        // code.
        std::lock_guard<std::mutex> guard(record->lock);
        record->exitCode = code;
        record->ended = true;
    }
    record->changed.notify_all();
}

// Called with record->lock held.
bool Launch(const std::shared_ptr<ThreadRecord>& record) {
    try {
        std::thread(Run, record).detach();
    } catch (const std::system_error&) {
        return false;
    }
    record->launched = true;
    return true;
}

}  // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId) {
    if (!start) return nullptr;
    auto* handle = new (std::nothrow) ThreadHandle();
    if (!handle) return nullptr;
    handle->record = std::make_shared<ThreadRecord>();
    ThreadRecord& record = *handle->record;
    record.start = start;
    record.parameter = parameter;
    record.id = gNextThreadId.fetch_add(1);
    if (!(flags & CREATE_SUSPENDED)) {
        std::lock_guard<std::mutex> guard(record.lock);
        if (!Launch(handle->record)) {
            delete handle;
            return nullptr;
        }
    }
    if (threadId) *threadId = record.id;
    return static_cast<Win32KernelObject*>(handle);
}

DWORD ResumeThread(HANDLE handle) {
    auto* thread =
        handle ? dynamic_cast<ThreadHandle*>(static_cast<Win32KernelObject*>(handle)) : nullptr;
    if (!thread) return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(thread->record->lock);
    // The result is the suspend count before the call: 1 for the call that launches the thread, 0
    // once it is running. If the launch fails, launched stays false and a later call can try
    // again.
    if (thread->record->launched) return 0;
    return Launch(thread->record) ? 1 : static_cast<DWORD>(-1);
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    ThreadRecord* record = RecordOf(handle);
    if (!record) return FALSE;
    std::lock_guard<std::mutex> guard(record->lock);
    record->priority = priority;
    // Once the thread has ended, the system may give its id to another thread, which must not be
    // reprioritised.
    if (!record->ended) ApplyPriority(*record);
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    ThreadRecord* record = RecordOf(handle);
    if (!record) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(record->lock);
    return record->priority;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
    ThreadRecord* record = RecordOf(handle);
    if (!record || !exitCode) return FALSE;
    std::lock_guard<std::mutex> guard(record->lock);
    *exitCode = record->exitCode;
    return TRUE;
}

void ExitThread(DWORD exitCode) {
    // Outside Run nothing would catch the exception, so the process ends here.
    if (!tMadeByCreateThread) std::terminate();
    // Destructors on the stack run on the way out. A catch (...) in the start routine must
    // rethrow, or the thread carries on.
    throw ThreadExit{exitCode};
}

DWORD GetCurrentThreadId() {
    // Threads not started by CreateThread, such as the main one, get their id the first time they
    // ask.
    if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
    return tThreadId;
}

void Sleep(DWORD milliseconds) {
    SleepEx(milliseconds, FALSE);
}

DWORD SleepEx(DWORD milliseconds, BOOL) {
    // Loaded once, so a hook removed meanwhile cannot leave a null call. The hook replaces the
    // whole sleep, an INFINITE one included.
    if (Win32SleepHook hook = gSleepHook.load()) {
        hook(milliseconds);
        return 0;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

void SetWin32SleepHook(Win32SleepHook hook) {
    gSleepHook.store(hook);
}

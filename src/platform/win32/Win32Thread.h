// Threads of the Win32 stand-in over the C++ library: created running or
// suspended, with a priority, waited on through their handle (Win32Sync.h),
// ended by returning from their start routine or with ExitThread.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Sync.h"

using LPVOID = void*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The stack size is not used: every thread gets the default stack. Null when
// the thread cannot be made. The thread's handle is signalled once it has ended.
HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
// Starts a suspended thread: the previous suspend count (1, or 0 when it was
// running already), (DWORD)-1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
// The priority is kept as given and applied to the thread as far as the
// system lets an unprivileged process (a lower priority always, a higher one
// only with the right to raise it).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE until the thread has ended, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Ends the calling thread, which must have been made by CreateThread: its
// stack unwinds (destructors run) and the code becomes its exit code.
[[noreturn]] void ExitThread(DWORD exitCode);
// Ids are unique in the process and never 0; a thread not made by CreateThread
// gets one the first time it asks.
DWORD GetCurrentThreadId();

void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);

// Tests replace the sleep with a function of their own (null restores it), so
// that nothing waits for wall time.
using Win32SleepHook = void (*)(DWORD milliseconds);
void SetWin32SleepHook(Win32SleepHook hook);

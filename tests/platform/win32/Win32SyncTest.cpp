/*
 * Exercises the Win32-style mutex, event, semaphore and thread calls and checks the wait results,
 * return values and counts they give. WaitElsewhere supplies a second thread for the ownership
 * checks, since a mutex wait by the owner itself succeeds at once. The thread test hands a Probe
 * to a new thread and reads back what it noted, and the sleep test collects its values through a
 * global pointer. Zero or short time-outs turn a wait that would block into a WAIT_TIMEOUT that
 * can be checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"

namespace {

// Runs a wait on another thread and gives back its result.
DWORD WaitElsewhere(HANDLE handle, uint64_t milliseconds) {
    DWORD result = 0;
    // The join keeps the captured locals alive while the thread uses them and puts the write of
    // result before its read. A mutex won here is left with an owner that has ended.
    std::thread([&] { result = WaitForSingleObject64(handle, milliseconds); }).join();
    return result;
}

TEST(Win32Mutex, IsRecursiveAndOwnedByOneThread) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"name is not shared");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    // The owner's second wait succeeds and takes the depth to two, so two releases are needed
    // below and a third returns FALSE.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitElsewhere(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitElsewhere(mutex, 20), WAIT_TIMEOUT);
    BOOL releasedElsewhere = TRUE;
    std::thread([&] { releasedElsewhere = ReleaseMutex(mutex); }).join();
    EXPECT_FALSE(releasedElsewhere);

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitElsewhere(mutex, 0), WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitElsewhere(mutex, 0), WAIT_OBJECT_0);  // that thread ended holding it
    EXPECT_TRUE(CloseHandle(mutex));

    HANDLE owned = CreateMutexW(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitElsewhere(owned, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(owned));
    CloseHandle(owned);
}

TEST(Win32Mutex, AWaitEndsWhenTheOwnerReleases) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(held);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex);
    });
    // Waiting for held first makes sure the owner thread has the mutex; otherwise this thread
    // could take it and the 10 ms wait below would not time out.
    ASSERT_EQ(WaitForSingleObject(held, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_TIMEOUT);
    SetEvent(release);
    // A time-out far beyond 32 bits of milliseconds is a long wait, not a wrapped short one.
    EXPECT_EQ(WaitForSingleObject64(mutex, uint64_t{10000000} * 1000), WAIT_OBJECT_0);
    owner.join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(release);
    CloseHandle(held);
    CloseHandle(mutex);
}

TEST(Win32Event, ResetsAutomaticallyOrByHand) {
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    SetEvent(automatic);
    EXPECT_EQ(WaitElsewhere(automatic, 10), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A manual-reset event stays set after a successful wait, so even an endless wait returns at
    // once. If the wait before had reset it, the test would hang here.
    EXPECT_EQ(WaitForSingleObject64(manual, kInfiniteWait64), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(Win32Semaphore, CountsUpToItsMaximum) {
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    // The release above took the count from 0 to 2, and one more would make 3, past the maximum.
    // The refused call adds nothing: two waits succeed below and the third times out.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    CloseHandle(semaphore);
}

TEST(Win32Handles, BadHandlesFail) {
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(ReleaseMutex(event));
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
    EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
    EXPECT_EQ(GetThreadPriority(event), THREAD_PRIORITY_ERROR_RETURN);
    CloseHandle(event);
}

// A start routine that notes what it saw and ends through ExitThread from a
// nested call, after which nothing of it runs.
struct Probe {
    // Stays 0 until the thread runs, which shows that a suspended thread has not started. The
    // fields are atomic because one thread writes them and another reads them.
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> unwound{false};
    std::atomic<bool> pastExit{false};
};

struct UnwindMarker {
    Probe* probe;
    // Set when ProbeMain's locals are destroyed, so it shows that ExitThread unwinds the stack of
    // the thread it ends.
    ~UnwindMarker() { probe->unwound = true; }
};

[[noreturn]] void EndHere(DWORD code) {
    ExitThread(code);
}

DWORD ProbeMain(LPVOID parameter) {
    auto* probe = static_cast<Probe*>(parameter);
    probe->ranOn = GetCurrentThreadId();
    UnwindMarker marker{probe};
    EndHere(42);
    probe->pastExit = true;
    return 0;
}

DWORD ReturnSeven(LPVOID) {
    return 7;
}

TEST(Win32Thread, RunsOnceResumedAndEndsWithItsCode) {
    Probe probe;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ProbeMain, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    EXPECT_EQ(probe.ranOn.load(), 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
    // The result is the suspend count before the call: 1 for a thread created suspended, and 0
    // below once it has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    // The thread writes to probe on this stack, so it has to end before the test returns.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_EQ(probe.ranOn.load(), id);
    EXPECT_TRUE(probe.unwound);
    EXPECT_FALSE(probe.pastExit);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);

    // Closing the handle of a running thread lets it run to its end.
    HANDLE running = CreateThread(nullptr, 0, ReturnSeven, nullptr, 0, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(CloseHandle(running));
}

// The hook is passed just the milliseconds, so it finds the vector through this pointer, which
// must be set before the hook is installed.
std::vector<DWORD>* gSlept = nullptr;
void RecordSleep(DWORD milliseconds) {
    gSlept->push_back(milliseconds);
}

TEST(Win32Thread, SleepsGoThroughTheHook) {
    std::vector<DWORD> slept;
    gSlept = &slept;
    SetWin32SleepHook(RecordSleep);
    Sleep(5);
    SleepEx(16, FALSE);
    // The hook comes out before slept leaves scope, since a later Sleep would still write through
    // gSlept.
    SetWin32SleepHook(nullptr);
    EXPECT_EQ(slept, (std::vector<DWORD>{5, 16}));
}

}  // namespace

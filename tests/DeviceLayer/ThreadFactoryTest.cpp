/*
 * Exercises the threads and lightweight mutexes of the device layer through their create, start,
 * wait and delete calls. The thread tests create a record, start it with an argument block, wait
 * for its end and then look the id up in the factory's table. What an entry function saw comes
 * back through the global gSeen, which is reset before the start and read after the wait. The
 * mutex tests try the lock from a second thread, because the owner's own further locks succeed.
 */
#include "DeviceLayer/ThreadFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class ThreadFactoryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitThreadFactory()); }

    // Looks the id up under the factory's lock, which is released on return, so the record may be
    // read only while nothing can free it, as before the thread is started.
    static KernelThreadInfo* Find(uint32_t id) {
        ThreadFactory* factory = GetThreadFactory();
        std::lock_guard<std::mutex> guard(factory->lock);
        auto found = factory->threads.find(id);
        return found == factory->threads.end() ? nullptr : found->second;
    }
};

// What the entries saw, for the test to check after the join.
struct Seen {
    uint32_t size = 0;
    void* argument = nullptr;
    unsigned char bytes[16] = {};
    bool pastExit = false;
};
Seen gSeen;

int32_t Observe(uint32_t size, void* argument) {
    gSeen.size = size;
    gSeen.argument = argument;
    if (argument) std::memcpy(gSeen.bytes, argument, std::min<size_t>(size, sizeof gSeen.bytes));
    return 0;
}

int32_t ExitEarly(uint32_t, void*) {
    stmKernelExitThread(3);
    gSeen.pastExit = true;
    return 0;
}

// Has no return statement, as the exit call does not come back.
int32_t ExitAndDelete(uint32_t, void*) {
    stmKernelExitDeleteThread(0);
}

TEST_F(ThreadFactoryTest, MapsPrioritiesAroundNormal) {
    // Smaller numbers are more urgent: 160 is normal, and a step to 161 already counts as below
    // normal, as 159 counts as above.
    const int32_t cases[][2] = {{128, THREAD_PRIORITY_ABOVE_NORMAL},
                                {159, THREAD_PRIORITY_ABOVE_NORMAL},
                                {160, THREAD_PRIORITY_NORMAL},
                                {161, THREAD_PRIORITY_BELOW_NORMAL},
                                {172, THREAD_PRIORITY_BELOW_NORMAL}};
    for (const auto& c : cases) {
        uint32_t id = 0;
        ASSERT_TRUE(stmKernelCreateThread(&id, "PriorityThread", Observe, 0, c[0]));
        KernelThreadInfo* info = Find(id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->threadId, id);
        EXPECT_EQ(info->copyArgument, 1);
        EXPECT_EQ(GetThreadPriority(info->thread), c[1]) << c[0];
        ASSERT_TRUE(stmKernelStartThread(&id, 0, nullptr));
        stmKernelWaitThreadEnd(&id);
        EXPECT_EQ(Find(id), nullptr);
    }
}

TEST_F(ThreadFactoryTest, StartsWithACopyOfExactlyTheArgument) {
    unsigned char block[12];
    for (int i = 0; i < 12; ++i)
        block[i] = static_cast<unsigned char>(0xA0 + i);
    uint32_t id = 0;
    ASSERT_TRUE(stmKernelCreateThread(&id, "CopyThread", Observe, 0, 160));
    gSeen = Seen{};
    ASSERT_TRUE(stmKernelStartThread(&id, 7, block));
    EXPECT_FALSE(stmKernelStartThread(&id, 7, block));  // started once only
    stmKernelWaitThreadEnd(&id);
    EXPECT_EQ(gSeen.size, 7u);
    EXPECT_NE(gSeen.argument, block);
    EXPECT_EQ(std::memcmp(gSeen.bytes, block, 7), 0);

    ASSERT_TRUE(stmKernelCreateThread(&id, "NoArgument", Observe, 0, 160));
    // A size without a block is refused and the thread stays startable, so the start with size 0
    // below succeeds on the same id.
    EXPECT_FALSE(stmKernelStartThread(&id, 4, nullptr));
    gSeen = Seen{};
    // Preset to a non-null value, so the null found later must have been written by Observe.
    gSeen.argument = block;
    ASSERT_TRUE(stmKernelStartThread(&id, 0, block));
    stmKernelWaitThreadEnd(&id);
    EXPECT_EQ(gSeen.size, 0u);
    EXPECT_EQ(gSeen.argument, nullptr);
}

TEST_F(ThreadFactoryTest, JoinsAndForgetsThreads) {
    uint32_t id = 0;
    ASSERT_TRUE(stmKernelCreateThread(&id, "ExitThread", ExitEarly, 0, 160));
    gSeen = Seen{};
    ASSERT_TRUE(stmKernelStartThread(&id, 0, nullptr));
    stmKernelWaitThreadEnd(&id);
    EXPECT_FALSE(gSeen.pastExit);
    EXPECT_EQ(Find(id), nullptr);
    stmKernelWaitThreadEnd(&id);  // no longer known: returns at once
    EXPECT_FALSE(stmKernelStartThread(&id, 0, nullptr));

    uint32_t unknown = 0xFFFFFFF0u;
    stmKernelWaitThreadEnd(&unknown);

    // A thread that was never started is freed without waiting for it.
    ASSERT_TRUE(stmKernelCreateThread(&id, "NeverStarted", Observe, 0, 160));
    stmKernelWaitThreadEnd(&id);
    EXPECT_EQ(Find(id), nullptr);
}

TEST_F(ThreadFactoryTest, ExitDeleteLeavesNothingBehind) {
    std::vector<uint32_t> ids(4);
    unsigned char argument[32] = {1};
    for (uint32_t& id : ids) {
        ASSERT_TRUE(stmKernelCreateThread(&id, "Detached", ExitAndDelete, 0, 161));
        ASSERT_TRUE(stmKernelStartThread(&id, sizeof argument, argument));
    }
    // The threads take themselves out of the table; the leak checker at exit
    // sees whether their records and argument copies were freed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t id : ids) {
        // The deadline is shared by the four ids, so a stuck thread fails the test after ten
        // seconds instead of hanging it.
        while (Find(id) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Find(id), nullptr);
    }
}

std::vector<DWORD>* gSlept = nullptr;
void RecordSleep(DWORD milliseconds) {
    gSlept->push_back(milliseconds);
}

TEST_F(ThreadFactoryTest, DelaysInWholeMillisecondsOfAtLeastOne) {
    std::vector<DWORD> slept;
    gSlept = &slept;
    SetWin32SleepHook(RecordSleep);
    // Microseconds are divided by 1000 with the fraction dropped, then raised to at least 1: 999
    // gives 0 and so 1, 16666 gives 16.
    for (uint32_t us : {0u, 100u, 999u, 1000u, 16666u, 4000000000u})
        stmKernelDelayThread(us);
    SetWin32SleepHook(nullptr);
    EXPECT_EQ(slept, (std::vector<DWORD>{1, 1, 1, 1, 16, 4000000}));
}

bool LockElsewhere(LwMutexWork* mutex, uint32_t wait) {
    bool locked = false;
    // Joined before returning, so the lambda's references to the locals stay valid and a lock that
    // was taken has been given back.
    std::thread([&] {
        locked = stmKernelLockLwMutex(mutex, wait);
        if (locked) stmKernelUnlockLwMutex(mutex);
    }).join();
    return locked;
}

TEST_F(ThreadFactoryTest, LightweightMutexesTimeOut) {
    EXPECT_FALSE(stmKernelLockLwMutex(nullptr, 16000));
    stmKernelUnlockLwMutex(nullptr);

    LwMutexWork* mutex = stmKernelCreateLwMutex("MessageManager", 0);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(std::u16string(mutex->name), u"MessageManager");
    EXPECT_TRUE(stmKernelLockLwMutex(mutex, 0));
    EXPECT_TRUE(stmKernelLockLwMutex(mutex, 16000));  // recursive
    EXPECT_FALSE(LockElsewhere(mutex, 0));
    // The mutex was locked twice, so after this first unlock it is still held and another thread
    // still fails.
    stmKernelUnlockLwMutex(mutex);
    EXPECT_FALSE(LockElsewhere(mutex, 0));
    stmKernelUnlockLwMutex(mutex);
    EXPECT_TRUE(LockElsewhere(mutex, 0));

    // Two mutexes of one name are two mutexes.
    LwMutexWork* other = stmKernelCreateLwMutex("MessageManager", 0);
    EXPECT_TRUE(stmKernelLockLwMutex(mutex, 0));
    EXPECT_TRUE(LockElsewhere(other, 0));
    stmKernelUnlockLwMutex(mutex);
    stmKernelDeleteLwMutex(other);
    stmKernelDeleteLwMutex(mutex);

    // A name too long for the record leaves the name empty, but the mutex is still created.
    std::string longName(600, 'n');
    LwMutexWork* unnamed = stmKernelCreateLwMutex(longName.c_str(), 0);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->name[0], u'\0');
    stmKernelDeleteLwMutex(unnamed);
}

TEST_F(ThreadFactoryTest, SafeObjectLocksRecursively) {
    // The braces zero the object, so Lock finds no mutex and answers false.
    mtSafeObject lock{};
    EXPECT_FALSE(lock.Lock());  // not created
    ASSERT_TRUE(lock.Create());
    EXPECT_EQ(std::u16string(lock.mutex->name), u"mtSafeObject");
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Lock());
    EXPECT_FALSE(LockElsewhere(lock.mutex, 0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(LockElsewhere(lock.mutex, 0));
    lock.Destroy();
    EXPECT_EQ(lock.mutex, nullptr);
}

}  // namespace

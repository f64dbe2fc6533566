/*
 * Drives the message ring by hand: tests write records and indices straight into the manager,
 * dispatch, then look at the calls made, the records left and the lock. Handlers are plain
 * functions without a context of their own, so they report through gCalls, which SetUp points at
 * the fixture's vector.
 */
#include "SystemLayer/highend/zel/MessageManager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "DeviceLayer/ThreadFactory.h"

namespace {

struct Call {
    uintptr_t p1, argument, p2, p3, p4;
    bool operator==(const Call&) const = default;
};
std::vector<Call>* gCalls = nullptr;

void Handler(uintptr_t p1, uintptr_t argument, uintptr_t p2, uintptr_t p3, uintptr_t p4) {
    gCalls->push_back({p1, argument, p2, p3, p4});
}

// Tried from another thread, because a lock still held by this one might let its owner in again
// and look free. The join comes before the result is read.
bool LockIsFree(MessageManager* manager) {
    bool locked = false;
    std::thread([&] {
        locked = stmKernelLockLwMutex(manager->lock, 0);
        if (locked) stmKernelUnlockLwMutex(manager->lock);
    }).join();
    return locked;
}

class MessageManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateMessageManager(4));
        manager = GetMessageManager();
        manager->handlers.clear();
        gCalls = &calls;
    }

    MessageManager* manager = nullptr;
    std::vector<Call> calls;
};

TEST_F(MessageManagerTest, AnEmptyQueueCallsNothing) {
    EXPECT_EQ(manager->capacity, 4u);
    // Registered so that a mistaken dispatch would leave a trace in calls.
    manager->handlers.push_back({1, Handler, 99, 0});
    DispatchMessageManager();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(manager->readIndex, 0u);
    EXPECT_TRUE(LockIsFree(manager));
}

TEST_F(MessageManagerTest, AFullRingGoesToTheHandlersOfEachId) {
    manager->handlers.push_back({7, Handler, 100, 0});
    manager->handlers.push_back({8, Handler, 200, 0});
    manager->handlers.push_back({7, Handler, 300, 0});
    // Three records (a full ring of four) that wrap round its end.
    manager->readIndex = 2;
    // Equal indices mean empty, so one slot stays unused: a ring of 4 is full with 3 records, here
    // in slots 2, 3 and 0.
    manager->writeIndex = 1;
    const uint32_t ids[] = {7, 9, 8};
    for (uint32_t i = 0; i < 3; ++i) {
        MsgInfo& record = manager->records[(2 + i) % 4];
        record = MsgInfo{5, ids[i], {i * 10 + 1, i * 10 + 2, i * 10 + 3, i * 10 + 4}, {77, 88}};
    }
    DispatchMessageManager();
    // Id 7 reaches both its handlers in registration order, id 9 has none and is dropped, and id 8
    // carries 21 to 24.
    EXPECT_EQ(calls,
              (std::vector<Call>{{1, 100, 2, 3, 4}, {1, 300, 2, 3, 4}, {21, 200, 22, 23, 24}}));
    EXPECT_EQ(manager->readIndex, 1u);
    for (uint32_t slot : {2u, 3u, 0u}) {
        const MsgInfo& record = manager->records[slot];
        EXPECT_EQ(record.lead, 0u);
        EXPECT_EQ(record.id, 0u);
        EXPECT_EQ(record.parameters[3], 0u);
        // Dispatch clears lead, id and parameters but leaves extra as it was.
        EXPECT_EQ(record.extra[0], 77u);
    }
    EXPECT_TRUE(LockIsFree(manager));

    calls.clear();
    DispatchMessageManager();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MessageManagerTest, RefusesAnEmptyRing) {
    EXPECT_FALSE(CreateMessageManager(0));
    // The pointer from SetUp is still good: creating again reuses the same object, and a refusal
    // leaves it unchanged.
    EXPECT_EQ(manager->capacity, 4u);
    EXPECT_TRUE(CreateMessageManager(1024));
    EXPECT_EQ(manager->capacity, 1024u);
    EXPECT_EQ(manager->writeIndex, 0u);
}

}  // namespace

// The message queue: a ring of message records and a table of handlers keyed
// by message id, dispatched once per frame under its lock. Start-up creates it
// with 1024 records; in this system nothing posts to it, so each dispatch
// finds it empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LwMutexWork;

struct MsgInfo {
    uint32_t lead;
    uint32_t id;
    uintptr_t parameters[4];
    uintptr_t extra[2];  // kept as they are by dispatch
};

using MessageHandlerFunc = void (*)(uintptr_t parameter1, uintptr_t argument, uintptr_t parameter2,
                                    uintptr_t parameter3, uintptr_t parameter4);

struct MsgHandler {
    uint32_t id;
    MessageHandlerFunc function;
    uintptr_t argument;
    uintptr_t extra;
};

struct MessageManager {
    uint32_t capacity;
    uint32_t writeIndex;
    uint32_t readIndex;
    MsgInfo* records;
    std::vector<MsgHandler> handlers;
    LwMutexWork* lock;

    // Creates the lock and the ring; false when either cannot be made or the
    // capacity is 0. A second call replaces the first ring and lock.
    bool Initialize(uint32_t capacity);
    // Hands every waiting record to the handlers of its id, in ring order.
    void Dispatch();
};

// The instance, created on first use; null only when it cannot be allocated.
MessageManager* GetMessageManager();
bool CreateMessageManager(uint32_t capacity);
void DispatchMessageManager();

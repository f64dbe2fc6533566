/*
 * Keeps one lazily created message queue and drains its ring on request. Creation allocates the
 * instance through the default hooks, then gives it a lock and a zeroed ring. Dispatch walks from
 * the read index to the write index under that lock, calling the handlers whose id matches each
 * record and clearing the record afterwards.
 */
#include "SystemLayer/highend/zel/MessageManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/ThreadFactory.h"

namespace {

constexpr size_t kBlockAlignment = 16;
// Wait value of the queue's lock (x 1000 ms: in any real run it is obtained).
constexpr uint32_t kLockWait = 16000;

MessageManager* gMessageManager = nullptr;

// The instance and its ring come from the default aligned allocator hook.
void* AllocBlock(size_t size, const char* name) {
    return gDefaultAllocHooks.aligned(size, kBlockAlignment, name);
}
void FreeBlock(void* block) {
    if (block) gDefaultAllocHooks.free(block);
}

}  // namespace

// The new lock and ring are both obtained before the old ones are released, so a failure leaves
// the previous queue intact. Registered handlers survive a second call; waiting records do not.
bool MessageManager::Initialize(uint32_t count) {
    if (count == 0) return false;
    LwMutexWork* newLock = stmKernelCreateLwMutex("MessageManager", 0);
    if (!newLock) return false;
    auto* ring = static_cast<MsgInfo*>(
        AllocBlock(sizeof(MsgInfo) * size_t{count}, "MessageManagerMsgInfoPool"));
    if (!ring) {
        stmKernelDeleteLwMutex(newLock);
        return false;
    }
    std::memset(ring, 0, sizeof(MsgInfo) * size_t{count});
    stmKernelDeleteLwMutex(lock);
    FreeBlock(records);
    lock = newLock;
    records = ring;
    capacity = count;
    writeIndex = 0;
    readIndex = 0;
    return true;
}

void MessageManager::Dispatch() {
    if (!stmKernelLockLwMutex(lock, kLockWait)) return;
    // Equal indexes mean empty, so a ring of 1024 can hold at most 1023 waiting records.
    while (readIndex != writeIndex && readIndex < capacity) {
        MsgInfo& record = records[readIndex];
        if (stmKernelLockLwMutex(lock, kLockWait)) {
            // A handler must not add or remove entries in handlers, since that could invalidate
            // this iteration.
            for (const MsgHandler& handler : handlers)
                if (handler.id == record.id && handler.function)
                    handler.function(record.parameters[0], handler.argument, record.parameters[1],
                                     record.parameters[2], record.parameters[3]);
            stmKernelUnlockLwMutex(lock);
        }
        record.lead = 0;
        record.id = 0;
        std::memset(record.parameters, 0, sizeof record.parameters);
        // With capacity 1024, index 1023 wraps to 0.
        readIndex = readIndex + 1 == capacity ? 0 : readIndex + 1;
    }
    stmKernelUnlockLwMutex(lock);
}

MessageManager* GetMessageManager() {
    if (!gMessageManager) {
        void* block = AllocBlock(sizeof(MessageManager), "MessageManagerInstance");
        if (!block) return nullptr;
        // The braces zero the plain members, so the first Initialize finds null records, which
        // FreeBlock skips.
        gMessageManager = new (block) MessageManager{};
    }
    return gMessageManager;
}

bool CreateMessageManager(uint32_t capacity) {
    MessageManager* manager = GetMessageManager();
    return manager && manager->Initialize(capacity);
}

void DispatchMessageManager() {
    if (MessageManager* manager = GetMessageManager()) manager->Dispatch();
}

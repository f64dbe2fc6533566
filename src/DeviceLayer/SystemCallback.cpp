#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/SystemCallback.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A node of the list, linked in place; the list's sentinel points to itself
// when the list is empty.
struct CallbackLink {
    CallbackLink* previous;
    CallbackLink* next;
};

struct CSystemCallback : CallbackLink {
    char name[kSystemCallbackNameSize];
    SystemCallbackFunc callback;
    uintptr_t argument;
};

constexpr size_t kNodeAlignment = 16;

// Nodes come from the default aligned allocator hook.
void* AllocNode() {
    return gDefaultAllocHooks.aligned(sizeof(CSystemCallback), kNodeAlignment,
                                      "SystemCallbackNode");
}
void FreeNode(void* node) {
    if (node) gDefaultAllocHooks.free(node);
}

CallbackLink gCallbacks = {&gCallbacks, &gCallbacks};

void Unlink(CallbackLink* link) {
    link->previous->next = link->next;
    link->next->previous = link->previous;
}

}  // namespace

bool AddSystemCallback(const char* name, SystemCallbackFunc callback, uintptr_t argument) {
    void* block = AllocNode();
    if (!block) return false;
    auto* node = new (block) CSystemCallback{};
    if (name) {
        std::strncpy(node->name, name, sizeof node->name - 1);
        node->name[sizeof node->name - 1] = '\0';
    }
    node->callback = callback;
    node->argument = argument;
    node->previous = gCallbacks.previous;
    node->next = &gCallbacks;
    gCallbacks.previous->next = node;
    gCallbacks.previous = node;
    return true;
}

void PollSystemCallbacks() {
    for (CallbackLink* link = gCallbacks.next; link != &gCallbacks;) {
        auto* node = static_cast<CSystemCallback*>(link);
        int32_t result = node->callback ? node->callback(node->argument) : kSystemCallbackDone;
        // Read after the call: a callback may have appended a node behind itself.
        CallbackLink* next = link->next;
        if (result == kSystemCallbackDone) {
            Unlink(link);
            node->~CSystemCallback();
            FreeNode(node);
        }
        link = next;
    }
}

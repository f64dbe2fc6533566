#include "SystemLayer/highend/zel/LiveObjectRegistry.h"

#include <mutex>

namespace {

constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kSlotMask = kLiveObjectSlots - 1;
constexpr uint32_t kMaxGeneration = 0x7FFF;

struct Slot {
    void* object = nullptr;
    uint32_t generation = 0;  // of the current or last registration; 0 before the first
    uint32_t nextFree = 0;    // slot + 1 of the next free slot, 0 at the end of the list
};

struct Registry {
    std::mutex lock;
    Slot slots[kLiveObjectSlots];
    uint32_t used = 0;      // slots handed out at least once
    uint32_t freeHead = 0;  // slot + 1 of the first released slot, 0 for none
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // lives until the process ends
    return *registry;
}

// The slot of a live id, or null.
Slot* Find(Registry& r, uint32_t id) {
    const uint32_t generation = id >> kSlotBits;
    if (generation == 0 || generation > kMaxGeneration) return nullptr;
    Slot& slot = r.slots[id & kSlotMask];
    return slot.object != nullptr && slot.generation == generation ? &slot : nullptr;
}

}  // namespace

uint32_t RegisterLiveObject(void* object) {
    if (object == nullptr) return 0;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    uint32_t index;
    if (r.freeHead != 0) {
        index = r.freeHead - 1;
        r.freeHead = r.slots[index].nextFree;
    } else if (r.used < kLiveObjectSlots) {
        index = r.used++;
    } else {
        return 0;
    }
    Slot& slot = r.slots[index];
    slot.generation = slot.generation % kMaxGeneration + 1;
    slot.object = object;
    return slot.generation << kSlotBits | index;
}

void* ResolveLiveObject(uint32_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const Slot* slot = Find(r, id);
    return slot == nullptr ? nullptr : slot->object;
}

bool ReleaseLiveObject(uint32_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    Slot* slot = Find(r, id);
    if (slot == nullptr) return false;
    slot->object = nullptr;
    slot->nextFree = r.freeHead;
    r.freeHead = (id & kSlotMask) + 1;
    return true;
}

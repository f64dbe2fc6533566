/*
 * Maps object addresses to 32-bit ids and back through a slot table, a hash map and one mutex that
 * guards both. Handing out an id takes a free slot and records the pair in both structures;
 * resolving decodes the slot from the id and checks it against the slot's current state; releasing
 * undoes the pair and queues the slot for reuse.
 */
#include "SystemLayer/highend/zel/ObjectRegistry.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// id = generation << kIndexBits | (slot + 1): the slot part is never 0, and 11
// generation bits above 20 slot bits keep every id below 2^31.
constexpr uint32_t kIndexBits = 20;
// 1048575, used both as the mask for an id's slot part and as the most slots allowed, so the last
// slot's index plus 1 still fits in 20 bits.
constexpr uint32_t kSlotLimit = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationLimit = 1u << (31 - kIndexBits);

struct Slot {
    const void* object;
    uint32_t generation;
    ObjectKind kind;
    uint32_t nextFree;  // while free
};

struct Registry {
    std::mutex lock;
    std::vector<Slot> slots;
    std::unordered_map<const void*, uint32_t> ids;
    // Freed slots are reused oldest first, so a slot's generation turns over as
    // slowly as the pool allows.
    uint32_t firstFree = UINT32_MAX;
    uint32_t lastFree = UINT32_MAX;
};

// Constructed on first use and never destroyed, so objects may be freed at any
// point of the process's end.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Slot 4 at generation 3 gives 3 * 1048576 + 5 = 3145733.
uint32_t IdOf(uint32_t slot, uint32_t generation) {
    return generation << kIndexBits | (slot + 1);
}

}  // namespace

uint32_t ObjectIdFor(const void* object, ObjectKind kind) {
    if (object == nullptr) return kObjectNoId;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.ids.find(object);
    // An object already registered keeps the kind it was first given; the argument is ignored.
    if (found != registry.ids.end()) return found->second;
    uint32_t slot = registry.firstFree;
    if (slot != UINT32_MAX) {
        registry.firstFree = registry.slots[slot].nextFree;
        // Taking the last free slot must clear the tail too, or the next release would link its
        // slot behind one in use and lose it.
        if (registry.firstFree == UINT32_MAX) registry.lastFree = UINT32_MAX;
    } else {
        if (registry.slots.size() >= kSlotLimit) return kObjectNoId;
        slot = static_cast<uint32_t>(registry.slots.size());
        registry.slots.push_back({});
    }
    Slot& entry = registry.slots[slot];
    entry.object = object;
    entry.kind = kind;
    const uint32_t id = IdOf(slot, entry.generation);
    registry.ids.emplace(object, id);
    return id;
}

uint32_t ObjectIdFind(const void* object) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.ids.find(object);
    return found == registry.ids.end() ? kObjectNoId : found->second;
}

void* ObjectResolve(uint32_t id, ObjectKind kind) {
    // For id 0 this wraps to UINT32_MAX; the next line rejects it before the slot is used.
    const uint32_t slot = (id & kSlotLimit) - 1;
    if ((id & kSlotLimit) == 0 || id >= 1u << 31) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (slot >= registry.slots.size()) return nullptr;
    const Slot& entry = registry.slots[slot];
    if (entry.object == nullptr || IdOf(slot, entry.generation) != id) return nullptr;
    if (kind != kObjectAny && entry.kind != kind) return nullptr;
    return const_cast<void*>(entry.object);
}

void ObjectIdRelease(const void* object) {
    if (object == nullptr) return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.ids.find(object);
    if (found == registry.ids.end()) return;
    const uint32_t slot = (found->second & kSlotLimit) - 1;
    registry.ids.erase(found);
    Slot& entry = registry.slots[slot];
    entry.object = nullptr;
    // Advancing here makes old ids stale at once; after 2047 it returns to 0, staying within 11
    // bits.
    entry.generation = (entry.generation + 1) % kGenerationLimit;
    entry.nextFree = UINT32_MAX;
    if (registry.lastFree == UINT32_MAX) {
        registry.firstFree = slot;
    } else {
        registry.slots[registry.lastFree].nextFree = slot;
    }
    registry.lastFree = slot;
}

uint32_t ObjectIdCount() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return static_cast<uint32_t>(registry.ids.size());
}

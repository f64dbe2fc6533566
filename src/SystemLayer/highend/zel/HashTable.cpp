/*
 * Stores fixed-size values under 32-bit keys in one heap block, where an entry is a small header
 * followed directly by its value. Create sizes and marks the block, after which Insert and Find
 * walk from key modulo capacity to the next entry, wrapping at the end. Removal leaves a deleted
 * mark that searches step over and Insert may reuse. The table does not grow, so returned value
 * pointers stay at their place until Release.
 */
#include "SystemLayer/highend/zel/HashTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// The entry block comes from the runtime heap.
void* AllocEntries(size_t bytes) {
    return std::malloc(bytes);
}
void FreeEntries(void* block) {
    std::free(block);
}

bool IsPrime(uint32_t v) {
    if (v < 2) return false;
    // The 64-bit divisor keeps d * d from wrapping when v is near the top of the 32-bit range.
    for (uint64_t d = 2; d * d <= v; ++d)
        if (v % d == 0) return false;
    return true;
}

uint32_t SmallestPrimeNotBelow(uint32_t n) {
    if (n < 3) return 2;
    // Counting in 64 bits lets the search run past UINT32_MAX and stop. A request above the last
    // 32-bit prime, 4294967291, therefore yields 0, which Create turns into -1.
    uint64_t v = n;
    while (v <= UINT32_MAX && !IsPrime(static_cast<uint32_t>(v)))
        ++v;
    return v <= UINT32_MAX ? static_cast<uint32_t>(v) : 0;
}

constexpr size_t kValueAlignment = 8;

}  // namespace

int32_t HashTable::Create(uint32_t valueSize, uint32_t requestedCount) {
    uint32_t capacity = SmallestPrimeNotBelow(requestedCount);
    // Rounds up to a multiple of 8: a 12-byte value with its 8-byte header needs 20 bytes and
    // takes 24.
    uint64_t entrySize = (sizeof(EntryHeader) + uint64_t{valueSize} + kValueAlignment - 1) /
                         kValueAlignment * kValueAlignment;
    uint64_t bytes = entrySize * capacity;
    if (capacity == 0 || bytes > SIZE_MAX / 2) return -1;
    auto* block = static_cast<unsigned char*>(AllocEntries(static_cast<size_t>(bytes)));
    if (!block) return -1;

    // Members change only after the allocation has succeeded, so a failed Create leaves them as
    // they were.
    entries_ = block;
    entrySize_ = static_cast<size_t>(entrySize);
    valueSize_ = valueSize;
    capacity_ = capacity;
    count_ = 0;
    for (uint32_t i = 0; i < capacity_; ++i) {
        EntryHeader* entry = EntryAt(i);
        entry->key = 0;
        entry->state = kEntryEmpty;
    }
    return 0;
}

void HashTable::Release() {
    FreeEntries(entries_);
    entries_ = nullptr;
    // A capacity of zero makes Insert, Find, GetAt and RemoveAt return before they touch the freed
    // block.
    capacity_ = 0;
    count_ = 0;
}

HashTable::EntryHeader* HashTable::EntryAt(uint32_t index) const {
    return reinterpret_cast<EntryHeader*>(entries_ + entrySize_ * index);
}

int32_t HashTable::Insert(uint32_t key, const void* value) {
    if (capacity_ == 0) return -1;
    // The key may stand beyond a deleted entry, so the whole path up to the
    // first empty entry is searched before a deleted one is reused.
    EntryHeader* target = nullptr;
    uint32_t index = key % capacity_;
    for (uint32_t step = 0; step < capacity_; ++step) {
        EntryHeader* entry = EntryAt(index);
        if (entry->state == kEntryUsed) {
            if (entry->key == key) return 1;
        } else {
            if (!target) target = entry;
            if (entry->state == kEntryEmpty) break;
        }
        index = index + 1 == capacity_ ? 0 : index + 1;
    }
    if (!target) return -1;
    target->key = key;
    target->state = kEntryUsed;
    std::memcpy(target + 1, value, valueSize_);
    ++count_;
    return 0;
}

void* HashTable::Find(uint32_t key) const {
    if (capacity_ == 0) return nullptr;
    uint32_t index = key % capacity_;
    for (uint32_t step = 0; step < capacity_; ++step) {
        EntryHeader* entry = EntryAt(index);
        // An empty entry ends the search because Insert would have used it; a deleted one does
        // not.
        if (entry->state == kEntryEmpty) return nullptr;
        if (entry->state == kEntryUsed && entry->key == key) return entry + 1;
        index = index + 1 == capacity_ ? 0 : index + 1;
    }
    return nullptr;
}

void* HashTable::GetAt(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= capacity_) return nullptr;
    EntryHeader* entry = EntryAt(static_cast<uint32_t>(index));
    return entry->state == kEntryUsed ? entry + 1 : nullptr;
}

int32_t HashTable::RemoveAt(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= capacity_) return -1;
    EntryHeader* entry = EntryAt(static_cast<uint32_t>(index));
    if (entry->state == kEntryUsed) {
        // Marking the entry empty would cut the path to later keys. With capacity 7, keys 3 and 10
        // both start at entry 3, so 10 sits in entry 4 and is still found after 3 is removed.
        entry->state = kEntryDeleted;
        --count_;
    }
    return 1;
}

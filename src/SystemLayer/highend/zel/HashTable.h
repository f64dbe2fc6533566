// An open-addressing hash table keyed by 32-bit numbers, with values of one
// fixed size copied into the table. The capacity is a prime; probing is linear.
#pragma once

#include <cstddef>
#include <cstdint>

class HashTable {
public:
    enum : uint32_t { kEntryEmpty = 1, kEntryUsed = 2, kEntryDeleted = 3 };

    // 0, or -1 when the entries cannot be allocated. The capacity is the
    // smallest prime not below the requested count (2 below 3).
    int32_t Create(uint32_t valueSize, uint32_t requestedCount);
    void Release();

    // 0 inserted; 1 when the key is in the table already (nothing changes);
    // -1 when no entry on the key's probe path is free.
    int32_t Insert(uint32_t key, const void* value);
    void* Find(uint32_t key) const;

    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetCount() const { return count_; }
    // The value of entry i when it is in use, else null.
    void* GetAt(int32_t index) const;
    // 1 after removing entry i (an entry not in use stays as it is); -1 for an
    // index outside the table.
    int32_t RemoveAt(int32_t index);

private:
    struct EntryHeader {
        uint32_t key;
        uint32_t state;
    };

    EntryHeader* EntryAt(uint32_t index) const;

    unsigned char* entries_ = nullptr;
    size_t entrySize_ = 0;  // header and value, rounded up so values stay 8-aligned
    uint32_t valueSize_ = 0;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

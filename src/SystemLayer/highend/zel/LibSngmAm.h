// The registry of named allocations: blocks of one engine heap registered under a
// name (the block's name tag) and a number, found again by both. Several modules
// share loaded data this way; the same name and number may be registered any number
// of times, and a search returns the entry that stands first.
#pragma once

#include <cstddef>
#include <cstdint>

class CLibAmas;

class CLibSngmAm {
public:
    CLibSngmAm() = default;
    // Frees every registered block and the entry table.
    virtual ~CLibSngmAm();

    CLibSngmAm(const CLibSngmAm&) = delete;
    CLibSngmAm& operator=(const CLibSngmAm&) = delete;

    // Makes the entry table (tagged "libSngm") in the heap; returns the capacity it
    // gives, or 0 without a heap, when the table cannot be made or the registry has
    // one already.
    uint32_t Initialize(CLibAmas* heap, uint32_t capacity);
    // Allocates a block of the heap with the flags and the name as its tag and
    // registers it under the id; the block (address or handle), or 0.
    uintptr_t Register(const char* name, uint32_t id, uint32_t flags, size_t size);
    // The first entry with the id whose tag is exactly the name; 0 when none.
    uintptr_t FindByNameAndId(const char* name, uint32_t id);
    // Frees the first entry holding the block; the last entry takes its place.
    void FreeByHandle(uintptr_t block);
    // Frees every entry with the id.
    void FreeById(uint32_t id);

    CLibAmas* GetHeap() const { return heap_; }
    uint32_t GetCount() const { return count_; }
    uint32_t GetCapacity() const { return capacity_; }

private:
    // One entry: the block as a 32-bit reference into the heap, and its id.
    struct Entry {
        uint32_t block;
        uint32_t id;
    };
    static_assert(sizeof(Entry) == 8);

    Entry* LockTable();
    void UnlockTable();
    uint32_t WordOf(uintptr_t block) const;
    uintptr_t BlockOf(uint32_t word) const;
    void RemoveAt(Entry* entries, uint32_t index);

    CLibAmas* heap_ = nullptr;
    uintptr_t table_ = 0;  // a handle block of the heap
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

/*
 * Keeps a table of 8-byte entries in the same heap as the blocks it lists, each entry pairing a
 * 32-bit word for a block with an id. The name is not in the table: it stays in the block's tag,
 * so a search filters by id first and then reads the tag. Until Initialize succeeds, registering,
 * searching and freeing do nothing. The table is locked only while entries are read or changed,
 * and the heap's own lock is held around that.
 */
#include "SystemLayer/highend/zel/LibSngmAm.h"

#include <cstring>

#include "SystemLayer/highend/zel/LibAmas.h"

namespace {

constexpr char kTableTag[] = "libSngm";
constexpr uint32_t kHandleWord = 0x80000000u;  // the word names a handle, not a block
constexpr uint32_t kNoWord = UINT32_MAX;

}  // namespace

CLibSngmAm::~CLibSngmAm() {
    if (!heap_ || !table_) return;
    CriticalSectionGuard guard(&heap_->lock_);
    Entry* entries = LockTable();
    if (entries) {
        for (uint32_t i = 0; i < count_; ++i)
            heap_->Free(BlockOf(entries[i].block));
    }
    UnlockTable();
    heap_->Free(table_);
}

CLibSngmAm::Entry* CLibSngmAm::LockTable() {
    return static_cast<Entry*>(heap_->Lock(table_));
}

void CLibSngmAm::UnlockTable() {
    heap_->Unlock(table_);
}

// Entries keep 32-bit words: a block of the heap by its index, or a handle by its
// number, so the table keeps its size on every platform.
uint32_t CLibSngmAm::WordOf(uintptr_t block) const {
    const uint32_t handle = heap_->HandleIndex(block);
    if (handle != CLibAmas::kNone) return kHandleWord | handle;
    const uint32_t start = heap_->Resolve(block);
    // An address is accepted only if the block index it resolves to leads back to that same
    // address; a pointer into the middle of a block gives kNoWord.
    if (start == CLibAmas::kNone || reinterpret_cast<uintptr_t>(heap_->DataOf(start)) != block)
        return kNoWord;
    return start;
}

uintptr_t CLibSngmAm::BlockOf(uint32_t word) const {
    // Undoes WordOf: handle number 3 is stored as 0x80000003, and clearing the top bit gives 3
    // again.
    if (word & kHandleWord) return heap_->HandleValue(word & ~kHandleWord);
    return reinterpret_cast<uintptr_t>(heap_->DataOf(word));
}

void CLibSngmAm::RemoveAt(Entry* entries, uint32_t index) {
    heap_->Free(BlockOf(entries[index].block));
    // The count drops first, so entries[count_] is the last entry. Removing A from A, B, C leaves
    // C, B, which changes what a later search meets first.
    --count_;
    entries[index] = entries[count_];
}

uint32_t CLibSngmAm::Initialize(CLibAmas* heap, uint32_t capacity) {
    if (!heap || !heap->HasBuffer() || table_) return 0;
    CriticalSectionGuard guard(&heap->lock_);
    const size_t bytes = static_cast<size_t>(capacity ? capacity : 1) * sizeof(Entry);
    const uintptr_t table = heap->AllocNamed(kAmasHandle, bytes, kTableTag);
    if (!table) return 0;
    heap_ = heap;
    table_ = table;
    // The capacity comes from the size the heap reports for the block, not from the request.
    capacity_ = static_cast<uint32_t>(heap->GetTaggedBlockSize(table) / sizeof(Entry));
    count_ = 0;
    return capacity_;
}

uintptr_t CLibSngmAm::Register(const char* name, uint32_t id, uint32_t flags, size_t size) {
    if (!heap_ || !table_) return 0;
    CriticalSectionGuard guard(&heap_->lock_);
    if (count_ >= capacity_) {
        // Room for one more entry is asked for: 4 full entries ask for 40 bytes. On failure the
        // old table stays in use.
        const size_t bytes = static_cast<size_t>(capacity_) * sizeof(Entry) + sizeof(Entry);
        const uintptr_t grown = heap_->ReallocTagged(table_, bytes);
        if (!grown) return 0;
        table_ = grown;
        capacity_ = static_cast<uint32_t>(heap_->GetTaggedBlockSize(grown) / sizeof(Entry));
    }
    const uintptr_t block = heap_->AllocNamed(flags, size, name);
    if (!block) return 0;
    Entry* entries = LockTable();
    entries[count_++] = {WordOf(block), id};
    UnlockTable();
    return block;
}

uintptr_t CLibSngmAm::FindByNameAndId(const char* name, uint32_t id) {
    if (!heap_ || !table_ || !name) return 0;
    CriticalSectionGuard guard(&heap_->lock_);
    // The terminator is counted and compared too, so a tag that merely begins with the name does
    // not match.
    const size_t length = std::strlen(name) + 1;
    uintptr_t found = 0;
    Entry* entries = LockTable();
    for (uint32_t i = 0; i < count_ && !found; ++i) {
        if (entries[i].id != id) continue;
        const uintptr_t block = BlockOf(entries[i].block);
        const char* tag;
        uint32_t tagLength;
        if (!heap_->ReadNameTag(block, &tag, &tagLength)) continue;
        if (tagLength == length && std::memcmp(tag, name, length) == 0) found = block;
        heap_->Unlock(block);
    }
    UnlockTable();
    return found;
}

void CLibSngmAm::FreeByHandle(uintptr_t block) {
    if (!heap_ || !table_) return;
    CriticalSectionGuard guard(&heap_->lock_);
    const uint32_t word = WordOf(block);
    if (word == kNoWord) return;
    Entry* entries = LockTable();
    for (uint32_t i = 0; i < count_; ++i) {
        if (entries[i].block == word) {
            RemoveAt(entries, i);
            break;
        }
    }
    UnlockTable();
}

void CLibSngmAm::FreeById(uint32_t id) {
    if (!heap_ || !table_) return;
    CriticalSectionGuard guard(&heap_->lock_);
    Entry* entries = LockTable();
    // The index stays put after a removal because the last entry has moved into that place. With
    // ids 5, 7, 5, freeing 5 removes at index 0 twice and leaves 7.
    for (uint32_t i = 0; i < count_;) {
        if (entries[i].id == id)
            RemoveAt(entries, i);
        else
            ++i;
    }
    UnlockTable();
}

// The engine heap: one large buffer cut into equal blocks and described by a map of
// one byte per block. Allocations are runs of whole blocks, placed first-fit from the
// low or the high end with any power-of-two alignment; a heap may also hand out
// movable blocks reached through handles with lock counts. Every block may carry a
// name tag at the tail of its run. All bookkeeping lives in the buffer itself, so the
// heap allocates nothing after it is created.
//
// Buffer layout: an 80-byte header, the block map, the handle table (9 bytes a
// block, heaps with handles only), a copy of the heap's name, padding to the next
// multiple of the block size counted from the buffer's start, then the data area.
// The in-buffer words are 32-bit offsets and block indices; the lock and the real
// pointers live in this object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/Win32.h"

// Kinds of heap given to CLibAmas::Create.
enum : uint32_t {
    kAmasKindPlain = 0,
    kAmasKindHandles = 1,  // blocks may be movable and reached through handles
};

// Allocation flags.
enum : uint32_t {
    kAmasHandle = 1,  // a handle block (only in a heap with handles; else fixed)
    kAmasFixed = 2,   // assumed when neither 1 nor 2 is given
    kAmasHigh = 8,    // search from the high end, place at the highest fitting position
    kAmasZero = 16,   // zero the allocated bytes
};

// States kept in the first map byte of a run.
enum : uint8_t {
    kAmasMapAllocated = 0x80,
    kAmasMapHandle = 0x40,
    kAmasMapLocked = 0x20,  // a fixed block, or a handle block whose lock count is above 0
    kAmasMapOverAligned = 0x10,
    kAmasMapMore = 0x08,  // another three bits of the run length follow
    kAmasMapLengthBits = 0x07,
    kAmasMapStateBits = 0xF0,
};

constexpr uint32_t kAmasHeaderSize = 80;
constexpr uint32_t kAmasHandleEntrySize = 9;
constexpr uint32_t kAmasMaxLockCount = 255;
constexpr uint32_t kAmasNoHandle = 256;  // what Unlock says of a value that is no live handle

class CLibAmas {
public:
    CLibAmas();
    virtual ~CLibAmas();
    // Block size times run length of the block, or 0 for a free block or a value that
    // is not this heap's.
    virtual size_t GetBlockSize(uintptr_t block);

    CLibAmas(const CLibAmas&) = delete;
    CLibAmas& operator=(const CLibAmas&) = delete;

    // Builds the heap in the buffer (which the caller keeps and owns) and returns the
    // size of the data area, or 0 when the heap has a buffer already, the buffer is
    // too small, not 4-byte aligned or larger than 32-bit offsets can describe.
    size_t Create(uint32_t kind, void* buffer, size_t bufferSize, size_t blockSize,
                  const char* name);
    // The caller's promise, right after Create, that the data area still reads as
    // zeros (fresh anonymous pages). Zeroed allocations then leave out the blocks that
    // no allocation has had yet, so that their pages fault in at their first real
    // write, not at the heap's memset.
    void SetDataKnownZero();
    // Called by Free, under the heap's lock, with the data of the run it frees (its
    // first byte and its length) before the run joins the free space; the engine
    // areas give its whole pages back to the system. Null (the default) calls nothing.
    using FreedRunHook = void (*)(void* data, size_t bytes);
    void SetFreedRunHook(FreedRunHook hook);

    // An address (fixed block) or a handle, or 0. With a name the request grows by
    // the name tag and the tag is written at the tail of the run.
    uintptr_t AllocNamed(uint32_t flags, size_t size, const char* name);
    // The same with an alignment, which must be a power of two (0 asks for none).
    uintptr_t AllocAlignedNamed(uint32_t flags, size_t alignment, size_t size, const char* name);
    // 0 when the heap owned the block and freed it; the argument itself when it is not
    // this heap's or is free already.
    uintptr_t Free(uintptr_t block);
    // Resizes in place or by moving; a null block allocates. A new size of 0 keeps the
    // length. The new address or handle, or 0 with the old block left as it was.
    uintptr_t Realloc(uintptr_t block, uint32_t flags, size_t newSize);

    // The data address of a handle, counting one more lock (up to 255). A value that
    // is not a handle comes back as it is; a handle whose block was freed gives null.
    void* Lock(uintptr_t handle);
    // The remaining lock count; 256 for a value that is no live handle, 0 always in a
    // heap without handles.
    uint32_t Unlock(uintptr_t handle);

    size_t GetFreeBytes();

    // When the block's tag names this heap as its owner: the block (locked when it is
    // a handle; the caller unlocks it), with the tag's text and its length including
    // the terminator. Otherwise 0, and nothing stays locked.
    uintptr_t ReadNameTag(uintptr_t block, const char** name, uint32_t* nameLength);
    // Resizes a tagged block as a handle block to newSize plus a tag and tags it
    // "libSngm". 0 on failure, with the old block as it was.
    uintptr_t ReallocTagged(uintptr_t handle, size_t newSize);

    bool HasBuffer() const { return buffer_ != nullptr; }
    bool HasHandles() const { return table_ != nullptr; }
    size_t GetUnitSize() const { return blockSize_; }  // the size of one block
    uint32_t GetBlockCount() const { return count_; }
    const char* GetName() const { return name_; }

protected:
    // Block size minus the name tag when the block carries a tag of this heap.
    size_t GetTaggedBlockSize(uintptr_t block);

private:
    friend class CLibSngmAm;
    friend struct AmasInspector;

    static constexpr uint32_t kNone = UINT32_MAX;

    struct Placement;

    uint32_t FirstFree() const;
    uint32_t LastFree() const;
    void SetFirstFree(uint32_t block);
    void SetLastFree(uint32_t block);
    uint32_t FreeBlocks() const;
    void SetFreeBlocks(uint32_t blocks);

    uint32_t ReadLengthForward(uint32_t start) const;
    uint32_t ReadLengthBackward(uint32_t last) const;
    void WriteRun(uint32_t start, uint32_t length, uint8_t state);
    bool IsAllocatedStart(uint32_t block) const;
    bool IsFreeStart(uint32_t block) const;
    uint8_t* DataOf(uint32_t block) const;

    uint32_t EntryLockCount(uint32_t block) const;
    void SetEntryLockCount(uint32_t block, uint32_t count);
    uint32_t EntryHandle(uint32_t block) const;
    uint32_t EntryData(uint32_t handle) const;
    uintptr_t HandleValue(uint32_t handle) const;
    uint32_t HandleIndex(uintptr_t value) const;
    uint32_t LiveHandleBlock(uintptr_t value) const;

    uint32_t Resolve(uintptr_t value) const;
    uintptr_t ResultOf(uint32_t start) const;
    bool BlocksFor(size_t size, uint32_t* blocks) const;

    uint32_t NextFreeFrom(uint32_t block) const;
    uint32_t PreviousFreeEndFrom(int64_t block) const;
    bool FindPlacement(uint32_t flags, size_t alignment, uint32_t blocks,
                       Placement* placement) const;
    uint32_t AllocRun(uint32_t flags, size_t alignment, uint32_t blocks);
    void MergeExtent(uint32_t start, uint32_t length, uint32_t* first, uint32_t* last) const;
    void FreeRun(uint32_t start);
    void MarkBlock(uint32_t start, bool handle, bool overAligned);
    void TakeBlocks(uint32_t start, uint32_t blocks, bool zero);

    bool TagOf(uint32_t start, const char** name, uint32_t* nameLength) const;
    void WriteTag(uint32_t start, const char* name, size_t nameLength);

    uintptr_t AllocLocked(uint32_t flags, size_t alignment, size_t size, const char* name);
    uintptr_t ReallocLocked(uintptr_t block, uint32_t flags, size_t newSize);

    CRITICAL_SECTION lock_;
    uint8_t* buffer_ = nullptr;
    struct AmasHeader* header_ = nullptr;
    uint8_t* map_ = nullptr;
    uint8_t* table_ = nullptr;  // null in a heap without handles
    uint8_t* data_ = nullptr;
    const char* name_ = nullptr;
    uint32_t count_ = 0;
    uint32_t blockSize_ = 0;
    uint32_t shift_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t id_ = 0;  // the owner word of this heap's name tags
    // Blocks [pristineFirst_, pristineEnd_) were never handed out and still hold the
    // zeros of a buffer known to be zero; empty unless SetDataKnownZero was called.
    uint32_t pristineFirst_ = 0;
    uint32_t pristineEnd_ = 0;
    FreedRunHook freedRunHook_ = nullptr;
};

// The heap whose block size leaves out the name tag of a tagged block.
class CLibAmasNamed : public CLibAmas {
public:
    size_t GetBlockSize(uintptr_t block) override;
};

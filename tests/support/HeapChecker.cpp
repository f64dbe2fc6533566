/*
 * Walks an engine heap's block map to list its runs, to list its allocated blocks by name, or to
 * verify it. Each walk starts at position 0 and steps by the length stored at the start of a run;
 * a length of 0 ends it, since the walk could not move on. Runs and NamedBlocks return what they
 * have by then, while Check reports a failure. Only NamedBlocks takes the heap's lock, so the heap
 * must not change during the other two.
 */
#include "support/HeapChecker.h"

#include <sstream>

std::vector<AmasRun> AmasInspector::Runs(const CLibAmas& heap) {
    std::vector<AmasRun> runs;
    for (uint32_t p = 0; p < heap.count_;) {
        const uint32_t length = heap.ReadLengthForward(p);
        if (length == 0) break;
        runs.push_back({p, length, static_cast<uint8_t>(heap.map_[p] & kAmasMapStateBits)});
        p += length;
    }
    return runs;
}

std::vector<AmasNamedBlock> AmasInspector::NamedBlocks(CLibAmas& heap) {
    std::vector<AmasNamedBlock> blocks;
    if (!heap.HasBuffer()) return blocks;
    CriticalSectionGuard guard(&heap.lock_);
    for (uint32_t p = 0; p < heap.count_;) {
        const uint32_t length = heap.ReadLengthForward(p);
        if (length == 0) break;
        if (heap.map_[p] & kAmasMapAllocated) {
            const char* name = nullptr;
            uint32_t nameLength = 0;
            // The name is copied while the lock is held. Run lengths count map blocks, and the
            // shift turns them into bytes: 3 blocks with a shift of 4 are 48 bytes.
            blocks.push_back({heap.TagOf(p, &name, &nameLength) ? std::string(name) : std::string(),
                              static_cast<size_t>(length) << heap.shift_});
        }
        p += length;
    }
    return blocks;
}

::testing::AssertionResult AmasInspector::Check(const CLibAmas& heap) {
    auto fail = [](uint32_t block, const char* what) {
        std::ostringstream text;
        text << "block " << block << ": " << what;
        return ::testing::AssertionFailure() << text.str();
    };
    const uint8_t* map = heap.map_;
    uint64_t freeBlocks = 0;
    bool previousFree = false;
    // Doubles as "none found yet", since every run starts below count_. A full heap must therefore
    // have count_ as its first-free hint and 0 as its last-free hint.
    uint32_t lowestFree = heap.count_;
    uint32_t highestFreeEnd = 0;
    uint32_t p = 0;
    while (p < heap.count_) {
        const uint32_t length = heap.ReadLengthForward(p);
        // Added in 64 bits, so that a huge damaged length cannot wrap round and pass.
        if (length == 0 || static_cast<uint64_t>(p) + length > heap.count_)
            return fail(p, "run length out of the map");
        const uint32_t last = p + length - 1;
        if (heap.ReadLengthBackward(last) != length) return fail(p, "run ends disagree");
        for (uint32_t q = p + 1; q <= last; ++q) {
            if (map[q] & kAmasMapStateBits) return fail(q, "state bits inside a run");
        }
        const uint8_t state = map[p] & kAmasMapStateBits;
        if (state & kAmasMapAllocated) {
            // A handle block may be locked or not, but its bit must match its count and its handle
            // must lead back to it. A fixed block is permanently locked, with a count of exactly 1
            // where the heap has a table.
            if (state & kAmasMapHandle) {
                if (!heap.table_) return fail(p, "handle block in a heap without handles");
                const bool locked = (state & kAmasMapLocked) != 0;
                if (locked != (heap.EntryLockCount(p) > 0))
                    return fail(p, "lock bit and count differ");
                if (heap.EntryData(heap.EntryHandle(p)) != p)
                    return fail(p, "handle does not name its block");
            } else {
                if (!(state & kAmasMapLocked)) return fail(p, "fixed block without its lock bit");
                if (heap.table_ && heap.EntryLockCount(p) != 1)
                    return fail(p, "fixed block lock count");
            }
            previousFree = false;
        } else {
            if (state != 0) return fail(p, "state bits on a free run");
            if (previousFree) return fail(p, "two free runs touch");
            previousFree = true;
            freeBlocks += length;
            if (lowestFree == heap.count_) lowestFree = p;
            // The last block of the run, not the one after it: a free run at 10 of length 4 gives
            // 13.
            highestFreeEnd = last;
        }
        p += length;
    }
    if (freeBlocks != heap.FreeBlocks()) {
        return ::testing::AssertionFailure()
               << "free count " << heap.FreeBlocks() << ", runs add up to " << freeBlocks;
    }
    if (heap.FirstFree() != lowestFree) {
        return ::testing::AssertionFailure()
               << "first-free hint " << heap.FirstFree() << ", lowest free run " << lowestFree;
    }
    if (heap.LastFree() != highestFreeEnd) {
        return ::testing::AssertionFailure()
               << "last-free hint " << heap.LastFree() << ", highest free end " << highestFreeEnd;
    }
    return ::testing::AssertionSuccess();
}

// Test access to an engine heap's block map, and a checker of its consistency.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/LibAmas.h"

struct AmasRun {
    uint32_t start;
    uint32_t length;
    uint8_t state;  // the state bits of the run's first map byte
};

// An allocated block as a census of the heap sees it.
struct AmasNamedBlock {
    std::string name;  // the block's name tag; empty for a block without one
    size_t bytes;      // the whole run, tag included
};

struct AmasInspector {
    static const uint8_t* Map(const CLibAmas& heap) { return heap.map_; }
    static const uint8_t* Buffer(const CLibAmas& heap) { return heap.buffer_; }
    static uint8_t* Data(const CLibAmas& heap) { return heap.data_; }
    static uint32_t FreeBlocks(const CLibAmas& heap) { return heap.FreeBlocks(); }
    static uint32_t FirstFree(const CLibAmas& heap) { return heap.FirstFree(); }
    static uint32_t LastFree(const CLibAmas& heap) { return heap.LastFree(); }
    static uint32_t LockCount(const CLibAmas& heap, uint32_t block) {
        return heap.EntryLockCount(block);
    }
    // The map position of a block's run, or UINT32_MAX when the value is not the heap's.
    static uint32_t BlockOf(const CLibAmas& heap, uintptr_t value) { return heap.Resolve(value); }
    static std::vector<AmasRun> Runs(const CLibAmas& heap);
    // Both ends of every run agree, runs cover the map without gaps, only run starts
    // carry state bits, no two free runs touch, lock counts match the state bits, the
    // free count adds up and the hints name the lowest and highest free runs.
    static ::testing::AssertionResult Check(const CLibAmas& heap);
    // Every allocated block in map order, read under the heap's lock, so that a file
    // load on another thread cannot change the map during the walk.
    static std::vector<AmasNamedBlock> NamedBlocks(CLibAmas& heap);
};

// Default allocator hooks that record every allocation's name and size and can be
// told to fail one of them, for tests of the graphics pair functions (which name
// both halves and must give the first back when the second fails). The default
// runtime hooks are restored when the object goes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "DeviceLayer/AllocHooks.h"

namespace velmora::test {

class RecordingAllocHooks {
public:
    struct Allocation {
        std::string name;
        size_t size;
        void* address;
    };

    RecordingAllocHooks() {
        State() = {};
        SetDefaultAllocHooks(&Allocate, &AllocateAligned, &Free);
    }
    ~RecordingAllocHooks() { SetDefaultAllocHooks(&DefaultAlloc, &DefaultAlignedAlloc, &DefaultFree); }
    RecordingAllocHooks(const RecordingAllocHooks&) = delete;
    RecordingAllocHooks& operator=(const RecordingAllocHooks&) = delete;

    // The allocation with this number (0 = the next one) answers null.
    void FailAllocation(size_t number) { State().failAt = State().allocations.size() + number; }
    const std::vector<Allocation>& Allocations() const { return State().allocations; }
    // Allocations not yet freed.
    size_t Live() const { return State().live; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Allocation& a : State().allocations) names.push_back(a.name);
        return names;
    }

private:
    struct Record {
        std::vector<Allocation> allocations;
        size_t failAt = static_cast<size_t>(-1);
        size_t live = 0;
    };
    static Record& State() {
        static Record record;
        return record;
    }
    static void* Note(void* address, size_t size, const char* name) {
        Record& r = State();
        const bool fail = r.allocations.size() == r.failAt;
        if (fail) {
            DefaultFree(address);
            address = nullptr;
        }
        r.allocations.push_back({name ? name : "", size, address});
        if (address) ++r.live;
        return address;
    }
    static void* Allocate(size_t size, const char* name) { return Note(DefaultAlloc(size, name), size, name); }
    static void* AllocateAligned(size_t size, size_t alignment, const char* name) {
        return Note(DefaultAlignedAlloc(size, alignment, name), size, name);
    }
    static void Free(void* address) {
        if (address) --State().live;
        DefaultFree(address);
    }
};

}  // namespace velmora::test

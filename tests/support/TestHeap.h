// An engine heap on a page-aligned buffer of its own, for tests.
#pragma once

#include <cstdlib>
#include <memory>

#include "SystemLayer/highend/zel/LibAmas.h"

struct TestHeap {
    struct BufferFree {
        void operator()(void* p) const { std::free(p); }
    };

    // Leaves the buffer uninitialised (as the runtime heap gives it), so that heaps of
    // real size cost no more than the bytes the heap writes.
    TestHeap(uint32_t kind, size_t bytes, size_t blockSize, const char* name = "test")
        : buffer(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096)) {
        created = heap.Create(kind, buffer.get(), bytes, blockSize, name);
    }

    std::unique_ptr<void, BufferFree> buffer;
    CLibAmasNamed heap;
    size_t created = 0;
};

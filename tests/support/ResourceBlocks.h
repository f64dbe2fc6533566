// The blocks of the first resource heap by their name tag, for suites that check what
// a file read leaves there: a read's copy of a file is named after the file's path.
#pragma once

#include <string>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "support/HeapChecker.h"

namespace testheap {

// The blocks whose name tag contains `part`.
inline int ResourceBlocksNamed(const std::string& part) {
    int count = 0;
    for (const AmasNamedBlock& block : AmasInspector::NamedBlocks(*MemoryAreas::ResourceHeap()))
        if (block.name.find(part) != std::string::npos) ++count;
    return count;
}

}  // namespace testheap

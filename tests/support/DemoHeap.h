// Play-script commands that look for what a stretch of play leaves behind in the
// engine's memory:
//   heap-mark   notes the named blocks of the interface and resource heaps and the
//               texture pool's entries in use
//   heap-same   fails unless both heaps hold the same named blocks (the same names,
//               as many of each) and the pool as many entries, of the same names, as
//               at the mark; the message names what was left or is missing
//   heap-same NAME...
//               the same, but the resource heap holds one block more of each NAME:
//               a block that a stretch makes to live on for the session by design
//               (the quick save's copy, kept for a quick load until the game ends)
// A script marks at a quiet point (the title's menu, no load pending) and checks at
// the same point after the stretch, so blocks that only live during it must be gone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/DemoScript.h"

namespace velmora::test {

// What the heaps and the pool hold at one moment.
struct DemoHeapCensus {
    std::map<std::string, int> interfaceBlocks;  // name tag -> blocks ("" untagged)
    std::map<std::string, int> resourceBlocks;
    std::map<std::string, int> textures;  // texture name -> entries in use ("" unnamed)
    int texturesInUse = 0;                // entries not on the pool's free list
};

DemoHeapCensus DemoTakeHeapCensus();
// Empty when `now` holds what `mark` held; else what differs, e.g.
// "memInterface: +1 'advLog', -2 ''; textures 12, were 10: +2 'LOG'".
std::string DemoCompareHeapCensus(const DemoHeapCensus& mark, const DemoHeapCensus& now);

// The mark with one resource block more of each name.
DemoHeapCensus DemoWithResourceBlocks(DemoHeapCensus mark, const std::vector<std::string>& names);

void DefineHeapCommands(DemoScript* script);

}  // namespace velmora::test

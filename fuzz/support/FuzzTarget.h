// What every fuzz entry-point file defines: the libFuzzer entry that feeds one
// input to a reader of outside data, and the seed inputs for its corpus, made with
// the format writers of tools/. The same file builds into the libFuzzer target
// (-DVELMORA_FUZZ=ON) and into the replay program that the test run uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using FuzzSeedList = std::vector<std::vector<uint8_t>>;

// Feeds one input to the reader; always returns 0 (libFuzzer's "keep going").
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Appends the seed inputs of the target's corpus.
void VelmoraFuzzSeeds(FuzzSeedList* seeds);

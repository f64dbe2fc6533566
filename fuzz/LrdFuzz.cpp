// Frame-animation files: the input is a whole file. Its sections, animations, key chains,
// events and resources are read, the resource names rewritten on a copy, and the file
// listed as lrdtool lists it. Walks are cut short here only to keep each input quick.
#include <algorithm>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/LrdFile.h"
#include "lrd/LrdWriter.h"

namespace {

constexpr int32_t kMaxAnimations = 64;
// Counts the steps of one walk in one direction, and is also the largest key capacity the full
// listing accepts.
constexpr int32_t kMaxSteps = 512;

// Walks the chain from the same first key forwards, then backwards, each with its own budget, so
// one track costs at most 1024 steps. Events are decoded on the forward pass only.
void WalkTrack(LrdImage image, int32_t first, bool events) {
    for (bool backward : {false, true}) {
        LrdKeyWalk walk(image, first, backward);
        LrdKey key;
        for (int32_t steps = 0; steps < kMaxSteps && walk.Next(&key); ++steps) {
            if (!events || backward) continue;
            LrdEvent event;
            // Asks for one index beyond each end: with paramCount 2 the indices are -1, 0, 1 and
            // 2.
            if (LrdReadEvent(image, key.eventOffset, &event))
                for (int32_t i = -1; i <= event.paramCount; ++i) LrdEventFloat(event, i);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LrdImage image{data, size};
    if (LrdCheckMagic(data, size) != 0) return 0;
    float width, height;
    LrdReadDesignSize(image, &width, &height);
    for (int32_t n = -1; n <= kLrdSectionCount; ++n) LrdGetSection(image, n);
    const int32_t animations = std::min(LrdAnimationCount(image), kMaxAnimations);
    for (int32_t a = 0; a < animations; ++a) {
        LrdAnimation animation;
        // An animation that can't be read is skipped, so the later ones are still tried.
        if (!LrdReadAnimation(image, a, &animation)) continue;
        for (int32_t t = 0; t < kLrdTrackCount; ++t) WalkTrack(image, animation.trackHeads[t], t == kLrdTrackEvents);
    }
    std::vector<uint8_t> copy(data, data + size);
    LrdRewriteResourceFileNames(copy.data(), copy.size());
    // The listing takes no bound, so a larger file is left out whole: with 65 animations, 64 are
    // walked above and none listed.
    if (LrdKeyCapacity(image) <= kMaxSteps && LrdAnimationCount(image) <= kMaxAnimations) {
        // lrd::Error is an accepted outcome for damaged input; any other exception escapes and
        // ends the run.
        try {
            lrd::List(data, size);
        } catch (const lrd::Error&) {
        }
    }
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    // The second text covers events with and without parameters, and file names with either slash.
    const char* const descriptions[] = {
        "design 1920 1080\nanimation root kind 3 flags 0x1\ntrack 0\nkey 0 0.5 0.5\n",
        "animation balloon kind 1 flags 0x9 priority 3 layer 1\n"
        "track 2\nkey 0 0.5 0.5 1\nkey 8 1.25 1.25 1 curve\nkey 12 1 1 1 step\n"
        "track 8\nkey 0 event 5 size 64 params 0x41 1 0 10 5 1.5 -2 1 0 0 0 0.25 0 0 2 2\n"
        "key 2 event 2 params 0 1 0 3 2\nkey 3 event 13 params 0x13 0.2 0.3 0 20 4 4 0 1 0.5\nkey 9 event 64\n"
        "resource panel file layout/Panel.tib keep 1 kind 5\nresource pop file sound\\blood.acb kind 3\n",
    };
    for (const char* description : descriptions) seeds->push_back(lrd::Build(lrd::Parse(description)));
}

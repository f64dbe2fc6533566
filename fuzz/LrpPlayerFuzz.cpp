// The frame-animation player on a damaged file: the input is a whole LRD file, set up in a
// file work as the container upload sets it up; every animation of it (up to a bound) is
// started on a joint and the group is played for a number of frames, key events included.
// A file can spawn joints until the pool is full; the updates are capped here only to keep
// each input quick.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "lrd/LrdWriter.h"

namespace {

constexpr int32_t kGroup = 3;
constexpr int32_t kMaxAnimations = 16;
constexpr int32_t kFrames = 48;
constexpr int32_t kMaxUpdates = 4096;

void InitOnce() {
    static const bool ready = [] {
        InitJointSystem({kActorJointCount, kActorControllerCount});
        LumenreelInitSystem();
        return true;
    }();
    (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (LrdCheckMagic(data, size) != 0) return 0;
    InitOnce();
    const size_t total = (kLrpFileWorkBytes + size + 63) / 64 * 64;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, total));
    std::memset(block, 0, total);
    std::memcpy(block + kLrpFileWorkBytes, data, size);
    auto* work = reinterpret_cast<LR_FileWork*>(block);
    work->imageSize = size;
    LumenreelInitFileWork(LumenreelGetSystem(), work, block + kLrpFileWorkBytes, kGroup);
    const int32_t animations = std::min(LrdAnimationCount(LumenreelWorkFile(work)), kMaxAnimations);
    for (int32_t a = 0; a < animations; ++a) {
        const int32_t joint = CreateJointInGroup(kGroup, nullptr);
        if (joint >= 0) StartLumenreel(joint, work, a);
    }
    int32_t updates = 0;
    for (int32_t frame = 0; frame < kFrames && updates < kMaxUpdates; ++frame)
        for (int32_t j = 0; j < GetJointCount() && updates < kMaxUpdates; ++j)
            if (IsJointLive(j) && GetJointGroup(j) == kGroup) {
                UpdateJoint(j);
                ++updates;
            }
    DestroyGroupJoints(kGroup);
    std::memset(GetJointShake(), 0, sizeof(ShakeEffect));
    std::free(block);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const char* const descriptions[] = {
        "design 1280 720\nanimation root kind 3 flags 0x1\ntrack 0\nkey 0 0.5 0.5\nkey 10 0 0 "
        "curve\nkey 20 1 1\n",
        "animation cam kind 2 flags 0x8\ntrack 0\nkey 0 1 2 3\ntrack 2\nkey 0 0 0 10\nkey 5 0 0 20 "
        "step\n"
        "track 8\nkey 1 event 13 params 0x33 0.2 0.3 0 20 4 4 4 1 0.5\n",
        "animation loop flags 0x9\ntrack 0\nkey 0 0\nkey 8 8\n"
        "track 8\nkey 2 event 14 params 0 0 1 1 1\nkey 4 event 1 params 0 0 0 0 0 0 0 0 0 0 0 0 0 "
        "0 0 0 1 0x7f\n"
        "key 6 event 5 size 64 params 0x79 2 2 4 8 1.5 1 1 0.5 1 1 3 1 0 2 2\n"
        "key 7 event 7 params 3 4 0 0 0 0 1 1 1 6\nkey 7 event 8 params 2 0 0 1 0 0 0 0 1 3\n"
        "key 8 event 2 params 0 1 0 1 2\n"
        "animation child kind 0\ntrack 1\nkey 0 0 0 0\nkey 4 0 3.14 0\ntrack 8\nkey 3 event 9 "
        "params 0 1 0\n",
        "animation fx kind 1\ntrack 8\nkey 0 event 3 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0\n"
        "key 1 event 6 params 1 2 4\nkey 2 event 11 params 0x80000007 2 8 0 1 0 0 2 0 0 3 0 0 4 0 "
        "0\n"
        "key 3 event 10 params 6 3 0.5 0 0 0 0 0 1\nkey 4 event 64\n"
        "resource panel file layout/Panel.tib keep 1 kind 5\nresource pop file sound\\blood.acb "
        "kind 3\n",
    };
    for (const char* description : descriptions)
        seeds->push_back(lrd::Build(lrd::Parse(description)));
}

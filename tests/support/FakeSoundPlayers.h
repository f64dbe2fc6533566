// A fake of the cue-sheet players under the real multimedia manager: a started player
// plays until a test sets another status, and every started cue is noted. RunWithSound
// runs a body in a forked child (the manager is made once per process) with the manager
// over the fake and one cue sheet in instance 1.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "support/ChildProcess.h"
#include "support/TestHeap.h"

namespace fakesound {

struct Players {
    AtomExPlayerRecord records[kAtomExPlayerCount] = {};
    int32_t created = 0;
    std::map<const AtomExPlayerRecord*, int32_t> status;
    std::vector<int32_t> cues;  // every cue id set on a player, in order
};

inline Players*& Current() {
    static Players* players = nullptr;
    return players;
}

inline const MmSoundInterface kInterface = {
    [](const void*, void*, int32_t) -> AtomExPlayerRecord* {
        Players* p = Current();
        return p->created < kAtomExPlayerCount ? &p->records[p->created++] : nullptr;
    },
    [](const void*, int32_t, const void*, const char*, void*, int32_t) {
        return new AtomExAcbHandle{0, {}};
    },
    [](AtomExAcbHandle* acb) { delete acb; },
    [](AtomExPlayerRecord*, AtomExAcbHandle*, int32_t cue) { Current()->cues.push_back(cue); },
    [](AtomExPlayerRecord*, AtomExAcbHandle*, int32_t cue, int32_t) {
        Current()->cues.push_back(cue);
    },
    [](AtomExPlayerRecord*, const void*, const char*) {},
    [](AtomExPlayerRecord* p) {
        Current()->status[p] = kAtomExStatusPlaying;
        return 0;
    },
    [](AtomExPlayerRecord* p) { Current()->status[p] = kAtomExStatusStop; },
    [](AtomExPlayerRecord* p) { Current()->status[p] = kAtomExStatusStop; },
    [](AtomExPlayerRecord*, int32_t) {},
    [](AtomExPlayerRecord* p) { return Current()->status[p]; },
    [](AtomExPlayerRecord*) { return uint32_t{0}; },
    [](AtomExPlayerRecord*) {},
    [] {},
    [] {},
};

// The body's text is the child's failures; the parent expects it empty and a clean exit.
inline testchild::Result RunWithSound(const std::function<std::string(Players&)>& body) {
    return testchild::Run([&] {
        static TestHeap heapA(kAmasKindHandles, 8 << 20, 256),
            heapB(kAmasKindHandles, 8 << 20, 256);
        static Players players;
        Current() = &players;
        mmSetSoundInterface(&kInterface);
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        if (!mmInitialize(&heaps, nullptr)) return std::string("mmInitialize failed");
        const char image[] = "cue sheet";
        if (!mmInstMemoryACB(1, image, sizeof image, nullptr, nullptr))
            return std::string("no instance");
        return body(players);
    });
}

}  // namespace fakesound

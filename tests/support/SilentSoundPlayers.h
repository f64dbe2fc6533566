// A multimedia manager over players that make no sound: for suites that need the
// manager's cue sheets (the container upload's sound banks) but not its playback.
// Counts the live cue sheets and can be told to refuse the next one.
#pragma once

#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "support/TestHeap.h"

namespace testsound {

struct SilentPlayers {
    AtomExPlayerRecord players[kAtomExPlayerCount] = {};
    int32_t created = 0;
    int32_t liveCueSheets = 0;
    bool refuseCueSheet = false;
};

inline SilentPlayers& Silent() {
    static SilentPlayers players;
    return players;
}

inline const MmSoundInterface kSilentPlayers = {
    [](const void*, void*, int32_t) -> AtomExPlayerRecord* {
        SilentPlayers& s = Silent();
        return s.created < kAtomExPlayerCount ? &s.players[s.created++] : nullptr;
    },
    [](const void*, int32_t, const void*, const char*, void*, int32_t) -> AtomExAcbHandle* {
        if (Silent().refuseCueSheet) return nullptr;
        ++Silent().liveCueSheets;
        return new AtomExAcbHandle{0, {}};
    },
    [](AtomExAcbHandle* acb) {
        --Silent().liveCueSheets;
        delete acb;
    },
    [](AtomExPlayerRecord*, AtomExAcbHandle*, int32_t) {},
    [](AtomExPlayerRecord*, AtomExAcbHandle*, int32_t, int32_t) {},
    [](AtomExPlayerRecord*, const void*, const char*) {},
    [](AtomExPlayerRecord*) { return 0; },
    [](AtomExPlayerRecord*) {},
    [](AtomExPlayerRecord*) {},
    [](AtomExPlayerRecord*, int32_t) {},
    [](AtomExPlayerRecord*) { return int32_t{kAtomExStatusStop}; },
    [](AtomExPlayerRecord*) { return uint32_t{0}; },
    [](AtomExPlayerRecord*) {},
    [] {},
    [] {},
};

// The manager over the silent players, made once per process on heaps of its own.
inline bool StartSilentManager() {
    static bool started = [] {
        static TestHeap heapA(kAmasKindHandles, 4 << 20, 256), heapB(kAmasKindHandles, 8 << 20, 256);
        mmSetSoundInterface(&kSilentPlayers);
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        return mmInitialize(&heaps, nullptr);
    }();
    return started;
}

}  // namespace testsound

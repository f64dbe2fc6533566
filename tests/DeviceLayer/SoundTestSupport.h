// Shared steps of the sound suites: each scenario runs in a forked child, in a
// temporary folder holding the fixture's data/, with the dummy audio driver; the
// child reports its failed checks as text.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "DeviceLayer/AtomEx.h"
#include "DeviceLayer/XactCore.h"
#include "support/ChildProcess.h"
#include "support/SoundFixtures.h"

// A failed check inside a child, collected into `failures`.
#define CHILD_CHECK(cond)                                                                 \
    do {                                                                                  \
        if (!(cond)) failures += std::string(#cond) + " (line " + std::to_string(__LINE__) + ")\n"; \
    } while (0)

namespace testsound {

// Runs body in a child whose working folder holds the data of options.
inline void RunWithData(const Options& options, const std::function<std::string()>& body,
                        const char* driver = "dummy") {
    testpack::TempFolder folder;
    WriteSoundData(folder.path(), options);
    const testchild::Result result = testchild::Run([&] {
        if (chdir(folder.path().c_str()) != 0) return std::string("chdir failed");
        setenv("SDL_AUDIODRIVER", driver, 1);
        return body();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// Frames of the engine's work until the BGM and VOICE banks have reported prepared
// and the refusal that follows has ended; false when that never happens.
inline bool WarmUp(XactCore* core) {
    bool refused = false;
    for (int frame = 0; frame < 500; ++frame) {
        core->DoWork();
        if (refused && core->PreparedCount() == 0) return true;
        if (core->PreparedCount() == 2) refused = true;
        SDL_Delay(4);
    }
    return false;
}

// Engine work until the player reads idle; false when it still plays after seconds.
inline bool WaitIdle(AtomExPlayerRecord* player, double seconds = 3) {
    for (int i = 0; i < seconds * 250; ++i) {
        MD_tbxAtomEx_DoWork();
        if (MD_tbxAtomExPlayer_GetStatus(player) == kAtomExStatusStop) return true;
        SDL_Delay(4);
    }
    return false;
}

}  // namespace testsound

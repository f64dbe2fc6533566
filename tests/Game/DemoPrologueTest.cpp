// The prologue as a player sees it: the demo game started from its menu, the frames
// read back while Aoi's first line types out in the default talk window and once it
// is whole, and after the next page. The window's panel is probed at its rectangle and
// the typed text counted by its lit pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "ApplicationLayer/Win32/LibWin.h"
#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvTalk.h"
#include "platform/win32/Win32Window.h"
#include "support/ChildProcess.h"
#include "support/DemoGame.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// The prologue's window: centred on x 960, from y 780, 1600 x 260.
constexpr int kLeft = 160, kTop = 780, kRight = 1760, kBottom = 1040;
constexpr int kFrameLimit = 5000;

enum class Step { kWaitMenu, kStart, kTyping, kWhole, kNext, kDone };
struct State {
    Step step = Step::kWaitMenu;
    int frames = 0;
    int total = 0;
    int keyUp = 0;
    std::string folder;
    int shots = 0;
};
State gState;

void Decide() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(Win32GetSdlWindow(libWinGetWork()->window));
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    gState.keyUp = gState.total + 3;
}

void Release() {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

void Shoot(const char* name) {
    if (velmora::test::WriteFramePng(gState.folder + "/" + name + ".png", 0, 0, kWidth, kHeight))
        ++gState.shots;
}

int32_t Page() {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? data->batchCounter : -1;
}

void Play() {
    ++gState.total;
    ++gState.frames;
    if (gState.total == gState.keyUp) Release();
    AdvProcState* proc = advProcGetState();
    switch (gState.step) {
        case Step::kWaitMenu:
            // Decide taps pass the boot's messages and the opening movie; once the menu
            // has been up a second, decide on its first item, "Start".
            if (!DemoMenuWindow()) {
                if (gState.total % 8 == 0) Decide();
                gState.frames = 0;
            } else if (gState.frames == 60) {
                Decide();
                gState.step = Step::kStart;
            }
            break;
        case Step::kStart:
            if (proc && proc->lastResult == 2 && Page() == 1 && advTalkGetWindowCount() > 0) {
                gState.step = Step::kTyping;
                gState.frames = 0;
            }
            break;
        case Step::kTyping:
            if (gState.frames == 30) {  // part of the line typed
                Shoot("half");
                Decide();  // completes the line
                gState.step = Step::kWhole;
                gState.frames = 0;
            }
            break;
        case Step::kWhole:
            if (gState.frames == 10) {
                Shoot("whole");
                Decide();  // the next page
                gState.step = Step::kNext;
                gState.frames = 0;
            }
            break;
        case Step::kNext:
            if (proc && Page() == 2 && advTalkIsTextComplete() && gState.frames > 10) {
                Shoot("next");
                gState.step = Step::kDone;
                AppRequestExit(0);
            } else if (gState.frames == 600) {
                Decide();  // the second line, if it still typed
            }
            break;
        case Step::kDone:
            break;
    }
    if (gState.total >= kFrameLimit) AppRequestExit(0);
}

// Pixels of the window rectangle brighter than the panel: the glyphs' white.
size_t LitPixels(const std::vector<uint8_t>& rgba) {
    size_t lit = 0;
    for (int y = kTop; y < kBottom; ++y)
        for (int x = kLeft; x < kRight; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            lit += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return lit;
}

TEST(DemoPrologueTest, AoisFirstLineTypesOutInItsWindowAndTheNextPageFollows) {
    testpack::TempFolder sandbox;
    gState.folder = sandbox.path().string();
    const testchild::Result run = testdemo::RunGame(sandbox, VELMORA_DEMO_FOLDER, Play, [] {
        return "shots " + std::to_string(gState.shots);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.output, "status 0 shots 3");
    std::vector<uint8_t> half, whole, next;
    int w = 0, h = 0;
    ASSERT_TRUE(velmora::test::ReadPng(sandbox / "half.png", &half, &w, &h));
    ASSERT_TRUE(velmora::test::ReadPng(sandbox / "whole.png", &whole, &w, &h));
    ASSERT_TRUE(velmora::test::ReadPng(sandbox / "next.png", &next, &w, &h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    for (const char* name : {"half", "whole", "next"})
        velmora::test::WritePng(std::string("demo-prologue-") + name + ".png",
                                name[0] == 'h' ? half : name[0] == 'w' ? whole : next, kWidth,
                                kHeight);
    const size_t typed = LitPixels(half), all = LitPixels(whole);
    EXPECT_GT(typed, 0u) << "nothing typed yet";
    EXPECT_LT(typed, all) << "the half-typed line has fewer lit pixels than the whole one";
    EXPECT_GT(LitPixels(next), 0u);
    // The panel: (0, 0.25, 0.5) at half alpha over the room, so blue leads red near the
    // window's bottom right corner, where no glyph reaches; just outside it the room.
    const auto pixel = [&](const std::vector<uint8_t>& rgba, int x, int y) {
        return &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
    };
    const uint8_t* inside = pixel(whole, kRight - 10, kBottom - 10);
    const uint8_t* outside = pixel(whole, kRight + 20, kBottom - 10);
    EXPECT_GT(inside[2], inside[0] + 40) << "panel colour " << int(inside[0]) << " "
                                          << int(inside[1]) << " " << int(inside[2]);
    EXPECT_NE(std::vector<uint8_t>(inside, inside + 3), std::vector<uint8_t>(outside, outside + 3));
}

}  // namespace

// The demo's first logo movie as a player sees it: the game's WinMain runs on the demo's
// working folder in a child process, with the movie decoder's clock moved one game
// frame a frame, so that a second of game frames is a second of movie. Once decide has
// ended the rating still's hold, and a second after the movie's first picture, a play
// script reads the window back; the blocks drawn must give the number of the movie
// frame a second in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/AppFramework.h"
#include "Game/Framework.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "movie/MovieWriter.h"
#include "platform/bink/Bink.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"
#include "support/ChildProcess.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/GlTestEnvironment.h"
#include "support/PackFixtures.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGameRate = 60;
constexpr int kMovieRate = 30;
// A second of game frames after the movie's first picture, the blocks on the frame
// are read.
constexpr char kScript[] = R"(boot
until-logo-still A
key Return
until-movie-picture
wait 60
note-movie-frame
quit
)";

velmora::test::DemoScript* gScript = nullptr;
int gShown = -100;

uint64_t GameFrameClock() {
    const int frames = gScript != nullptr ? gScript->FrameCount() : 0;
    return static_cast<uint64_t>(frames) * 1000000 / kGameRate;
}

// The number the blocks of the frame read back give, -1 when they are not there.
int32_t ShownMovieFrame() {
    std::vector<uint8_t> rgba = velmora::test::ReadBackBufferRgba(0, 0, kWidth, kHeight);
    for (size_t at = 0; at + 3 < rgba.size(); at += 4) std::swap(rgba[at], rgba[at + 2]);
    return MovieReadFrameNumber(rgba.data(), kWidth * 4, kWidth, kHeight);
}

TEST(DemoMovieTest, ASecondIntoTheFirstLogoMovieShowsItsThirtiethFrame) {
    testpack::TempFolder sandbox;
    velmora::test::DemoScript script("movie");
    velmora::test::DefineTitleCommands(&script);
    script.DefineUntil(
        "until-movie-picture",
        [] {
            mmMOVIEHandle* movies = mmGetMovieHandles();
            return movies != nullptr && mmHandleGetMovieTexture(&movies[0].head) != nullptr;
        },
        "no movie picture");
    script.DefineStep("note-movie-frame", [] { gShown = ShownMovieFrame(); });
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    // The clock is set before the child is made, and the child inherits it.
    gScript = &script;
    BinkSetClock(GameFrameClock);
    const testchild::Result run = testdemo::PlayGame(
        sandbox, VELMORA_DEMO_FOLDER, script, [] { return "shown " + std::to_string(gShown); });
    BinkSetClock(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t at = run.output.find(" shown ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const int shown = std::stoi(run.output.substr(at + 7));
    EXPECT_NEAR(shown, kMovieRate, 2) << run.output;
}

}  // namespace

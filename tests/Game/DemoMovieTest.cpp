// The demo's opening movie as a player sees it: the game's WinMain runs on the demo's
// working folder in a child process, with the movie decoder's clock moved one game
// frame a frame, so that a second of game frames is a second of movie. A second after
// the movie's first picture, a frame-end hook reads the window back; the blocks drawn
// must give the number of the movie frame a second in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppFramework.h"
#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/Framework.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "movie/MovieWriter.h"
#include "platform/bink/Bink.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"
#include "support/ChildProcess.h"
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
constexpr int kFrameLimit = 6000;

int gFrames = 0;
int gFirstPicture = -1;
int gShown = -100;

uint64_t GameFrameClock() {
    return static_cast<uint64_t>(gFrames) * 1000000 / kGameRate;
}

// The number the blocks of the frame read back give, -1 when they are not there.
int32_t ShownMovieFrame() {
    std::vector<uint8_t> rgba = velmora::test::ReadFrameRgba(0, 0, kWidth, kHeight);
    for (size_t at = 0; at + 3 < rgba.size(); at += 4) std::swap(rgba[at], rgba[at + 2]);
    return MovieReadFrameNumber(rgba.data(), kWidth * 4, kWidth, kHeight);
}

void WatchTheMovie() {
    ++gFrames;
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (gFirstPicture < 0 && movies != nullptr && mmHandleGetMovieTexture(&movies[0].head) != nullptr)
        gFirstPicture = gFrames;
    if (gFirstPicture >= 0 && gFrames == gFirstPicture + kGameRate) {
        gShown = ShownMovieFrame();
        AppRequestExit(0);
    } else if (gFrames >= kFrameLimit) {
        AppRequestExit(0);
    }
}

TEST(DemoMovieTest, ASecondIntoTheOpeningMovieShowsItsThirtiethFrame) {
    testpack::TempFolder sandbox;
    const std::string cloud = sandbox / "cloud";
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
#ifdef VELMORA_CHILD_LEAK_CHECK
            __lsan_disable();  // what the game leaves at exit is its modules' business
#endif
            if (chdir(VELMORA_DEMO_FOLDER) != 0) return "no demo folder";
            setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);
            setenv("XDG_DATA_HOME", sandbox.path().c_str(), 1);
            setenv("VELMORA_CLOUD_DIR", cloud.c_str(), 1);
            std::filesystem::create_directories(cloud);
            testpack::WriteFile(cloud + "/VelmoraMiro.ini",
                                testpack::Bytes("[GRAPHICS]\nFullScreen=0\nWidth=1920\nHeight=1080\n"));
            BinkSetClock(GameFrameClock);
            AppSetFrameworkMaker(sizeof(CFramework), CFramework::Make);
            AppSetFrameEndHook(WatchTheMovie);
            char commandLine[] = "";
            WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
            return "first " + std::to_string(gFirstPicture) + " shown " + std::to_string(gShown);
        },
        240);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t at = run.output.find(" shown ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const int shown = std::stoi(run.output.substr(at + 7));
    EXPECT_NEAR(shown, kMovieRate, 2) << run.output;
}

}  // namespace

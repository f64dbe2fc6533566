// The demo as a player first sees it: the game's WinMain runs on the demo's working
// folder in a child process with a fresh cloud folder whose settings ask for a
// 1920x1080 window. Once the rating still has faded in, a play script shoots the
// window's frame and ends the game; the frame must be the demo's source picture
// over black.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/screens/parts/PartLogo.h"
#include "support/ChildProcess.h"
#include "support/DemoGame.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(VELMORA_DEMO_STILL) || !defined(VELMORA_DEMO_WORK) || \
    !defined(PACK_TOOL)
#error "VELMORA_DEMO_FOLDER and VELMORA_DEMO_STILL name the demo's working folder and its still, \
VELMORA_DEMO_WORK the folder of the demo's built files and PACK_TOOL the pack tool"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Once the fade has reached 1, the script waits two frames more, so that the frame
// shot holds the draw of a finished fade whatever the order of the part and its draw
// task, and shoots the frame.
constexpr char kScript[] = R"(boot
until-faded
wait 2
shot frame
quit
)";

TEST(DemoPictureTest, TheRatingStillFadesInOverBlack) {
    testpack::TempFolder sandbox;
    velmora::test::DemoScript script("picture");
    script.DefineUntil(
        "until-faded", [] { return partLogoStillFade(0) >= 1.0f; }, "the still not faded in");
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const std::string framePath = sandbox / "frame.png";
    const testchild::Result run =
        testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script, [] { return std::string(); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;

    std::vector<uint8_t> frame, still;
    int frameWidth = 0, frameHeight = 0, stillWidth = 0, stillHeight = 0;
    ASSERT_TRUE(velmora::test::ReadPng(framePath, &frame, &frameWidth, &frameHeight));
    ASSERT_TRUE(velmora::test::ReadPng(VELMORA_DEMO_STILL, &still, &stillWidth, &stillHeight));
    ASSERT_EQ(frameWidth, kWidth);
    ASSERT_EQ(frameHeight, kHeight);
    ASSERT_EQ(stillWidth, kWidth);
    ASSERT_EQ(stillHeight, kHeight);
    std::vector<uint8_t> opaque = frame;
    for (size_t at = 3; at < opaque.size(); at += 4)
        opaque[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("demo-first-picture.png", opaque, kWidth, kHeight));

    // The still drawn 1:1 with its own alpha over the black screen, every pixel of it:
    // no character comes over the logo.
    int worst = 0;
    size_t worstAt = 0, off = 0;
    for (size_t at = 0; at < frame.size(); at += 4) {
        for (int c = 0; c < 3; ++c) {
            const int expected = (still[at + c] * still[at + 3] + 127) / 255;
            const int difference = std::abs(frame[at + c] - expected);
            if (difference > 4) ++off;
            if (difference > worst) {
                worst = difference;
                worstAt = at / 4;
            }
        }
    }
    EXPECT_EQ(off, 0u) << "worst " << worst << " at (" << worstAt % kWidth << ", "
                       << worstAt / kWidth << ")";
}

// A damaged rating still (its header words 4 to 76 overwritten, so that no texture
// takes it): the logo part passes over the picture that failed, and its fade runs as
// if it had come, instead of waiting for it for good after the opening movie.
TEST(DemoPictureTest, AStillThatFailedIsPassedOver) {
    namespace fs = std::filesystem;
    testpack::TempFolder sandbox;
    const fs::path demo = sandbox.path() / "demo";
    // The demo linked, but for the archive that holds the still, which is packed anew.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(VELMORA_DEMO_FOLDER)) {
        const fs::path relative = fs::relative(entry.path(), VELMORA_DEMO_FOLDER);
        if (relative.parent_path() == "data" && relative.filename().string().rfind("GAME", 0) == 0) continue;
        if (entry.is_directory())
            fs::create_directories(demo / relative);
        else
            fs::create_hard_link(entry.path(), demo / relative);
    }
    std::vector<uint8_t> still = testpack::ReadFile(VELMORA_DEMO_WORK "/textures/GAME/CESA.tid");
    ASSERT_GE(still.size(), 80u);
    std::fill(still.begin() + 4, still.begin() + 80, 0xFF);
    testpack::WriteFile(sandbox / "CESA.tid", still);
    std::ifstream files(VELMORA_DEMO_WORK "/data_GAME.files");
    std::string list, line;
    while (std::getline(files, line))
        list += (line.rfind("CESA.tid=", 0) == 0 ? "CESA.tid=" + (sandbox / "CESA.tid") : line) + "\n";
    testpack::WriteFile(sandbox / "list.txt", testpack::Bytes(list));
    const std::string pack = std::string(PACK_TOOL) + " pack " + (demo / "data/GAME").string() + " --files " +
                             (sandbox / "list.txt") + " > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);

    velmora::test::DemoScript script("failed-still");
    script.DefineUntil(
        "until-faded", [] { return partLogoStillFade(0) >= 1.0f; }, "the fade over the failed still");
    std::string error;
    ASSERT_TRUE(script.Parse("boot\nuntil-faded 6000\nquit\n", &error)) << error;
    const testchild::Result run = testdemo::PlayGame(sandbox, demo.c_str(), script, [] { return std::string(); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;
}

}  // namespace

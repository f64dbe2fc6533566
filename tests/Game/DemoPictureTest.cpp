// The demo as a player first sees it: the game's WinMain runs on the demo's working
// folder in a child process with a fresh cloud folder whose settings ask for a
// 1920x1080 window. Once the rating still has faded in, a frame-end hook reads the
// window's frame into a PNG and ends the game; the frame must be the demo's source
// picture over black.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "ApplicationLayer/Win32/stubs/ScreensStub.h"
#include "support/DemoGame.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(VELMORA_DEMO_STILL)
#error "VELMORA_DEMO_FOLDER and VELMORA_DEMO_STILL name the demo's working folder and its still"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Frames the hook waits once the fade has reached 1, so that the frame read holds
// the draw of a finished fade whatever the order of the part and its draw task.
constexpr int kSettledFrames = 3;
// A bound on the frames of a run in which the still never comes.
constexpr int kFrameLimit = 6000;

std::string gFramePath;
int gFrames = 0;
int gSettled = 0;
bool gWritten = false;

void ReadFrameOnceFaded() {
    ++gFrames;
    if (StubLogoStillFade() >= 1.0f) ++gSettled;
    if (gSettled == kSettledFrames) {
        gWritten = velmora::test::WriteFramePng(gFramePath, 0, 0, kWidth, kHeight);
        AppRequestExit(0);
    } else if (gFrames >= kFrameLimit) {
        AppRequestExit(0);
    }
}

TEST(DemoPictureTest, TheRatingStillFadesInOverBlack) {
    testpack::TempFolder sandbox;
    gFramePath = sandbox / "frame.png";
    const testchild::Result run = testdemo::RunGame(sandbox, VELMORA_DEMO_FOLDER, ReadFrameOnceFaded, [] {
        return "frames " + std::to_string(gFrames) + (gWritten ? " written" : " not written");
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;
    ASSERT_NE(run.output.find(" written"), std::string::npos) << run.output;

    std::vector<uint8_t> frame, still;
    int frameWidth = 0, frameHeight = 0, stillWidth = 0, stillHeight = 0;
    ASSERT_TRUE(velmora::test::ReadPng(gFramePath, &frame, &frameWidth, &frameHeight));
    ASSERT_TRUE(velmora::test::ReadPng(VELMORA_DEMO_STILL, &still, &stillWidth, &stillHeight));
    ASSERT_EQ(frameWidth, kWidth);
    ASSERT_EQ(frameHeight, kHeight);
    ASSERT_EQ(stillWidth, kWidth);
    ASSERT_EQ(stillHeight, kHeight);
    std::vector<uint8_t> opaque = frame;
    for (size_t at = 3; at < opaque.size(); at += 4)
        opaque[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("demo-first-picture.png", opaque, kWidth, kHeight));

    // The still drawn 1:1 with its own alpha over the black screen, above the band of
    // the line that types itself out under it once the still has faded in (the demo
    // text suite checks that band). The demo's character appears over it too, within
    // its 256 x 512 box standing on the middle of the bottom edge; whether it has
    // already come is not this test's business (its arm swings a little past the box's
    // left side).
    constexpr size_t kLineBandTop = 870;
    auto inCharacterBox = [](size_t pixel) {
        const size_t x = pixel % kWidth, y = pixel / kWidth;
        return x >= 760 && x < 1160 && y >= 568;
    };
    int worst = 0;
    size_t worstAt = 0, off = 0;
    for (size_t at = 0; at < kLineBandTop * kWidth * 4; at += 4) {
        if (inCharacterBox(at / 4)) continue;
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

}  // namespace

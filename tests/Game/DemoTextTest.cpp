// The demo's first line of text as a player sees it: the game's WinMain runs on the
// demo's working folder in a child process with a 1920x1080 window. Once the line
// under the rating still has begun to type itself out, a frame-end hook reads one
// frame half-way through the reveal and one after the last glyph has shown; the line
// must lie in its box in the colours of its palette gradient, with nothing outside it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/stubs/LogoLineStub.h"
#include "support/DemoGame.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Frames read once the whole line shows, so that the frame holds its last draw.
constexpr int kSettledFrames = 3;
constexpr int kFrameLimit = 6000;
// The band of the screen below the still's plate and shadow, where the line lies.
constexpr int kBandTop = 870;
constexpr int kBandBottom = 1000;

std::string gHalfPath, gFullPath;
int gFrames = 0;
int gTotal = -1;  // the reveal time of the whole line, once it shows
int gSettled = 0;
bool gHalfWritten = false, gFullWritten = false;

void ReadFrames() {
    ++gFrames;
    const int remaining = LogoLineRemaining();
    if (LogoLineGlyphs() > 0 && gTotal < 0) gTotal = remaining;
    if (gTotal > 0 && !gHalfWritten && remaining <= gTotal / 2)
        gHalfWritten = velmora::test::WriteFramePng(gHalfPath, 0, 0, kWidth, kHeight);
    if (gHalfWritten && remaining == 0) ++gSettled;
    if (gSettled == kSettledFrames + 10) {  // past the fade of the last glyph's lead
        gFullWritten = velmora::test::WriteFramePng(gFullPath, 0, 0, kWidth, kHeight);
        AppRequestExit(0);
    } else if (gFrames >= kFrameLimit) {
        AppRequestExit(0);
    }
}

struct Ink {
    size_t inBand = 0;     // lit pixels within the line's band
    size_t offColour = 0;  // lit pixels of the band not in the gradient's colours
    size_t outside = 0;    // lit pixels below the band or beside it
};

bool Lit(const uint8_t* p) {
    return p[0] + p[1] + p[2] > 60;
}

// The gradient runs from pale gold to orange: red stays high, blue stays under green.
bool InGradient(const uint8_t* p) {
    return p[0] >= p[1] && p[1] >= p[2];
}

// The demo's character stands over the middle of the bottom edge in its 256 x 512 box,
// its arm swinging a little past the box's left side (its own suite checks it); the
// line is measured around it.
bool InCharacterBox(int x, int y) {
    return x >= 760 && x < 1160 && y >= 568;
}

Ink Measure(const std::vector<uint8_t>& frame) {
    Ink ink;
    for (int y = kBandTop; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (InCharacterBox(x, y)) continue;
            const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (!Lit(p)) continue;
            const bool band = y < kBandBottom && x >= 360 && x < 1560;
            if (!band) {
                ++ink.outside;
                continue;
            }
            ++ink.inBand;
            if (!InGradient(p)) ++ink.offColour;
        }
    }
    return ink;
}

TEST(DemoTextTest, TheLineUnderTheStillTypesItselfOut) {
    testpack::TempFolder sandbox;
    gHalfPath = sandbox / "half.png";
    gFullPath = sandbox / "full.png";
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
            setenv("VELMORA_LANGUAGE", "4", 1);
            const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox, ReadFrames);
            return "status " + std::to_string(status) + " frames " + std::to_string(gFrames) +
                   (gHalfWritten ? " half" : "") + (gFullWritten ? " full" : "");
        },
        240);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;
    ASSERT_NE(run.output.find(" full"), std::string::npos) << run.output;

    std::vector<uint8_t> half, full;
    int width = 0, height = 0;
    ASSERT_TRUE(velmora::test::ReadPng(gHalfPath, &half, &width, &height));
    ASSERT_TRUE(velmora::test::ReadPng(gFullPath, &full, &width, &height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::filesystem::copy_file(gFullPath, "demo-first-line.png",
                               std::filesystem::copy_options::overwrite_existing);

    const Ink last = Measure(full);
    EXPECT_GT(last.inBand, 5000u) << "the line holds ink";
    EXPECT_LT(last.offColour, last.inBand / 50) << "ink in the gradient's colours";
    EXPECT_EQ(last.outside, 0u) << "nothing beside or below the line";
    const Ink partway = Measure(half);
    EXPECT_GT(partway.inBand, 0u);
    EXPECT_LT(partway.inBand * 10, last.inBand * 8) << "half-way shows fewer glyphs";
}

}  // namespace

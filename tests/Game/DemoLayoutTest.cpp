// The demo's corner layout as a player sees it: the game's WinMain runs on the demo's
// working folder in a child process with a keyboard of the test's own; 10 frames after
// the layout appears a frame-end hook reads the frame and holds the right arrow key for
// three frames, then reads the frame again 30 frames later. The panel shows its rim and
// its counter over black in both, the counter's digits have changed, and the list's
// cursor has moved from the first cell to the second, which is now the bright one.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/stubs/LayoutDemoStub.h"
#include "support/DemoGame.h"
#include "support/FakeInputBackend.h"
#include "support/GlTestEnvironment.h"

#ifndef VELMORA_DEMO_FOLDER
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFirstCapture = 10;  // frames after the layout appears
constexpr int kHeldFrames = 3;
constexpr int kSecondCapture = 40;
constexpr int kFrameLimit = 6000;  // a run in which the layout never comes
constexpr uint8_t kRightArrow = 205;

std::string gFirstPath, gSecondPath;
FakeInputBackend* gInput = nullptr;
int gFrames = 0;
int gWritten = 0;
int gCursorBefore = -2, gCursorAfter = -2;

void CaptureAroundAPress() {
    ++gFrames;
    const int shown = LayoutDemoShownFrames();
    if (shown == kFirstCapture) {
        gWritten += velmora::test::WriteFramePng(gFirstPath, 0, 0, kWidth, kHeight);
        gCursorBefore = LayoutDemoCursor();
        gInput->keys[kRightArrow] = 0x80;
    } else if (shown == kFirstCapture + kHeldFrames) {
        gInput->keys[kRightArrow] = 0;
    } else if (shown == kSecondCapture) {
        gWritten += velmora::test::WriteFramePng(gSecondPath, 0, 0, kWidth, kHeight);
        gCursorAfter = LayoutDemoCursor();
        AppRequestExit(0);
    }
    if (gFrames >= kFrameLimit) AppRequestExit(0);
}

struct Rgb {
    int r, g, b;
};
Rgb At(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
}
int Brightness(const Rgb& c) {
    return c.r + c.g + c.b;
}
bool Near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
}

// The counter's digits: the white pixels of its six cells, as a string of bits.
std::string Digits(const std::vector<uint8_t>& frame) {
    std::string bits;
    for (int y = 64; y < 96; ++y)
        for (int x = 1736; x < 1856; ++x) bits += Brightness(At(frame, x, y)) > 600 ? '1' : '0';
    return bits;
}

TEST(DemoLayoutTest, TheCornerLayoutCountsFramesAndTheArrowKeysMoveItsCursor) {
    testpack::TempFolder sandbox;
    gFirstPath = sandbox / "first.png";
    gSecondPath = sandbox / "second.png";
    const testchild::Result run = testdemo::RunGame(
        sandbox, VELMORA_DEMO_FOLDER,
        [] {
            static FakeInputBackend input;
            gInput = &input;
            CaptureAroundAPress();
        },
        [] {
            return "frames " + std::to_string(gFrames) + " written " + std::to_string(gWritten) + " cursor " +
                   std::to_string(gCursorBefore) + " " + std::to_string(gCursorAfter);
        });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, 9), "status 0 ") << run.output;
    ASSERT_NE(run.output.find(" written 2 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" cursor 0 1"), std::string::npos) << run.output;

    std::vector<uint8_t> first, second;
    int w = 0, h = 0;
    ASSERT_TRUE(velmora::test::ReadPng(gFirstPath, &first, &w, &h));
    ASSERT_TRUE(velmora::test::ReadPng(gSecondPath, &second, &w, &h));
    std::vector<uint8_t> opaque = second;
    for (size_t at = 3; at < opaque.size(); at += 4) opaque[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("demo-layout.png", opaque, kWidth, kHeight));

    const Rgb rim{96, 120, 176};
    for (const auto* frame : {&first, &second}) {
        EXPECT_TRUE(Near(At(*frame, 1484, 150), rim)) << "the frame's left rim";
        EXPECT_TRUE(Near(At(*frame, 1876, 150), rim)) << "the right rim, the backing";
        EXPECT_EQ(Brightness(At(*frame, 1470, 150)), 0) << "left of the panel";
        EXPECT_EQ(Brightness(At(*frame, 1700, 270)), 0) << "below the panel";
        EXPECT_NE(Digits(*frame).find('1'), std::string::npos) << "the counter's digits";
    }
    EXPECT_NE(Digits(first), Digits(second)) << "the counter runs";
    // Cell 0 at (1496, 120), cell 1 at (1684, 120), each 180 x 56: bright under the cursor.
    const Rgb cell0{230, 102, 89}, cell1{102, 204, 115};
    EXPECT_TRUE(Near(At(first, 1586, 148), cell0));
    EXPECT_LT(Brightness(At(first, 1774, 148)), Brightness(cell1) / 2);
    EXPECT_TRUE(Near(At(second, 1774, 148), cell1));
    EXPECT_LT(Brightness(At(second, 1586, 148)), Brightness(cell0) / 2);
}

}  // namespace

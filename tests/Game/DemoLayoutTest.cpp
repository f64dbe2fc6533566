// The demo's corner layout as a player sees it: the game's WinMain runs on the demo's
// working folder in a child process; 10 frames after the layout appears a play script
// shoots the frame and holds the right arrow key for three frames, then shoots the
// frame again 30 frames after the press. The panel shows its rim and
// its counter over black in both, the counter's digits have changed, and the list's
// cursor has moved from the first cell to the second, which is now the bright one.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/stubs/LayoutDemoStub.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/GlTestEnvironment.h"

#ifndef VELMORA_DEMO_FOLDER
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 10 frames after the layout appears the frame is shot and the right arrow key held
// for three frames; 40 frames after it appeared the frame is shot again. The list's
// cursor is noted at both shots.
constexpr char kScript[] = R"(until-layout-frame 10
shot first
note-cursor
key Right 3
until-layout-frame 40
shot second
note-cursor
quit
)";

std::string gCursors;

void DefineCommands(velmora::test::DemoScript* script) {
    script->Define("until-layout-frame", 1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       if (LayoutDemoShownFrames() >= std::stoi(words[0]))
                           return velmora::test::DemoStep::kDone;
                       if (frame < velmora::test::kDemoScriptDefaultMaxFrames)
                           return velmora::test::DemoStep::kWaiting;
                       *message = "the layout not shown " + words[0] + " frames";
                       return velmora::test::DemoStep::kFailed;
                   });
    script->DefineStep("note-cursor", [] { gCursors += " " + std::to_string(LayoutDemoCursor()); });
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
    velmora::test::DemoScript script("layout");
    DefineCommands(&script);
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const testchild::Result run = testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script,
                                                     [] { return "cursor" + gCursors; });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "status 0 cursor 0 1");

    std::vector<uint8_t> first, second;
    int w = 0, h = 0;
    ASSERT_TRUE(velmora::test::ReadPng(sandbox / "first.png", &first, &w, &h));
    ASSERT_TRUE(velmora::test::ReadPng(sandbox / "second.png", &second, &w, &h));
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

// The demo's first line of text as a player sees it: the game's WinMain runs on the
// demo's working folder in a child process with a 1920x1080 window. Once the line
// under the rating still has begun to type itself out, a play script shoots one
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
#include "support/DemoScript.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The band of the screen below the still's plate and shadow, where the line lies.
constexpr int kBandTop = 870;
constexpr int kBandBottom = 1000;

// One frame is shot half-way through the reveal and one 12 frames after the last glyph
// has shown, past the fade of the last glyph's lead.
constexpr char kScript[] = R"(until-line-shows
until-half-revealed
shot half
until-revealed
wait 12
shot full
quit
)";

int gTotal = -1;  // the reveal time of the whole line, once it shows

void DefineCommands(velmora::test::DemoScript* script) {
    script->DefineUntil(
        "until-line-shows",
        [] {
            if (LogoLineGlyphs() <= 0) return false;
            gTotal = LogoLineRemaining();
            return true;
        },
        "no glyph of the line");
    script->DefineUntil(
        "until-half-revealed", [] { return gTotal > 0 && LogoLineRemaining() <= gTotal / 2; },
        "the line not half revealed");
    script->DefineUntil(
        "until-revealed", [] { return LogoLineRemaining() == 0; }, "the line not revealed");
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
    setenv("VELMORA_LANGUAGE", "4", 1);
    velmora::test::DemoScript script("text");
    DefineCommands(&script);
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const std::string halfPath = sandbox / "half.png", fullPath = sandbox / "full.png";
    const testchild::Result run =
        testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script, [] { return std::string(); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.output, "status 0 ");

    std::vector<uint8_t> half, full;
    int width = 0, height = 0;
    ASSERT_TRUE(velmora::test::ReadPng(halfPath, &half, &width, &height));
    ASSERT_TRUE(velmora::test::ReadPng(fullPath, &full, &width, &height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::filesystem::copy_file(fullPath, "demo-first-line.png",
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

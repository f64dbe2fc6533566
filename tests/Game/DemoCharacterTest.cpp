// The demo's character as a player sees it: the game's WinMain runs on the demo's working
// folder in a child process; once the character has appeared over the rating still, a
// play script shoots the window's frame 60 frames later and again 30 frames after that.
// The body plate, which no bone or physics moves, shows its texture over the still in both;
// the hair and the arm have moved between the two.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/stubs/CharacterDemoStub.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(VELMORA_DEMO_STILL) || !defined(VELMORA_DEMO_CHARACTER)
#error "VELMORA_DEMO_FOLDER, VELMORA_DEMO_STILL and VELMORA_DEMO_CHARACTER name the demo and its pictures"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The character's place: the middle of the bottom edge (its origin), at its own size.
constexpr int kOriginX = 960;
constexpr int kOriginY = 1080;
constexpr int kTextureWidth = 256;
constexpr int kTextureHeight = 512;

// Frames are shot 60 and 90 frames after the character appears: two moments of its
// breathing.
constexpr char kScript[] = R"(boot
until-character
wait 59
shot first
wait 30
shot second
quit
)";

struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture Read(const std::string& path) {
    Picture picture;
    EXPECT_TRUE(velmora::test::ReadPng(path, &picture.rgba, &picture.width, &picture.height)) << path;
    return picture;
}

// A rectangle of the screen, in texture pixels of the character (origin at the middle of
// its bottom edge): u0..u1, v0..v1 as fractions of the texture.
struct Region {
    float u0, v0, u1, v1;
    int x0() const { return kOriginX + static_cast<int>(u0 * kTextureWidth) - kTextureWidth / 2; }
    int x1() const { return kOriginX + static_cast<int>(u1 * kTextureWidth) - kTextureWidth / 2; }
    int y0() const { return kOriginY + static_cast<int>(v0 * kTextureHeight) - kTextureHeight; }
    int y1() const { return kOriginY + static_cast<int>(v1 * kTextureHeight) - kTextureHeight; }
};
constexpr Region kPlate = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr Region kHair = {0.2f, 0.25f, 0.8f, 0.45f};
constexpr Region kArm = {0.0f, 0.5f, 0.2f, 0.9f};

// Pixels of the plate, one pixel in from its edges, more than 4 levels from the texture
// drawn over the still (the still itself over black).
int PlateOff(const Picture& frame, const Picture& still, const Picture& texture) {
    int off = 0;
    for (int y = kPlate.y0() + 1; y < kPlate.y1() - 1; ++y)
        for (int x = kPlate.x0() + 1; x < kPlate.x1() - 1; ++x) {
            const uint8_t* s = still.At(x, y);
            const uint8_t* t = texture.At(x - kOriginX + kTextureWidth / 2, y - kOriginY + kTextureHeight);
            for (int c = 0; c < 3; ++c) {
                const int under = (s[c] * s[3] + 127) / 255;
                const int expected = (t[c] * t[3] + under * (255 - t[3]) + 127) / 255;
                if (std::abs(frame.At(x, y)[c] - expected) > 4) {
                    ++off;
                    break;
                }
            }
        }
    return off;
}

// Pixels of the region that differ by more than 8 levels between the two frames.
int Moved(const Picture& a, const Picture& b, const Region& region) {
    int moved = 0;
    for (int y = region.y0(); y < region.y1(); ++y)
        for (int x = region.x0(); x < region.x1(); ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.At(x, y)[c] - b.At(x, y)[c]) > 8) {
                    ++moved;
                    break;
                }
    return moved;
}

TEST(DemoCharacterTest, TheCharacterBreathesOverTheStillWithItsPlateUnmoved) {
    testpack::TempFolder sandbox;
    velmora::test::DemoScript script("character");
    script.DefineUntil(
        "until-character", [] { return CharacterDemoShownFrames() > 0; }, "no character");
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const testchild::Result run =
        testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script, [] { return std::string(); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.output, "status 0 ");

    const Picture first = Read(sandbox / "first.png"), second = Read(sandbox / "second.png");
    const Picture still = Read(VELMORA_DEMO_STILL), texture = Read(VELMORA_DEMO_CHARACTER);
    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(second.width, kWidth);
    ASSERT_EQ(still.width, kWidth);
    ASSERT_EQ(texture.width, kTextureWidth);
    ASSERT_EQ(texture.height, kTextureHeight);
    std::vector<uint8_t> opaque = second.rgba;
    for (size_t at = 3; at < opaque.size(); at += 4) opaque[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("demo-character.png", opaque, kWidth, kHeight));

    EXPECT_EQ(PlateOff(first, still, texture), 0);
    EXPECT_EQ(PlateOff(second, still, texture), 0);
    EXPECT_GT(Moved(first, second, kHair), 50);
    EXPECT_GT(Moved(first, second, kArm), 50);
}

}  // namespace

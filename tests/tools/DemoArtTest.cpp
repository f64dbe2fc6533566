// The demo's painter: rectangles land on their exact texels with their labels inside
// them, gradients run from colour to colour edge to edge, round shapes keep to their
// radii, and a description that cannot be painted names its line. demoarttool writes
// the same picture as a PNG, which tidtool takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "demoart/DemoArt.h"
#include "support/GlTestEnvironment.h"
#include "support/PackFixtures.h"

#if !defined(DEMOARTTOOL_PATH) || !defined(TIDTOOL_PATH)
#error "DEMOARTTOOL_PATH and TIDTOOL_PATH name the tools"
#endif

namespace {

using demoart::Paint;
using demoart::Picture;

std::vector<uint8_t> Texel(const Picture& p, uint32_t x, uint32_t y) {
    return {p.At(x, y), p.At(x, y) + 4};
}

using Rgba = std::vector<uint8_t>;

TEST(DemoArtTest, RectanglesLandOnTheirTexelsWithTheirLabelsInside) {
    const Picture p = Paint(
        "size 64 40\n"
        "clear 10203040\n"
        "rect 4 6 50 20 F0E0D0 OK   # light: black ink\n"
        "rect 0 30 3 3 102030 LABEL # too small for any label\n");
    ASSERT_EQ(p.width, 64u);
    ASSERT_EQ(p.height, 40u);
    EXPECT_EQ(Texel(p, 0, 0), (Rgba{0x10, 0x20, 0x30, 0x40}));
    // The corners of the rectangle and the texels just outside them.
    EXPECT_EQ(Texel(p, 4, 6), (Rgba{0xF0, 0xE0, 0xD0, 0xFF}));
    EXPECT_EQ(Texel(p, 53, 25), (Rgba{0xF0, 0xE0, 0xD0, 0xFF}));
    EXPECT_EQ(Texel(p, 3, 6), (Rgba{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(Texel(p, 54, 25), (Rgba{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(Texel(p, 4, 26), (Rgba{0x10, 0x20, 0x30, 0x40}));
    // "OK" is 11 texels wide: scale 2 fits 48 x 18 (22 x 14), centred at x 18, y 9.
    size_t ink = 0;
    uint32_t left = 64, right = 0, top = 40, bottom = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            if (Texel(p, x, y) == Rgba{0, 0, 0, 255}) {
                ++ink;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(ink, 0u);
    EXPECT_EQ(left, 18u);
    EXPECT_EQ(right, 18u + 22 - 1);
    EXPECT_EQ(top, 9u);
    EXPECT_EQ(bottom, 9u + 14 - 1);
    // The small rectangle is flat.
    for (uint32_t y = 30; y < 33; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Texel(p, x, y), (Rgba{0x10, 0x20, 0x30, 0xFF}));
    // A dark fill takes white ink.
    const Picture dark = Paint("size 20 12\nrect 0 0 20 12 202020 I\n");
    size_t white = 0;
    for (size_t at = 0; at < dark.rgba.size(); at += 4)
        white += dark.rgba[at] == 255 ? 1 : 0;
    EXPECT_GT(white, 0u);
}

TEST(DemoArtTest, GradientsAndRoundShapesKeepToTheirBounds) {
    const Picture p = Paint(
        "size 32 32\n"
        "gradient 0 0 11 2 000000 FF804000 across\n"
        "gradient 0 4 1 5 00FF00 0000FF down\n"
        "disc 20 20 4 FF0000\n"
        "ring 8 24 3 6 00FF00\n");
    EXPECT_EQ(Texel(p, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(Texel(p, 10, 1), (Rgba{0xFF, 0x80, 0x40, 0}));
    EXPECT_EQ(Texel(p, 5, 0), (Rgba{0x80, 0x40, 0x20, 0x80}));
    EXPECT_EQ(Texel(p, 0, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Texel(p, 0, 8), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Texel(p, 20, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Texel(p, 16, 20), (Rgba{255, 0, 0, 255}));  // centre 16.5: 3.5 from the middle
    EXPECT_EQ(Texel(p, 15, 20), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Texel(p, 16, 16), (Rgba{0, 0, 0, 0}));  // the corner of the disc's square
    EXPECT_EQ(Texel(p, 8, 24), (Rgba{0, 0, 0, 0}));   // the ring's hole
    EXPECT_EQ(Texel(p, 3, 24), (Rgba{0, 255, 0, 255}));
    // A triangle takes the texels whose centre lies inside it or on its slanted edge,
    // the same for either winding.
    for (const char* triangle : {"triangle 0 0 8 0 0 8 FF0000\n", "triangle 0 8 8 0 0 0 FF0000\n"}) {
        const Picture t = Paint(std::string("size 12 12\n") + triangle);
        EXPECT_EQ(Texel(t, 0, 0), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(Texel(t, 7, 0), (Rgba{255, 0, 0, 255}));  // centre (7.5, 0.5): on the edge
        EXPECT_EQ(Texel(t, 7, 1), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(Texel(t, 0, 7), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(Texel(t, 0, 8), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(Texel(t, 4, 4), (Rgba{0, 0, 0, 0}));  // centre (4.5, 4.5): beyond the edge
    }
}

TEST(DemoArtTest, ADescriptionThatCannotBePaintedNamesItsLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"rect 0 0 1 1 FFFFFF\n", "line 1: the size comes first"},
        {"size 8 8\nsize 8 8\n", "line 2: the size is given twice"},
        {"size 0 8\n", "line 1: an empty picture"},
        {"size 5000 8\n", "line 1: width 5000 is not within 0..4096"},
        {"size 8 8\n\n# a comment\nrect 4 4 5 1 FFFFFF\n",
         "line 4: the rectangle leaves the 8 x 8 picture"},
        {"size 8 8\nrect -1 0 2 2 FFFFFF\n", "line 2: x -1 is not within 0..4096"},
        {"size 8 8\nrect 0 0 2 2 FFFFF\n", "line 2: bad colour: FFFFF (RRGGBB or RRGGBBAA)"},
        {"size 8 8\nrect 0 0 2 2 GGGGGG\n", "line 2: bad colour: GGGGGG (RRGGBB or RRGGBBAA)"},
        {"size 8 8\nrect 0 0 2\n", "line 2: missing height"},
        {"size 8 8\ngradient 0 0 2 2 000000 FFFFFF sideways\n",
         "line 2: the direction is across or down"},
        {"size 8 8\ndisc 2 2 3 FFFFFF\n", "line 2: the shape leaves the 8 x 8 picture"},
        {"size 8 8\nring 4 4 3 3 FFFFFF\n", "line 2: the inner radius is not below the outer one"},
        {"size 8 8\ntriangle 0 0 9 0 0 8 FFFFFF\n", "line 2: the triangle leaves the 8 x 8 picture"},
        {"size 8 8\ntriangle 0 0 4 4 8 8 FFFFFF\n", "line 2: the triangle's corners lie on one line"},
        {"size 8 8\nclear 000000 extra\n", "line 2: more words than clear takes"},
        {"size 8 8\nsquare 0 0 1 1\n", "line 2: unknown command 'square'"},
        {"# nothing\n", "no size given"},
    };
    for (const Case& c : cases) {
        try {
            Paint(c.text);
            ADD_FAILURE() << "painted: " << c.text;
        } catch (const demoart::ArtError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}

TEST(DemoArtTest, TheToolWritesThePictureAsAPngThatTidtoolTakes) {
    testpack::TempFolder folder;
    const std::string description =
        "size 48 16\nclear 000000FF\nrect 0 0 24 16 3366CC BTN\n"
        "gradient 24 0 24 16 FFFFFF 000000 down\n";
    testpack::WriteFile(folder / "atlas.txt", testpack::Bytes(description));
    const std::string paint =
        std::string(DEMOARTTOOL_PATH) + " " + (folder / "atlas.txt") + " " + (folder / "atlas.png");
    ASSERT_EQ(std::system(paint.c_str()), 0);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(velmora::test::ReadPng(folder / "atlas.png", &rgba, &width, &height));
    const Picture expected = Paint(description);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(rgba, expected.rgba);
    const std::string make = std::string(TIDTOOL_PATH) + " make " + (folder / "atlas.png") + " " +
                             (folder / "atlas.tid") + " --format rgba32 --linear --name atlas";
    EXPECT_EQ(std::system(make.c_str()), 0);
    EXPECT_FALSE(testpack::ReadFile(folder / "atlas.tid").empty());

    testpack::WriteFile(folder / "bad.txt", testpack::Bytes("size 8 8\nrect 0 0 9 1 FFFFFF\n"));
    const std::string bad = std::string(DEMOARTTOOL_PATH) + " " + (folder / "bad.txt") + " " +
                            (folder / "bad.png") + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.png"));
}

// An edition's sheet: a second description paints over the first one's picture, as if
// the two were one text.
TEST(DemoArtTest, TheToolPaintsALaterDescriptionOverAnEarlierOne) {
    testpack::TempFolder folder;
    const std::string base = "size 32 16\nclear 000000FF\nrect 0 0 16 16 3366CC A\n";
    const std::string over = "rect 0 0 16 16 00000000\nrect 16 0 16 8 CC6633 B\n";
    testpack::WriteFile(folder / "base.txt", testpack::Bytes(base));
    testpack::WriteFile(folder / "over.txt", testpack::Bytes(over));
    const std::string paint = std::string(DEMOARTTOOL_PATH) + " " + (folder / "base.txt") + " " +
                              (folder / "over.txt") + " " + (folder / "sheet.png");
    ASSERT_EQ(std::system(paint.c_str()), 0);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(velmora::test::ReadPng(folder / "sheet.png", &rgba, &width, &height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(rgba, Paint(base + over).rgba);
    EXPECT_EQ(rgba[3], 0);  // the first cell cleared by the second description
    // A second description that sizes the picture again is refused.
    testpack::WriteFile(folder / "resize.txt", testpack::Bytes("size 8 8\n"));
    const std::string resize = std::string(DEMOARTTOOL_PATH) + " " + (folder / "base.txt") + " " +
                               (folder / "resize.txt") + " " + (folder / "resize.png") + " 2>/dev/null";
    EXPECT_NE(std::system(resize.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "resize.png"));
}

}  // namespace

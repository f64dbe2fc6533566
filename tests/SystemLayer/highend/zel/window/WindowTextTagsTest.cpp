#include "SystemLayer/highend/zel/window/WindowTextTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "ffu/FfuWriter.h"
#include "support/ChildProcess.h"
#include "support/TestHeap.h"
#include "support/WindowTestSupport.h"

namespace {

// The window system (whose start-up registers the tags) in a child of its own.
void InChild(void (*body)()) {
    velmora::test::RunWithWindowSystem(body, 4 << 20, "tagtest");
}

WindowTextState Fresh() {
    WindowTextState s{};
    s.textColorTop = s.textColorBottom = 0x11111111;
    s.penX = s.lineStartX = 5;
    s.penY = s.lineStartY = 6;
    s.textScale = 1;
    return s;
}

// Runs the tag at text (the bytes after "#") and answers what follows it.
std::string Tag(WindowTextState* s, const char* text) {
    static WindowRecord window{};
    return wndTextDispatchTag(text, &window, s);
}

void TagsBody() {
    WindowTextState s = Fresh();
    // What the table does not know, and the tags that read only their names.
    EXPECT_EQ(Tag(&s, ""), "");
    EXPECT_EQ(Tag(&s, "Unknown word"), "Unknown word");
    EXPECT_EQ(Tag(&s, "nfoo"), "foo");
    EXPECT_EQ(Tag(&s, "#rest"), "rest");
    EXPECT_EQ(Tag(&s, "ShadowOn EdgingOn"), " EdgingOn");
    EXPECT_EQ(s.textFlags, 8u);
    Tag(&s, "KerningOn");
    Tag(&s, "ShadowOff");
    EXPECT_EQ(s.textFlags, 4u);

    // Positions: "@" keeps an axis; moves set the line start.
    EXPECT_EQ(Tag(&s, "FontPos[@,100]x"), "x");
    EXPECT_EQ(s.penX, 5.0f);
    EXPECT_EQ(s.lineStartY, 100.0f);
    EXPECT_EQ(Tag(&s, "FontMove[10,0]"), "");
    EXPECT_EQ(s.penX, 15.0f);
    EXPECT_EQ(s.lineStartX, 15.0f);
    Tag(&s, "FontPos[1e39,-99999999]");
    EXPECT_EQ(s.penX, 1.0f);  // no exponent: "1"
    EXPECT_EQ(s.penY, -kTextPositionLimit);

    // Scale and fade; the font slot and the letter speed.
    Tag(&s, "FontScale[2]");
    Tag(&s, "FontScale[@0.5]");
    EXPECT_EQ(s.textScale, 1.0f);
    Tag(&s, "FontFade[0.1]");
    EXPECT_FLOAT_EQ(s.fadeRate, 0.1f);
    Tag(&s, "FontType[11]");
    EXPECT_EQ(s.fontSlot, 0u);
    Tag(&s, "LetterSpeed[70000]");
    EXPECT_EQ(s.letterDelay, 70000 & 0xFFFF);
    EXPECT_EQ(Tag(&s, "FontSize[5000,-3]!"), "!");
    EXPECT_EQ(s.glyphWidth, 1024.0f);
    EXPECT_EQ(s.glyphHeight, 0.0f);

    // "@" sizes are the slot's own, after a "FontType" in the same text.
    ffu::Font font;
    font.format = 3;
    font.height = 24;
    font.glyphs.push_back(ffu::SyntheticGlyph(0x8140, 18, 24));
    static std::vector<uint8_t> file = ffu::Write(font, nullptr);
    ASSERT_TRUE(wndFontInstall(1, file.data(), file.size(), 256, 256, 1));
    Tag(&s, "FontType[1]");
    Tag(&s, "FontSize[@,@]");
    EXPECT_EQ(s.glyphWidth, 18.0f);
    EXPECT_EQ(s.glyphHeight, 24.0f);
}
TEST(WindowTextTagsTest, TagsChangeTheTextStateAndConsumeTheirArguments) {
    InChild(TagsBody);
}

void ColoursBody() {
    WindowTextState s = Fresh();
    EXPECT_EQ(Tag(&s, "FontColorB"), "");  // an empty stack changes nothing
    EXPECT_EQ(s.textColorTop, 0x11111111u);
    Tag(&s, "FontColorD[1,0,0.5]");
    EXPECT_EQ(s.textColorTop, 0xFF7F00FFu);
    EXPECT_EQ(s.colorStackDepth, 1u);
    Tag(&s, "FontColorB");
    EXPECT_EQ(s.textColorBottom, 0x11111111u);
    // Palette 3 is (1, 0.58, 0.09): channels times 255, truncated.
    EXPECT_EQ(Tag(&s, "FC[3]x"), "x");
    EXPECT_EQ(s.textColorTop, 0xFF1693FFu);
    Tag(&s, "FontColorB");
    EXPECT_EQ(Tag(&s, "FontColor[64]x"), "x");  // past the palette: nothing
    EXPECT_EQ(s.colorStackDepth, 0u);

    // Five pushes keep four pairs (the first saves the colour before them); five pops
    // restore those four, the last pop finding the stack empty.
    std::vector<uint32_t> seen;
    for (int i = 1; i <= 5; ++i) {
        wndSetPalette(20 + i, i / 10.0f, 0, 0);
        Tag(&s, ("FontColor[" + std::to_string(20 + i) + "]").c_str());
        seen.push_back(s.textColorTop);
    }
    EXPECT_EQ(s.colorStackDepth, 4u);
    std::vector<uint32_t> restored;
    for (int i = 0; i < 5; ++i) {
        Tag(&s, "FontColorB");
        restored.push_back(s.textColorTop);
    }
    EXPECT_EQ(restored, (std::vector<uint32_t>{seen[2], seen[1], seen[0], 0x11111111u, 0x11111111u}));
    EXPECT_EQ(s.colorStackDepth, 0u);
}
TEST(WindowTextTagsTest, ColourStackHoldsFourPairs) {
    InChild(ColoursBody);
}

TEST(WindowTextTagsTest, PackedColoursClampTheirChannels) {
    EXPECT_EQ(wndPackColor(2.0f, -1.0f, 0.5f, 1.0f), 0xFF7F00FFu);
    EXPECT_EQ(wndPackColor(0, 0, 0, 0), 0u);
}

}  // namespace

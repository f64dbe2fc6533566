/*
 * Checks how markup and text become a list of positioned glyph elements, and how that list is then
 * re-flowed, sized, revealed and scrolled. Each case runs in a child with a fresh window system,
 * so it starts with the complete element pool. Records are built by hand and passed straight to
 * the text functions: TextLayout takes elements from the shared pool, wndTextArrange and
 * wndTextUpdate work on them, and wndTextClear gives them back. No drawing is involved; results
 * are read from the elements and the record's text fields.
 */
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "ffu/FfuWriter.h"
#include "support/ChildProcess.h"
#include "support/TestHeap.h"

namespace {

// The window system with slot 3 holding ASCII glyphs 12 wide and 0x82A0 24 wide, all
// 24 high, in a child of its own.
void InChild(void (*body)()) {
    const testchild::Result run = testchild::Run([body] {
        // The buffers here are static so that they stay valid for as long as the window system in
        // this child uses them.
        static std::vector<uint8_t> work(wndWorkSize(nullptr));
        static TestHeap heap(kAmasKindPlain, 8 << 20, 64, "layouttest");
        WindowSystemInit init{};
        init.work = work.data();
        init.size = static_cast<uint32_t>(work.size());
        init.heap = &heap.heap;
        // EXPECT and not ASSERT: the lambda returns a string, and a failing ASSERT can only return
        // from a void function.
        EXPECT_TRUE(wndInit(&init));
        ffu::Font font;
        font.format = 3;
        font.height = 24;
        for (uint32_t c = 0x20; c < 0x7F; ++c) font.glyphs.push_back(ffu::SyntheticGlyph(c, 12, 24));
        font.glyphs.push_back(ffu::SyntheticGlyph(0x82A0, 24, 24));
        static std::vector<uint8_t> file = ffu::Write(font, nullptr);
        EXPECT_TRUE(wndFontInstall(3, file.data(), file.size(), 512, 512, 1));
        body();
        return std::string(::testing::Test::HasFailure() ? "failed" : "passed");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "passed");
}

// A window of type 0 (no margins) at the origin with the creation defaults of text.
WindowRecord Window(uint32_t style, float width = 400, float height = 300) {
    WindowRecord w{};
    w.style = style;
    w.frame.width = width;
    w.frame.height = height;
    w.text.fontSlot = 3;
    w.text.glyphWidth = w.text.glyphHeight = 24;
    w.text.textScale = 1;
    // A rate of 1 makes a glyph fully opaque in a single tick, so only cases that lower it see a
    // fade.
    w.text.fadeRate = 1;
    // The layout limits are set to the frame's size by hand; a case that resizes the frame does
    // not change them.
    w.text.wrapWidth = width;
    w.text.pageHeight = height;
    return w;
}

// The pointers refer to pool elements that the window's list still holds. After wndTextClear they
// belong to the free list, so cases fetch them again after each new layout.
std::vector<GlyphElement*> Elements(const WindowRecord& w) {
    std::vector<GlyphElement*> out;
    for (GlyphElement* e = w.text.elements.first; e != nullptr; e = e->next) out.push_back(e);
    return out;
}

void DelaysAndFadeBody() {
    WindowRecord empty = Window(0);
    TextLayout(&empty, "");
    EXPECT_TRUE(Elements(empty).empty());
    wndTextUpdate(&empty, 60);
    EXPECT_EQ(empty.text.revealDelay, 0);

    WindowRecord w = Window(0);
    // Delays add up along the text: 2, 4 and 6 ticks for the three characters. The two-byte
    // character counts as one element.
    w.text.letterDelay = 2;
    TextLayout(&w, "AB\x82\xA0");
    std::vector<GlyphElement*> e = Elements(w);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]->delay, 2.0f);
    EXPECT_EQ(e[2]->delay, 6.0f);
    // Unkerned: a one-byte character advances half the glyph width, two bytes all of it.
    EXPECT_EQ(e[0]->advance, 12.0f);
    EXPECT_EQ(e[2]->advance, 24.0f);
    EXPECT_EQ(e[2]->x, 24.0f);
    wndTextUpdate(&w, 30);  // two ticks a frame
    EXPECT_EQ(e[0]->delay, 0.0f);
    EXPECT_EQ(e[0]->alpha, 1.0f);
    // revealDelay is the sum of what is left. Two ticks turn 2, 4, 6 into 0, 2, 4, which makes 6;
    // the single tick that follows leaves 0, 1, 3.
    EXPECT_EQ(w.text.revealDelay, 2 + 4);
    // A rate of zero cannot be used to work out the ticks in a frame.
    wndTextUpdate(&w, 0);  // no device yet: one tick
    EXPECT_EQ(w.text.revealDelay, 1 + 3);

    WindowRecord fade = Window(0);
    // Ten steps of 0.1 are needed: after nine the glyph is still short of opaque, and the tenth
    // must end at exactly 1, without overshoot.
    fade.text.fadeRate = 0.1f;
    TextLayout(&fade, "A");
    for (int tick = 0; tick < 9; ++tick) wndTextUpdate(&fade, 60);
    EXPECT_LT(Elements(fade)[0]->alpha, 1.0f);
    wndTextUpdate(&fade, 60);
    EXPECT_EQ(Elements(fade)[0]->alpha, 1.0f);

    // Kerned: the pixel width over the slot's cell, times the glyph width.
    WindowRecord kerned = Window(0);
    kerned.text.textFlags = kTextKerning;
    kerned.text.glyphWidth = 48;
    TextLayout(&kerned, "A\x82\xA0");
    EXPECT_EQ(Elements(kerned)[0]->advance, 48.0f);  // 12 / 12 x 48
    EXPECT_EQ(Elements(kerned)[1]->advance, 48.0f);  // 24 / 24 x 48
}
TEST(WindowTextLayoutTest, LetterDelaysFadeAndAdvances) {
    InChild(DelaysAndFadeBody);
}

void WrapBody() {
    WindowRecord w = Window(kWndStyleLineWrap, 60, 30);
    TextLayout(&w, "AAAAAA");
    std::vector<GlyphElement*> e = Elements(w);
    ASSERT_EQ(e.size(), 6u);
    // The wrap test takes the unkerned glyph width: at pen 36, 36 + 24 reaches 60.
    EXPECT_EQ(e[2]->x, 24.0f);
    EXPECT_EQ(e[3]->x, 0.0f);
    EXPECT_EQ(e[3]->y, 24.0f);
    // A wrap moves the pen down but does not start a new line index.
    EXPECT_EQ(e[3]->lineIndex, 0u);
    // The second row starts at 24, above the page height of 30, so layout leaves scrollMin alone
    // although the row's foot reaches 48.
    EXPECT_EQ(w.text.scrollMin, 0.0f);
    // A re-flow wraps by advances: 48 + 12 reaches 60 at the fifth.
    wndTextArrange(&w);
    EXPECT_EQ(e[3]->x, 36.0f);
    EXPECT_EQ(e[4]->x, 0.0f);
    EXPECT_EQ(e[4]->y, 24.0f);
    EXPECT_EQ(w.text.scrollMin, -24.0f);  // one line lower after the re-flow
    EXPECT_EQ(w.text.scrollY, 0.0f);  // within scrollMin..0
    // Far below the range, to show that a re-flow clamps scrollY to scrollMin.
    w.text.scrollY = -500.0f;
    wndTextArrange(&w);
    EXPECT_EQ(w.text.scrollY, -24.0f);
    // A line whose top passes the page height lowers scrollMin at layout.
    WindowRecord tall = Window(0, 100, 30);
    TextLayout(&tall, "A\nB\nC");
    // The tops are 0, 24 and 48. Only the last passes 30, so scrollMin goes down by one line of
    // 24.
    EXPECT_EQ(tall.text.scrollMin, -24.0f);
}
TEST(WindowTextLayoutTest, WrapAndReflow) {
    InChild(WrapBody);
}

void CentreAndSizeBody() {
    WindowRecord w = Window(kWndStyleCentredLines, 100, 100);
    TextLayout(&w, "AB\n\nCD");
    wndTextArrange(&w);
    std::vector<GlyphElement*> e = Elements(w);
    // Four letters, four elements: the two line breaks produce none of their own.
    ASSERT_EQ(e.size(), 4u);
    // Each line is 24 wide, so it starts at (100 - 24) / 2 = 38. The empty line between them does
    // not disturb the centring of the second.
    EXPECT_EQ(e[0]->x, 38.0f);
    EXPECT_EQ(e[2]->x, 38.0f);
    EXPECT_EQ(e[3]->x, 50.0f);

    WindowRecord empty = Window(kWndStyleAutoWidth | kWndStyleAutoHeight, 300, 200);
    empty.frame.type = 2;
    // With no text the window shrinks to its type 2 margins, 8 on either side, plus 2: 18 each
    // way. The answer is 0 here and 1 for a window whose style asks for no automatic size.
    EXPECT_EQ(wndTextAutoSize(&empty), 0u);
    EXPECT_EQ(empty.frame.width, 18.0f);
    EXPECT_EQ(empty.frame.height, 18.0f);
    WindowRecord fixed = Window(0);
    EXPECT_EQ(wndTextAutoSize(&fixed), 1u);
}
TEST(WindowTextLayoutTest, CentredLinesAndAutoSize) {
    InChild(CentreAndSizeBody);
}

void MarqueeBody() {
    WindowRecord w = Window(kWndStyleMarquee, 50, 30);
    // Window() leaves the wait at zero, so it is filled here; otherwise scrolling would not be
    // held back at the start.
    w.text.marqueeWait = kMarqueeWaitTicks;
    TextLayout(&w, "AAAAAAAAAA");  // extent 120
    // Sixty ticks use up the wait, and the offset must not move until the tick after.
    for (int tick = 0; tick < 60; ++tick) wndTextUpdate(&w, 60);
    EXPECT_EQ(w.text.marqueeWait, 0.0f);
    EXPECT_EQ(w.text.marqueeOffset, 0.0f);
    wndTextUpdate(&w, 60);
    EXPECT_EQ(w.text.marqueeOffset, 1.0f);
    // From 1, these 120 ticks reach 121. That is past the extent of 120, so the offset returns to
    // 0 and the wait is filled again.
    for (int tick = 0; tick < 120; ++tick) wndTextUpdate(&w, 60);
    EXPECT_EQ(w.text.marqueeOffset, 0.0f);  // passed 120: again from 0
    EXPECT_EQ(w.text.marqueeWait, kMarqueeWaitTicks);
    // Three letters take 36 of 400 pixels. The wait is zero from the start, so the offset stays at
    // 0 because the text fits and not because it is waiting.
    WindowRecord fits = Window(kWndStyleMarquee, 400, 30);
    TextLayout(&fits, "AAA");
    for (int tick = 0; tick < 200; ++tick) wndTextUpdate(&fits, 60);
    EXPECT_EQ(fits.text.marqueeOffset, 0.0f);
}
TEST(WindowTextLayoutTest, MarqueeWaitsASecondThenScrolls60PixelsASecond) {
    InChild(MarqueeBody);
}

void TagsAndPoolBody() {
    WindowRecord w = Window(0);
    w.text.penX = 100;
    // A doubled mark gives one literal '#', while the lone mark at the end gives no element.
    TextLayout(&w, "##x#");
    std::vector<GlyphElement*> e = Elements(w);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->chars[0], '#');
    EXPECT_EQ(e[1]->chars[0], 'x');
    wndTextClear(&w);

    // "Num" ends at the pen and leaves it there; INT_MIN has ten digits.
    w.text.penX = 100;
    TextLayout(&w, "#Num[120]Z");
    e = Elements(w);
    ASSERT_EQ(e.size(), 4u);
    const std::string digits = {char(e[0]->chars[0]), char(e[1]->chars[0]), char(e[2]->chars[0])};
    // The last digit is laid first and the number grows leftwards: 0 at 88, 2 at 76, 1 at 64. Z
    // then starts at 100, where the pen was left.
    EXPECT_EQ(digits, "021");
    EXPECT_EQ(e[0]->x, 88.0f);
    EXPECT_EQ(e[2]->x, 64.0f);
    EXPECT_EQ(e[3]->x, 100.0f);
    wndTextClear(&w);
    // The magnitude does not fit a signed 32-bit integer, so a plain negation would overflow. The
    // ten elements are all digits, with none for the minus sign.
    TextLayout(&w, "#Num[-2147483648]");
    EXPECT_EQ(Elements(w).size(), 10u);
    wndTextClear(&w);

    // The pool runs out: layout ends cleanly, and "Space" stops with it.
    TextLayout(&w, std::string(3100, 'A').c_str());
    EXPECT_EQ(Elements(w).size(), kWndElementCount);
    EXPECT_EQ(wndWork()->freeElements.first, nullptr);
    // With no free element left, neither the huge "Space" count nor the rule after it may move the
    // pen.
    const float pen = w.text.penX;
    TextLayout(&w, "#Space[2147483647]#-");
    EXPECT_EQ(w.text.penX, pen);
    wndTextClear(&w);
    EXPECT_NE(wndWork()->freeElements.first, nullptr);
    // Space takes one element per blank, and the first carries the blank flag.
    TextLayout(&w, "#Space[3]");
    EXPECT_EQ(Elements(w).size(), 3u);
    EXPECT_TRUE(Elements(w)[0]->flags & kElementBlank);
}
TEST(WindowTextLayoutTest, TagsNumbersAndPoolExhaustion) {
    InChild(TagsAndPoolBody);
}

void RandomMarkupBody() {
    // Fragments chosen to join badly: tags left open, stray separators, numbers too large for an
    // integer, "nan", and multi-byte characters cut off after their first bytes.
    static const char* const kPieces[] = {
        "#FontColor[", "#FC[", "#FontColorD[", "#FontColorB", "#Num[", "#Space[", "#Icon[",
        "#FontSize[", "#FontScale[@", "#FontPos[", "#FontMove[@,", "#FontType[", "#FontFade[",
        "#LetterSpeed[", "#KerningOff", "#-", "#n", "##", "#", "]", ",", "@", "-", "2147483647",
        "99999999999", "0.5", "nan", "1e9", "\n", "\t", " ", "A", "\x82\xA0", "\x82", "\xE3\x81",
        "\xE3\x81\x82", "\xF0\x9F", "\xC2\xB1", "\xFF"};
    // A fixed seed, so the same sequence of random numbers is drawn on every run.
    std::mt19937 random(99);
    const uint32_t styles[] = {0, kWndStyleLineWrap, kWndStyleCentredLines, kWndStyleMarquee | kWndStyleList,
                               kWndStyleLineWrap | kWndStyleRuledRows | kWndStyleAutoWidth | kWndStyleAutoHeight};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int pieces = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < pieces; ++i) {
            // One piece in five is a single random byte from 1 to 255. Zero is left out because it
            // would end the C string early.
            if (random() % 5 == 0) text += static_cast<char>(1 + random() % 255);
            else text += kPieces[random() % std::size(kPieces)];
        }
        // Widths from 1 to 500 and heights from 1 to 300, so some windows are narrower than a
        // single glyph.
        WindowRecord w = Window(styles[round % std::size(styles)], 1 + random() % 500, 1 + random() % 300);
        w.text.letterDelay = static_cast<uint16_t>(random() % 4);
        w.text.textFlags = random() % 2 ? kTextKerning : 0;
        // Nothing is checked within a round: it passes if the child survives the whole sequence.
        // The rates drawn for the update include zero.
        TextLayout(&w, text.c_str());
        wndTextRefreshGlyphs(&w);
        wndTextAutoSize(&w);
        wndTextArrange(&w);
        wndTextUpdate(&w, static_cast<float>(random() % 120));
        wndTextClear(&w);
    }
    // Each round ends with wndTextClear, so after 3000 rounds the free list must be complete
    // again. An element lost on any path would leave the count short.
    uint32_t free = 0;
    for (GlyphElement* e = wndWork()->freeElements.first; e != nullptr; e = e->next) ++free;
    EXPECT_EQ(free, kWndElementCount);
}
TEST(WindowTextLayoutTest, RandomAndMutatedMarkupLaysOutWithinBounds) {
    InChild(RandomMarkupBody);
}

}  // namespace

// Window text as the primitives it draws, read back from the logging renderer: slot 3
// holds ASCII glyphs 12 pixels wide and a 24-pixel kanji, all 24 high, and each window
// is of type 0 (no margins) at (100, 50).
#include "SystemLayer/highend/zel/window/WindowTextDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"
#include "ffu/FfuWriter.h"
#include "support/WindowTestSupport.h"

namespace {

// With no margins the window's corner is also where text starts, so expected positions are written
// as offsets from these two.
constexpr float kLeft = 100.0f, kTop = 50.0f;

// Answers 1 and never touches the record, so no animation of the test's own moves the window away
// from the expected coordinates.
uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

// Windows are reset before and after each test, while the font file is built once and shared.
// Tests either take a whole frame with Drawn(), or call wndTextDraw directly when a value they set
// by hand must not be advanced first.
class WindowTextDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::test::WindowsReset();
        // Static, so the font's bytes outlive the single test that first builds them.
        static const std::vector<uint8_t> file = [] {
            ffu::Font font;
            font.format = 3;
            font.height = 24;
            // Codes 0x20 to 0x7E, the 95 printable ASCII characters.
            for (uint32_t c = 0x20; c < 0x7F; ++c) font.glyphs.push_back(ffu::SyntheticGlyph(c, 12, 24));
            font.glyphs.push_back(ffu::SyntheticGlyph(0x82A0, 24, 24));
            return ffu::Write(font, nullptr);
        }();
        // Skipped while the slot still has an image, so a font that is already in place is not
        // installed a second time.
        if (wndGetFontSlot(3)->image == nullptr) {
            ASSERT_TRUE(wndFontInstall(3, const_cast<uint8_t*>(file.data()), file.size(), 256, 256, 1));
        }
        FakePrimKeepDraws(false);
    }
    void TearDown() override {
        FakePrimKeepDraws(false);
        velmora::test::WindowsReset();
    }

    static WindowRecord* Open(const char* text, uint32_t style = 0) {
        WindowDescriptor d{};
        wndInitDesc(&d);
        // Type, style and animProc have to be set after wndInitDesc, which writes its own defaults
        // over them; type would otherwise be 1.
        d.type = 0;
        d.style = style;
        d.x = kLeft;
        d.y = kTop;
        d.width = 400;
        d.height = 300;
        d.animProc = NoAnimation;
        WindowRecord* w = wndCreate(&d);
        // The font is chosen before the text is set and before the first frame, so the layout uses
        // slot 3 with 24 x 24 glyphs.
        wndSetFont(w, 3, 24, 24);
        wndSetText(w, text);
        Frame();  // composed, laid out and revealed
        return w;
    }
    // One pass of the window loop in order: tick, execute, draw. The rate sets how far clocks move
    // per frame: one tick at 60, two at 30.
    static void Frame(float fps = 60.0f) {
        wndBroadcastTick();
        wndExecAll(fps);
        wndDrawAll(fps);
    }
    // The quads drawn by one frame.
    static std::vector<FakePrimDraw> Drawn(float fps = 60.0f) {
        // Switching the log on starts it empty, so the copy below holds this frame's draws and
        // nothing older.
        FakePrimKeepDraws(true);
        Frame(fps);
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    static bool IsCaret(const FakePrimDraw& d) {
        // Glyph quads carry a texture, so the missing texture rules them out; the green of 0.8
        // then tells the caret from other plain quads.
        return d.texture == nullptr && d.vertices.size() == 4 && d.vertices[0].g == 0.8f;
    }
};

TEST_F(WindowTextDrawTest, TheCaretBlinksFiftyTicksOnAndFiftyOff) {
    struct Case {
        float fps;
        int on, off;  // frames of the first shown and hidden halves
    };
    // The clock moves before the caret is drawn. At 60 frames a second it reads 1 to 49 while
    // shown and 50 to 99 while hidden: 49 frames and 50. At 30 it moves by two, 2 to 48 and 50 to
    // 98: 24 frames and 25.
    for (const Case& c : {Case{60, 49, 50}, Case{30, 24, 25}}) {
        velmora::test::WindowsReset();
        WindowRecord* w = Open("AB", kWndStyleCaret);
        wndSetCaret(w, 2);
        // Open() has already run a frame, which may have moved the clock, so it is set back before
        // counting.
        w->text.caretClock = 0.0f;
        std::string pattern;
        // Three frames beyond one full period, to see the caret come back.
        for (int frame = 0; frame < c.on + c.off + 3; ++frame) {
            bool caret = false;
            for (const FakePrimDraw& d : Drawn(c.fps)) caret = caret || IsCaret(d);
            pattern += caret ? '1' : '0';
        }
        EXPECT_EQ(pattern, std::string(c.on, '1') + std::string(c.off, '0') + "111") << c.fps;
    }
}

TEST_F(WindowTextDrawTest, TheCaretStandsAfterTheLastGlyphOrBeforeTheFirst) {
    WindowRecord* w = Open("#KerningOffAB", kWndStyleCaret);
    struct Case {
        int32_t index;
        float x;
    };
    // Both glyphs advance 12, so index 2 stands at 24, behind B. Index 5 is past the text and
    // draws no caret, which leaves x at -1, a value no caret in this window can have.
    for (const Case& c : {Case{2, kLeft + 24}, Case{0, kLeft}, Case{1, kLeft + 12}, Case{5, -1}}) {
        wndSetCaret(w, c.index);
        float x = -1;
        for (const FakePrimDraw& d : Drawn())
            if (IsCaret(d)) x = d.vertices[0].x;
        EXPECT_EQ(x, c.x) << c.index;
    }
}

TEST_F(WindowTextDrawTest, AGlyphIsCentredInAWiderAdvanceAndSqueezedIntoANarrowerOne) {
    // The glyph is 12 wide. At scale 2 the advance is 24, so it keeps its width and is moved in by
    // (24 - 12) / 2 = 6; at scale 0.5 the advance is 6 and the glyph is narrowed to fit. The
    // height follows the scale in both cases.
    struct Case {
        const char* text;
        float x, width, height;
    };
    // Unkerned, an ASCII glyph advances half the glyph width: 12 x the scale.
    const Case cases[] = {
        {"#KerningOff#FontScale[2]A", kLeft + 6, 12, 48},
        {"#KerningOff#FontScale[0.5]A", kLeft, 6, 12},
        {"#KerningOffA", kLeft, 12, 24},
    };
    for (const Case& c : cases) {
        velmora::test::WindowsReset();
        Open(c.text);
        const std::vector<FakePrimDraw> draws = Drawn();
        ASSERT_EQ(draws.size(), 1u) << c.text;
        const std::vector<PrimVertex>& v = draws[0].vertices;
        // Vertices run round the quad from the top left: 1 is the top right and 3 the bottom left.
        EXPECT_EQ(v[0].x, c.x) << c.text;
        EXPECT_EQ(v[1].x - v[0].x, c.width) << c.text;
        EXPECT_EQ(v[3].y - v[0].y, c.height) << c.text;
        EXPECT_NE(draws[0].texture, nullptr) << c.text;
    }
}

TEST_F(WindowTextDrawTest, AHalfClippedGlyphKeepsHalfItsTexture) {
    WindowRecord* whole = Open("#KerningOffA");
    // An unclipped glyph gives the texture coordinates that the clipped one is measured against.
    const PrimVertex full = Drawn()[0].vertices[1];
    const PrimVertex fullLeft = Drawn()[0].vertices[0];
    wndDestroy(whole);

    // The offset puts the 12-pixel glyph at -6 to 6, so the window's left edge cuts it exactly in
    // half.
    WindowRecord* w = Open("#KerningOff#FontPos[-6,0]A");
    wndSetClip(w, true);
    // Open() has already processed this text without clipping, so it is invalidated and run
    // through another frame first.
    wndInvalidate(w);
    Frame();
    const std::vector<FakePrimDraw> draws = Drawn();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<PrimVertex>& v = draws[0].vertices;
    EXPECT_EQ(v[0].x, kLeft);
    EXPECT_EQ(v[1].x, kLeft + 6);
    EXPECT_FLOAT_EQ(v[0].u, (fullLeft.u + full.u) / 2);  // the left half is cut away
    EXPECT_FLOAT_EQ(v[1].u, full.u);
    EXPECT_EQ(v[0].v, fullLeft.v);

    // Moved on the element itself, with no new layout: it now spans -40 to -28.
    w->text.elements.first->x = -40;  // wholly outside: nothing
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(WindowTextDrawTest, ShadowEdgingAndReflectionAreDrawnAroundTheGlyph) {
    // Opened empty so that shadow, edging and reflection are switched on before the glyph is laid
    // out.
    WindowRecord* w = Open("");
    wndSetShadow(w, true);
    wndSetEdging(w, true);
    w->text.textFlags |= kTextReflection;
    wndSetText(w, "#KerningOffA");
    Frame();
    const std::vector<FakePrimDraw> draws = Drawn();
    ASSERT_EQ(draws.size(), 7u);  // shadow, four edging copies, glyph, reflection
    const float* shadow = wndWork()->shadowColor;
    // Draw order is back to front: index 0 is the shadow, 1 to 4 the edging, 5 the glyph itself
    // and 6 the reflection.
    const PrimVertex& glyph = draws[5].vertices[0];
    EXPECT_EQ(draws[0].vertices[0].x, glyph.x + 2);
    EXPECT_EQ(draws[0].vertices[0].y, glyph.y + 2);
    // The shadow colour is multiplied by the glyph's own colour, so it follows a change of text
    // colour.
    EXPECT_FLOAT_EQ(draws[0].vertices[0].r, shadow[0] * glyph.r);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].a, shadow[3]);
    const float offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[1 + i].vertices[0].x, glyph.x + offsets[i][0]) << i;
        EXPECT_EQ(draws[1 + i].vertices[0].y, glyph.y + offsets[i][1]) << i;
        EXPECT_FLOAT_EQ(draws[1 + i].vertices[2].g, shadow[1] * glyph.g) << i;
    }
    const std::vector<PrimVertex>& mirror = draws[6].vertices;
    const std::vector<PrimVertex>& drawn = draws[5].vertices;
    EXPECT_EQ(mirror[0].y, drawn[3].y);                  // from the glyph's bottom edge
    // For this glyph 0.3 x 24 gives a strip 7.2 pixels high, which fades from opaque at the
    // glyph's foot to nothing.
    EXPECT_NEAR(mirror[3].y - mirror[0].y, 0.3f * 24, 1e-4f);  // 0.3 of its height down
    EXPECT_EQ(mirror[0].v, drawn[3].v);                  // its bottom row first
    EXPECT_EQ(mirror[3].v, drawn[0].v);
    EXPECT_EQ(mirror[0].a, 1.0f);
    EXPECT_EQ(mirror[3].a, 0.0f);
}

TEST_F(WindowTextDrawTest, ARuleGrowsWithItsAlphaAndFadesAtItsEnds) {
    WindowRecord* w = Open("#-");
    GlyphElement* rule = w->text.elements.first;
    ASSERT_NE(rule, nullptr);
    rule->alpha = 0.5f;
    // Drawn directly, without a frame, so the alpha of 0.5 set by hand is not raised by an update
    // before it is used.
    FakePrimKeepDraws(true);
    wndTextDraw(w, 60);
    const std::vector<FakePrimDraw> draws = FakePrimDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 4);
    const std::vector<PrimVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The client width times the alpha: 200 pixels. The four points then lie at 100, 120, 280 and
    // 300, with the outer two transparent and the inner two at the rule's alpha.
    const float length = 400 * 0.5f;
    EXPECT_FLOAT_EQ(v[0].x, kLeft);
    EXPECT_FLOAT_EQ(v[1].x, kLeft + 0.1f * length);
    EXPECT_FLOAT_EQ(v[2].x, kLeft + 0.9f * length);
    EXPECT_FLOAT_EQ(v[3].x, kLeft + length);
    EXPECT_EQ(v[0].a, 0.0f);
    EXPECT_FLOAT_EQ(v[1].a, 0.5f);
    EXPECT_EQ(v[3].a, 0.0f);
}

TEST_F(WindowTextDrawTest, AMarqueeGlyphScrolledPastTheLeftEdgeComesBackAfterTheText) {
    WindowRecord* w = Open("#KerningOffAB", kWndStyleMarquee);
    w->text.marqueeOffset = 20.0f;  // A (0..12) is past the left edge, B (12..24) is not
    FakePrimKeepDraws(true);
    wndTextDraw(w, 60);
    const std::vector<FakePrimDraw> draws = FakePrimDraws();
    ASSERT_EQ(draws.size(), 2u);
    // The text is 24 long, so A comes back at 100 - 20 + 24 = 104, directly behind B, which starts
    // at 92 and is 12 wide.
    EXPECT_EQ(draws[0].vertices[0].x, kLeft - 20 + w->text.extentX);
    EXPECT_EQ(draws[1].vertices[0].x, kLeft + 12 - 20);
}

TEST_F(WindowTextDrawTest, AnIconIsCentredOnItsElementWithItsOwnRectangle) {
    // Stands for a texture by its address alone; the test compares the pointer and never fills the
    // bytes.
    alignas(8) static uint8_t texture[64];
    WindowIcon& icon = wndWork()->resources.icons[5];
    icon = WindowIcon{reinterpret_cast<GptTexture*>(texture), {0.25f, 0.5f, 0.75f, 1.0f}, 32, 40};
    Open("#Icon[5]");
    const std::vector<FakePrimDraw> draws = Drawn();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<PrimVertex>& v = draws[0].vertices;
    EXPECT_EQ(draws[0].texture, reinterpret_cast<GptTexture*>(texture));
    EXPECT_EQ(v[0].x, kLeft);
    // Centring gives (24 - 40) / 2 = -8, so the icon reaches above its line.
    EXPECT_EQ(v[0].y, kTop - 8);  // 40 high on a 24-pixel line
    EXPECT_EQ(v[2].x - v[0].x, 32.0f);
    EXPECT_EQ(v[2].y - v[0].y, 40.0f);
    EXPECT_EQ(v[0].u, 0.25f);
    EXPECT_EQ(v[2].v, 1.0f);
    EXPECT_EQ(v[1].r, 1.0f);
    // The icon table belongs to the work area, not to the window, so the entry is emptied for
    // later tests.
    icon = WindowIcon{};
}

TEST_F(WindowTextDrawTest, HiddenGlyphsAreNotDrawnButCountForTheCaret) {
    WindowRecord* w = Open("#KerningOffAB", kWndStyleCaret);
    // A delay still running hides A. It is set by hand and drawn without a frame, so it cannot
    // count down first.
    w->text.elements.first->delay = 5.0f;
    wndSetCaret(w, 1);
    w->text.caretClock = 0.0f;
    FakePrimKeepDraws(true);
    wndTextDraw(w, 60);
    const std::vector<FakePrimDraw> draws = FakePrimDraws();
    ASSERT_EQ(draws.size(), 2u);  // B, and the caret at it
    EXPECT_FALSE(IsCaret(draws[0]));
    EXPECT_TRUE(IsCaret(draws[1]));
    EXPECT_EQ(draws[1].vertices[0].x, kLeft + 12);

    // Under state bit 0x400 or 0x2000 no text is drawn at all.
    for (uint32_t bit : {0x400u, 0x2000u}) {
        // Each bit is set alone and cleared again, which shows that either one is enough to
        // suppress both the glyphs and the caret.
        w->state |= bit;
        FakePrimKeepDraws(true);
        wndTextDraw(w, 60);
        EXPECT_TRUE(FakePrimDraws().empty()) << bit;
        w->state &= ~bit;
    }
}

}  // namespace

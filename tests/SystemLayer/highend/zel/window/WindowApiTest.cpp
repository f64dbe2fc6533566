// The window API over real windows: messages of the setters, positions of centred
// windows, font sizes, colour packing, the look lookups and the text scroll bar as the
// quads it draws.
#include "SystemLayer/highend/zel/window/WindowApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowDraw.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "ffu/FfuWriter.h"
#include "support/WindowTestSupport.h"

namespace {

constexpr int32_t kFontSlot = 4;  // 24 x 32 glyphs

std::vector<std::string> gMessages;

// Keeps just the two messages under test, as "message:value". A result arrives in a and a work
// pointer in b, so each is read from its own argument. Whatever else a window is sent goes
// unrecorded, which lets the tests compare the whole list.
uint32_t Recording(WindowRecord*, uint32_t message, uint32_t a, uintptr_t b) {
    if (message == kWndMsgResult || message == kWndMsgWork)
        gMessages.push_back(std::to_string(message) + ":" +
                            std::to_string(message == kWndMsgResult ? a : b));
    return 0;
}

uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

class WindowApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::test::WindowsReset();
        gMessages.clear();
        // Static, so the font is built once and its bytes stay alive after the test that installed
        // them. The check below installs it again only if the slot has lost its image.
        static const std::vector<uint8_t> file = [] {
            ffu::Font font;
            font.format = 3;
            font.height = 32;
            for (uint32_t c = 0x20; c < 0x7F; ++c)
                font.glyphs.push_back(ffu::SyntheticGlyph(c, 24, 32));
            return ffu::Write(font, nullptr);
        }();
        if (wndGetFontSlot(kFontSlot)->image == nullptr) {
            ASSERT_TRUE(wndFontInstall(kFontSlot, const_cast<uint8_t*>(file.data()), file.size(),
                                       256, 256, 1));
        }
    }
    void TearDown() override {
        FakePrimKeepDraws(false);
        velmora::test::WindowsReset();
    }
    // The defaults from wndInitDesc must go in first, or they would overwrite the fields set here.
    // The 200 x 100 default size is what the centring test reckons with.
    static WindowRecord* Open(uint32_t style, uint32_t type = 0, float width = 200,
                              float height = 100) {
        WindowDescriptor d{};
        wndInitDesc(&d);
        d.style = style;
        d.type = type;
        d.width = width;
        d.height = height;
        d.proc = Recording;
        d.animProc = NoAnimation;
        return wndCreate(&d);
    }
};

// Both setters return the value they replace, so the first call gives 0 or null and the repeat
// gives the value just set. The repeat adds no message, hence one entry per setter. A null window
// answers null and sends nothing.
TEST_F(WindowApiTest, ResultAndWorkSendTheirMessagesOnlyWhenTheyChange) {
    WindowRecord* w = Open(0);
    int value = 0;
    EXPECT_EQ(wndSetResult(w, 5), 0);
    EXPECT_EQ(wndSetResult(w, 5), 5);
    EXPECT_EQ(wndSetWork(w, &value), nullptr);
    EXPECT_EQ(wndSetWork(w, &value), &value);
    EXPECT_EQ(wndSetWork(nullptr, &value), nullptr);
    EXPECT_EQ(gMessages, (std::vector<std::string>{
                             "17:5", "18:" + std::to_string(reinterpret_cast<uintptr_t>(&value))}));
}

TEST_F(WindowApiTest, ACentredWindowIsPlacedAndAnsweredByItsCentre) {
    WindowRecord* w = Open(kWndStyleCentreX | kWndStyleCentreY);
    // The given point is the centre: 100 - 200 / 2 = 0 and 50 - 100 / 2 = 0 give the frame's
    // corner. wndGetPos adds the halves back and answers 100, 50.
    wndSetPos(w, 100, 50, false);
    EXPECT_EQ(w->frame.x, 0.0f);
    EXPECT_EQ(w->frame.y, 0.0f);
    float x = 0, y = 0;
    ASSERT_TRUE(wndGetPos(w, &x, &y));
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 50.0f);
    // With the last argument true the point is stored as the corner, with no half size taken off,
    // even though the window has the centre styles.
    wndSetPos(w, 5, -5, true);
    EXPECT_EQ(w->frame.x, 5.0f);
    EXPECT_EQ(w->frame.y, -5.0f);
    EXPECT_FALSE(wndGetPos(nullptr, &x, nullptr));
}

TEST_F(WindowApiTest, FontsFollowTheSlotsProportionsAndFallBackToSlotZero) {
    WindowRecord* w = Open(0);
    // The width follows from the glyph shape of the slot: 44 x 24 / 32 = 33.
    wndSetFontHeight(w, kFontSlot, 44);
    EXPECT_EQ(w->text.fontSlot, static_cast<uint32_t>(kFontSlot));
    EXPECT_EQ(w->text.glyphWidth, 33.0f);
    EXPECT_EQ(w->text.glyphHeight, 44.0f);
    wndSetFont(w, 9, 20, 22);  // slot 9 holds no font
    EXPECT_EQ(w->text.fontSlot, 0u);
    EXPECT_EQ(w->text.glyphWidth, 20.0f);
    EXPECT_EQ(w->text.glyphHeight, 22.0f);
    // Slots past the eleven, and a slot (0 here, as 9 falls back) without a line height,
    // change nothing.
    wndSetFont(w, 11, 1, 1);
    wndSetFontHeight(w, -1, 10);
    // Slot 9 passes the range check but falls back to slot 0, which has no line height to work out
    // a width from, so the 20 x 22 set above must survive.
    wndSetFontHeight(w, 9, 10);
    EXPECT_EQ(w->text.glyphWidth, 20.0f);
    EXPECT_EQ(w->text.glyphHeight, 22.0f);
    wndSetTextColor(w, 64);
    EXPECT_EQ(w->textEntry.palette, 0);
}

// Channels are cut to whole bytes, not rounded: 0.5 x 255 = 127.5 becomes 127, or 0x7F. Unpacking
// therefore gives 127 / 255 for green instead of 0.5, and a round trip can lose up to one step.
TEST_F(WindowApiTest, ColoursPackWithRedInTheLowByteAndClampEachChannel) {
    struct Case {
        float color[4];
        uint32_t packed;
    };
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFF007FFF},
        {{2.0f, -1.0f, 0.5f, 1.0f}, 0xFF7F00FF},  // out of range: no spill into the neighbours
    };
    for (const Case& c : cases) {
        uint32_t packed = 0;
        wndPackColor(c.color, &packed);
        EXPECT_EQ(packed, c.packed);
    }
    float out[4];
    wndUnpackColor(0xFF007FFF, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
}

// Each table is tried at its last index and one past it: 512 icons and 32 skins, with null beyond.
// Of the two window types tried, 4 counts as untinted and 2 does not; a null window answers false.
TEST_F(WindowApiTest, LookLookupsStopAtTheirTables) {
    EXPECT_EQ(wndIconOf(511), &wndWork()->resources.icons[511]);
    EXPECT_EQ(wndIconOf(512), nullptr);
    EXPECT_EQ(wndSkinOf(31), &wndWork()->resources.skins[31]);
    EXPECT_EQ(wndSkinOf(32), nullptr);
    WindowRecord* framed = Open(0, 2);
    WindowRecord* skinned = Open(0, 4);
    EXPECT_FALSE(wndSkinUntinted(framed));
    EXPECT_TRUE(wndSkinUntinted(skinned));
    EXPECT_FALSE(wndSkinUntinted(nullptr));
}

TEST_F(WindowApiTest, TheTextScrollBarShowsThePageShareOfTheText) {
    // Type 0, 200 high: the plain bar's frame is 14 x 200 and its track 10 x 198.
    WindowRecord* w = Open(kWndStylePaged | kWndStyleScrolled, 0, 300, 200);
    w->text.textScale = 1.0f;
    w->text.glyphHeight = 20.0f;
    w->text.lineSpacing = 0.0f;
    struct Case {
        float scrollMin, extentY, scrollY;
        size_t quads;
        float knobTop, knobHeight;  // relative to the track's top
    };
    // The scroll range is -scrollMin plus one line, here 200 + 20 = 220. The knob takes the share
    // of the text left over: 198 x (1 - 220 / 440) = 99. For the long text 198 x (1 - 99020 /
    // 100000) is about 1.9, so the 2 pixel minimum applies. Scrolling by 110 of 440 moves the knob
    // down 198 / 4 = 49.5. A total of 0 must not be divided by, so that case has no knob.
    const Case cases[] = {
        {0, 400, 0, 0, 0, 0},             // the text fits its page: no bar
        {-200, 440, 0, 3, 0, 99},         // twice as tall as the range: half the track
        {-200, 440, -110, 3, 49.5f, 99},  // scrolled a quarter of the way
        {-99000, 100000, 0, 3, 0, 2},     // a very long text keeps 2 pixels of knob
        {-20, 0, 0, 2, 0, 0},             // no total: the track only
    };
    for (const Case& c : cases) {
        w->text.scrollMin = c.scrollMin;
        w->text.extentY = c.extentY;
        w->text.scrollY = c.scrollY;
        FakePrimKeepDraws(true);
        wndDrawTextScrollBar(w);
        const std::vector<FakePrimDraw> d = FakePrimDraws();
        FakePrimKeepDraws(false);
        ASSERT_EQ(d.size(), c.quads) << c.extentY;
        // Without a bar there are no quads, and the checks below would index an empty list.
        if (c.quads == 0) continue;
        EXPECT_EQ(d[0].vertices[1].x - d[0].vertices[0].x, 14.0f);
        EXPECT_EQ(d[0].vertices[2].y - d[0].vertices[0].y, 200.0f);
        // The bar sits against the right edge: 300 - 14 = 286.
        EXPECT_EQ(d[0].vertices[0].x, 286.0f);
        EXPECT_EQ(d[1].vertices[1].x - d[1].vertices[0].x, 10.0f);
        EXPECT_EQ(d[1].vertices[2].y - d[1].vertices[0].y, 198.0f);
        if (c.quads < 3) continue;
        // The quads come in the order frame, track, knob. The track is 198 high inside a frame of
        // 200 and so starts 1 pixel down, which is taken off to measure the knob from the track's
        // top.
        EXPECT_FLOAT_EQ(d[2].vertices[0].y - 1.0f, c.knobTop) << c.extentY;
        EXPECT_FLOAT_EQ(d[2].vertices[2].y - d[2].vertices[0].y, c.knobHeight) << c.extentY;
    }
}

TEST_F(WindowApiTest, TheSkinnedTextScrollBarSwitchesItsArrowsAtTheEnds) {
    GptTexture scroll{};
    scroll.descriptor.width = scroll.descriptor.height = 64;
    std::strcpy(scroll.descriptor.name, "scroll");
    // Clearing has to come before the texture and the skin setters, since the skins live in the
    // same resources and would be wiped with them.
    wndWork()->resources = WindowResources{};
    wndWork()->resources.textures[3] = &scroll;
    wndSkinSetScrollTexture(2, 3, 0);
    // Part 1 of each arrow lies 16 texels right of part 0, so on a sheet 64 wide its left u is 16
    // / 64 = 0.25. That is how the checks tell the two images apart.
    for (uint32_t part = 0; part < 2; ++part) {
        wndSkinSetUpArrow(2, part, 16.0f * part, 0, 16, 8);
        wndSkinSetDownArrow(2, part, 16.0f * part, 8, 16, 8);
    }
    wndSkinSetTrackOrKnob(2, 0, 0, 16, 16, 16);
    wndSkinSetTrackOrKnob(2, 1, 16, 16, 16, 16);
    wndSkinSetUpSize(2, 16, 8);
    wndSkinSetDownSize(2, 16, 8);
    // Window type 6 draws with skin 2, the one filled in above; skinned types count up from 4.
    WindowRecord* w = Open(kWndStylePaged | kWndStyleScrolled, 6, 300, 200);
    w->text.textScale = 1.0f;
    w->text.glyphHeight = 20.0f;
    w->text.scrollMin = -200;  // a range of 220 of the 440
    w->text.extentY = 440;
    struct Case {
        float scrollY;
        float upU, downU;  // left u of the arrow drawn: 0 the first image, 0.25 the second
    };
    // The three positions are the top, the middle and the end. The end is -220 rather than
    // scrollMin's -200, because scrolling goes one 20 pixel line further. An arrow shows its
    // second image when the text can go no further its way, and in the middle both show their
    // first.
    for (const Case& c : {Case{0, 0.25f, 0}, Case{-110, 0, 0}, Case{-220, 0, 0.25f}}) {
        w->text.scrollY = c.scrollY;
        FakePrimKeepDraws(true);
        wndDrawTextScrollBar(w);
        const std::vector<FakePrimDraw> d = FakePrimDraws();
        FakePrimKeepDraws(false);
        // The up arrow is drawn first and the down arrow second; the other two quads are the track
        // and the knob.
        ASSERT_EQ(d.size(), 4u);
        EXPECT_EQ(d[0].texture, &scroll);
        EXPECT_FLOAT_EQ(d[0].vertices[0].u, c.upU) << c.scrollY;
        EXPECT_FLOAT_EQ(d[1].vertices[0].u, c.downU) << c.scrollY;
        EXPECT_EQ(d[1].vertices[2].y, 200.0f);  // the down arrow ends at the client's bottom
    }
}

}  // namespace

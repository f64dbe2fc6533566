// The frames, list cursor and list scroll bars as the quads they draw, read back from
// the logging renderer. Windows are records filled by hand and handed to the drawers.
#include "SystemLayer/highend/zel/window/WindowDraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "support/WindowTestSupport.h"

namespace {

struct Rgb {
    float r, g, b;
};

WindowRecord MakeWindow(uint32_t type, float x, float y, float width, float height) {
    WindowRecord w{};
    w.frame.type = type;
    w.frame.x = x;
    w.frame.y = y;
    w.frame.width = width;
    w.frame.height = height;
    const float color[4] = {0.5f, 0.5f, 0.8f, 0.5f};
    std::memcpy(w.frame.frameColor, color, sizeof color);
    w.frame.alpha = 0.8f;
    return w;
}

class WindowFrameDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::test::WindowsReset();
        wndWork()->resources = WindowResources{};
        layout_.descriptor.width = 256;
        layout_.descriptor.height = 512;
        std::strcpy(layout_.descriptor.name, "layout");
        wndWork()->resources.textures[0] = &layout_;
        FakePrimKeepDraws(true);
    }
    void TearDown() override {
        FakePrimKeepDraws(false);
    }
    // The draws since the last call.
    static std::vector<FakePrimDraw> Take() {
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(true);
        return draws;
    }
    GptTexture layout_{};
};

void ExpectColor(const PrimVertex& v, const Rgb& c, float alpha, const char* what) {
    EXPECT_FLOAT_EQ(v.r, c.r) << what;
    EXPECT_FLOAT_EQ(v.g, c.g) << what;
    EXPECT_FLOAT_EQ(v.b, c.b) << what;
    EXPECT_FLOAT_EQ(v.a, alpha) << what;
}

TEST_F(WindowFrameDrawTest, AHaloFadesOutOverTheMarginsOfItsClientArea) {
    WindowRecord w = MakeWindow(2, 10, 20, 100, 60);
    EXPECT_EQ(wndClientW(&w), 84.0f);
    EXPECT_EQ(wndClientH(&w), 44.0f);
    wndDrawHalo(&w, &w.frame);
    const std::vector<FakePrimDraw> draws = Take();
    ASSERT_EQ(draws.size(), 4u);
    const float inner = 0.5f * 0.8f;
    for (const FakePrimDraw& d : draws) {
        ASSERT_EQ(d.vertices.size(), 4u);
        for (const PrimVertex& v : d.vertices) {
            const bool onClient = v.x >= 18 && v.x <= 102 && v.y >= 28 && v.y <= 72;
            EXPECT_FLOAT_EQ(v.a, onClient ? inner : 0.0f) << v.x << "," << v.y;
            EXPECT_FLOAT_EQ(v.b, 0.8f);
        }
    }
    // The left strip spans the left margin from the outer top to the outer bottom.
    EXPECT_EQ(draws[0].vertices[0].x, 10.0f);
    EXPECT_EQ(draws[0].vertices[1].x, 18.0f);
    EXPECT_EQ(draws[0].vertices[3].y, 80.0f);
}

TEST_F(WindowFrameDrawTest, BevelAndGradientTakeTheShadesOfTheFrameColour) {
    // Frame colour (0.5, 0.5, 0.8): S0 x1.4 and S2 x1.5 are capped at 1, S4..S7 are
    // S0..S3 x 0.3.
    const Rgb s0{0.7f, 0.7f, 1.0f}, s1{0.35f, 0.35f, 0.56f}, s2{0.75f, 0.75f, 1.0f}, s3{0.3f, 0.3f, 0.48f};
    const auto dark = [](Rgb c) { return Rgb{c.r * 0.3f, c.g * 0.3f, c.b * 0.3f}; };
    WindowRecord w = MakeWindow(3, 0, 0, 100, 60);
    const float alpha = 0.4f;
    wndDrawBevel(&w, &w.frame);
    wndDrawFillGradient(&w, &w.frame);
    const std::vector<FakePrimDraw> d = Take();
    ASSERT_EQ(d.size(), 3u);
    const Rgb top[4] = {dark(s2), s2, s0, dark(s0)};
    const Rgb bottom[4] = {dark(s1), s1, s3, dark(s3)};
    const Rgb fill[4] = {dark(s0), s0, s1, dark(s1)};
    for (int i = 0; i < 4; ++i) {
        ExpectColor(d[0].vertices[i], top[i], alpha, "top strip");
        ExpectColor(d[1].vertices[i], bottom[i], alpha, "bottom strip");
        ExpectColor(d[2].vertices[i], fill[i], alpha, "gradient");
    }
    // The top strip runs from the outer edge to the client's top, 8 pixels down.
    EXPECT_EQ(d[0].vertices[0].y, 0.0f);
    EXPECT_EQ(d[0].vertices[2].y, 8.0f);
    EXPECT_EQ(d[1].vertices[2].y, 60.0f);
    EXPECT_EQ(d[2].vertices[0].y, 8.0f);
}

TEST_F(WindowFrameDrawTest, ThePlainListScrollBarShowsTheVisibleShareOfTheItems) {
    struct Case {
        int32_t items, visible, top;
        size_t quads;
        float knobY, knobHeight;
    };
    // Type 1 of 200 x 102: a track of 100 starting at y 1.
    const Case cases[] = {
        {10, 4, 3, 3, 1 + 30, 40},
        {10, 10, 0, 0, 0, 0},    // every row shows: no bar
        {1000, 4, 0, 3, 1, 2},   // the knob keeps 2 pixels
        {0, 3, 0, 2, 0, 0},      // no items: the track only
    };
    for (const Case& c : cases) {
        WindowRecord w = MakeWindow(1, 0, 0, 200, 102);
        w.style = kWndStyleList | kWndStyleScrolled;
        w.itemCount = c.items;
        w.visibleRows = c.visible;
        w.topItem = c.top;
        wndDrawListScrollBar(&w);
        const std::vector<FakePrimDraw> d = Take();
        ASSERT_EQ(d.size(), c.quads) << c.items;
        if (c.quads == 0) continue;
        // Bar width 16: the frame at x 200 - 14, grey 0.9; the well inside it, 0.2.
        EXPECT_EQ(d[0].vertices[0].x, 186.0f);
        EXPECT_FLOAT_EQ(d[0].vertices[0].r, 0.9f);
        EXPECT_FLOAT_EQ(d[1].vertices[0].r, 0.2f);
        EXPECT_EQ(d[1].vertices[2].y - d[1].vertices[0].y, 100.0f);
        if (c.quads < 3) continue;
        EXPECT_FLOAT_EQ(d[2].vertices[0].r, 0.6f);
        EXPECT_FLOAT_EQ(d[2].vertices[0].y, c.knobY) << c.items;
        EXPECT_FLOAT_EQ(d[2].vertices[2].y - d[2].vertices[0].y, c.knobHeight) << c.items;
        EXPECT_FLOAT_EQ(d[2].vertices[0].a, 0.8f);
    }
}

TEST_F(WindowFrameDrawTest, ASkinFrameIsANineSliceOnlyInTheHalfScreenSpace) {
    wndSetupSystemStyles();
    WindowRecord w = MakeWindow(4, 100, 50, 300, 200);
    WindowSkin* skin = wndSkinOf(0);
    for (uint8_t half : {0, 1}) {
        w.halfScreen = half;
        wndDrawSkinBack(&w, &w.frame, skin);
        wndDrawSkinBorder(&w, &w.frame, skin);
        const std::vector<FakePrimDraw> d = Take();
        ASSERT_EQ(d.size(), half ? 9u : 0u);
        if (!half) continue;
        for (const FakePrimDraw& piece : d) {
            EXPECT_EQ(piece.texture, &layout_);
            ExpectColor(piece.vertices[0], Rgb{1, 1, 1}, 0.8f, "untinted");
        }
        // The centre over the frame less 33 on each side, then the corners in place
        // with the stored rectangles.
        EXPECT_EQ(d[0].vertices[0].x, 133.0f);
        EXPECT_EQ(d[0].vertices[2].y, 217.0f);
        const PrimVertex& topLeft = d[1].vertices[0];
        EXPECT_EQ(topLeft.x, 100.0f);
        EXPECT_FLOAT_EQ(topLeft.u, 2.0f / 256);
        EXPECT_FLOAT_EQ(topLeft.v, 241.0f / 512);
        const PrimVertex& bottomRight = d[3].vertices[2];
        EXPECT_EQ(bottomRight.x, 400.0f);
        EXPECT_EQ(bottomRight.y, 250.0f);
        EXPECT_FLOAT_EQ(bottomRight.u, 101.0f / 256);
        EXPECT_FLOAT_EQ(bottomRight.v, 339.0f / 512);
    }
    // A frame texture still loading shows nothing.
    layout_.descriptor.width = 0;
    wndDrawSkinBorder(&w, &w.frame, skin);
    EXPECT_TRUE(Take().empty());
}

TEST_F(WindowFrameDrawTest, TheCursorBarBlinksOnTheCursorRowAndEasesThere) {
    wndSetupSystemStyles();  // skin 0's cursor drawer declines without its texture
    WindowRecord w = MakeWindow(4, 0, 0, 300, 200);
    w.style = kWndStyleList | kWndStyleSmoothScroll;
    w.rowPitch = 30;
    w.cursorRow = 2;
    w.textEntry.x = 20;
    w.state = kWndStateUpdated;
    wndWork()->cursorAlpha = 0.5f;
    wndDrawCursorBar(&w, 30.0f);  // half of the way to 60 at 30 frames per second
    EXPECT_EQ(w.cursorBarY, 30.0f);
    wndDrawCursorBar(&w, 60.0f);  // a quarter of what is left
    EXPECT_EQ(w.cursorBarY, 37.5f);
    std::vector<FakePrimDraw> d = Take();
    ASSERT_EQ(d.size(), 2u);
    const PrimVertex& v = d[1].vertices[0];
    EXPECT_EQ(v.x, 30.0f);   // client left 10 + the entry's 20
    EXPECT_EQ(v.y, 47.5f);   // client top 10 + the bar's offset
    EXPECT_EQ(d[1].vertices[1].x, 290.0f);
    EXPECT_EQ(d[1].vertices[2].y - v.y, 30.0f);
    ExpectColor(v, Rgb{64 / 255.0f, 72 / 255.0f, 82 / 255.0f}, 0.4f, "active");

    struct Case {
        uint32_t style, state;
        size_t quads;
    };
    const Case cases[] = {
        {kWndStyleList, 0, 1},                          // inactive: the dim bar
        {kWndStyleList | kWndStyleNoCursorBar, kWndStateUpdated, 0},
        {kWndStyleList, kWndStateUpdated | kWndStateInputHold, 0},
        {0, kWndStateUpdated, 0},                       // not a list
    };
    for (const Case& c : cases) {
        w.style = c.style;
        w.state = c.state;
        wndDrawCursorBar(&w, 60.0f);
        d = Take();
        ASSERT_EQ(d.size(), c.quads) << c.style;
        if (c.quads == 0) continue;
        EXPECT_EQ(w.cursorBarY, 60.0f);  // at once without smooth scrolling
        ExpectColor(d[0].vertices[0], Rgb{0.1f, 0.1f, 0.1f}, 0.8f * 0.3f, "inactive");
    }
}

}  // namespace

// Image buttons: their windows, and their images as the quads they draw.
#include "SystemLayer/highend/zel/window/WindowButton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/WindowTestSupport.h"

namespace {

int gCallbacks = 0;
float gCallbackBrightness = 0.0f;

// Stands in for the owner's drawing hook. It checks on every call that the record's callbackArg
// comes through unchanged, and keeps the brightness for the test to compare.
void Callback(float, float, float, float, float, float brightness, uintptr_t argument,
              GptTexture*) {
    ++gCallbacks;
    gCallbackBrightness = brightness;
    EXPECT_EQ(argument, uintptr_t{0x1234});
}

class WindowButtonTest : public ::testing::Test {
protected:
    // On the 256 x 128 sheet the normal image starts at u = 0 and the alternate one at 128 / 256 =
    // 0.5, so the left u of a quad tells which image was drawn.
    void SetUp() override {
        velmora::test::WindowsReset();
        gCallbacks = 0;
        sheet_.descriptor.width = 256;
        sheet_.descriptor.height = 128;
        std::strcpy(sheet_.descriptor.name, "buttons");
        button_ = SysButton{};
        button_.x = 100;
        button_.y = 50;
        button_.width = 64;
        button_.height = 32;
        button_.texture = &sheet_;
        button_.imageX = 0;
        button_.imageY = 32;
        button_.altImageX = 128;
        button_.altImageY = 64;
        button_.drawCallback = Callback;
        button_.callbackArg = 0x1234;
    }
    // Runs while button_ still exists, because a window opened by a test holds its address as work
    // pointer.
    void TearDown() override {
        FakePrimKeepDraws(false);
        velmora::test::WindowsReset();
    }
    // Draws the image directly, without a window, and replaces all of the record's flags. The 0.75
    // is the opacity expected in the vertices.
    std::vector<FakePrimDraw> Draw(uint32_t flags, bool dim = false) {
        button_.flags = flags;
        FakePrimKeepDraws(true);
        wndButtonDrawImage(10, 20, 0, 64, 32, 0.75f, &button_, dim);
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    GptTexture sheet_{};
    SysButton button_{};
};

TEST_F(WindowButtonTest, DimmedButtonsAreDrawnDarkerOrWithTheirAlternateImage) {
    struct Case {
        uint32_t flags;
        bool dim;
        float brightness, u;  // u of the image's left edge
    };
    // Dimming comes from both part bits together, from the dimmed flag or from the caller's dim
    // argument. It halves the brightness, unless the alternate image is asked for: that one
    // replaces the darkening and is drawn at full brightness.
    const Case cases[] = {
        {0, false, 1.0f, 0.0f},
        {kSysButtonDimPartA, false, 1.0f, 0.0f},  // 2 alone is not dimmed
        {kSysButtonDimPartA | kSysButtonDimPartB, false, 0.5f, 0.0f},
        {kSysButtonDimmed, false, 0.5f, 0.0f},
        {0, true, 0.5f, 0.0f},
        {kSysButtonAltImage | kSysButtonDimmed, false, 1.0f, 0.5f},
        {kSysButtonAltImage, false, 1.0f, 0.0f},  // not dimmed: the normal image
    };
    for (const Case& c : cases) {
        const std::vector<FakePrimDraw> d = Draw(c.flags, c.dim);
        ASSERT_EQ(d.size(), 1u) << c.flags;
        const PrimVertex& v = d[0].vertices[0];
        EXPECT_FLOAT_EQ(v.r, c.brightness) << c.flags;
        EXPECT_FLOAT_EQ(v.a, 0.75f);
        EXPECT_FLOAT_EQ(v.u, c.u) << c.flags;
        EXPECT_FLOAT_EQ(d[0].vertices[2].u - v.u, 0.25f);  // 64 of 256 texels
        // The callback is told 0.5 for a dimmed button even where the alternate image itself is
        // drawn at 1.0, so its value can't be taken from the quad in that case.
        EXPECT_FLOAT_EQ(gCallbackBrightness,
                        c.brightness == 1.0f && !(c.flags & kSysButtonDimmed) ? 1.0f : 0.5f)
            << c.flags;
    }
    // Seven draws, seven calls: the callback runs in addition to the image's quad, not in place of
    // it.
    EXPECT_EQ(gCallbacks, static_cast<int>(std::size(cases)));
}

TEST_F(WindowButtonTest, HiddenButtonsAndTexturesStillLoadingDrawNothing) {
    button_.flags = kSysButtonHidden;
    // A hidden button still gets its window; it is the draw message that yields neither a quad nor
    // a callback.
    wndButtonOpen(&button_, 3, nullptr, 0, nullptr);
    ASSERT_NE(button_.window, nullptr);
    FakePrimKeepDraws(true);
    wndButtonDraw(button_.window, kWndMsgDraw, 0, 0);
    EXPECT_TRUE(FakePrimDraws().empty());
    EXPECT_EQ(gCallbacks, 0);
    sheet_.descriptor.width = 0;  // loading
    // Draw(0) clears the hidden flag, so the zero width alone must stop the drawing here. Texture
    // coordinates are divided by that width.
    EXPECT_TRUE(Draw(0).empty());
    EXPECT_EQ(gCallbacks, 0);
}

// The number given on opening becomes the window's result, and the record itself its work pointer.
// Moving the record leaves an open window where it is; the new place counts from the next opening,
// when x = 300 reaches the frame.
TEST_F(WindowButtonTest, OpeningMakesTheWindowAndSetPosChangesOnlyTheRecord) {
    wndButtonOpen(&button_, 7, nullptr, 0, "OK");
    WindowRecord* w = button_.window;
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(wndGetName(w), "sys_btn_win");
    EXPECT_EQ(wndGetResult(w), 7);
    EXPECT_EQ(wndGetWork(w), &button_);
    EXPECT_EQ(button_.activeIndex, -2);
    EXPECT_EQ(w->frame.x, 100.0f);
    EXPECT_EQ(w->frame.width, 64.0f);
    EXPECT_EQ(w->textEntry.palette, 11);
    wndButtonSetPos(&button_, 300, 200);
    EXPECT_EQ(w->frame.x, 100.0f);
    EXPECT_EQ(button_.x, 300);
    wndButtonOpen(&button_, 7, nullptr, 0, nullptr);  // closes the old window first
    // The old window is marked as closing and its record can still be read here, while
    // button_.window already points to the new one.
    EXPECT_TRUE(w->state & kWndStateClosing);
    ASSERT_NE(button_.window, nullptr);
    EXPECT_EQ(button_.window->frame.x, 300.0f);
    wndButtonSetSelect(&button_, true);
    wndButtonSetMark(&button_, true);
    // Equality, not a bit test: opening twice must have added no flags of its own to the zero from
    // SetUp.
    EXPECT_EQ(button_.flags, kSysButtonSelected | kSysButtonMark);
    wndButtonClose(&button_);
    EXPECT_EQ(button_.window, nullptr);
}

}  // namespace

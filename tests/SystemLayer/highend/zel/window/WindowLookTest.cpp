// The look resources: texture slots, skin and icon records normalised by their
// textures, the refusals of numbers out of range, and the system styles of start-up.
#include "SystemLayer/highend/zel/window/WindowLook.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "support/WindowTestSupport.h"

namespace {

// A loaded texture of that size; a size of 0 is one still loading.
GptTexture MakeTexture(int32_t width, int32_t height) {
    // The record starts zeroed, and the fixed name is short; the tests tell textures apart by
    // address, not by name.
    GptTexture texture{};
    texture.descriptor.width = width;
    texture.descriptor.height = height;
    std::strcpy(texture.descriptor.name, "look");
    return texture;
}

class WindowLookTest : public ::testing::Test {
protected:
    // Tests put addresses of their local textures into the slots. Emptying the resources here
    // keeps one test from reading a texture that ended with the test before it.
    void SetUp() override {
        velmora::test::WindowsReset();
        wndWork()->resources = WindowResources{};
    }
};

// Expects edges as fractions of the texture, not a position with a size; the setters take the
// latter in pixels.
void ExpectRect(const WindowTexRect& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

TEST_F(WindowLookTest, RectanglesNeedTheTextureTheyAreNormalisedBy) {
    GptTexture loading = MakeTexture(0, 0), sheet = MakeTexture(128, 512);
    WindowSkin* skin = wndSkinOf(3);
    EXPECT_FALSE(wndSkinSetCorner(3, 0, 2, 241, 33, 33));  // no frame texture yet
    wndWork()->resources.textures[4] = &loading;
    wndSkinSetFrameTexture(3, 4, "label");
    EXPECT_EQ(skin->frameTexture, &loading);
    EXPECT_FALSE(wndSkinSetCorner(3, 0, 2, 241, 33, 33));  // its size is not known yet
    // The refused call leaves the rectangle at zero; with a size of 0 there is nothing to divide
    // by.
    ExpectRect(skin->corner[0], 0, 0, 0, 0);
    wndWork()->resources.textures[4] = &sheet;
    wndSkinSetFrameTexture(3, 4, "label");
    EXPECT_TRUE(wndSkinSetCorner(3, 0, 2, 241, 33, 33));
    // The far edges are position plus size before the division: 2 + 33 = 35 of 128 across, and 241
    // + 33 = 274 of 512 down.
    ExpectRect(skin->corner[0], 2.0f / 128, 241.0f / 512, 35.0f / 128, 274.0f / 512);
    // Scroll pieces normalise by the scroll texture, which is still missing.
    EXPECT_FALSE(wndSkinSetUpArrow(3, 0, 1, 193, 15, 11));
    wndSkinSetScrollTexture(3, 4, 0);
    // Piece 1 is the knob. It ends at 34 + 15 = 49 across and 193 + 34 = 227 down, both divided by
    // the size of the scroll texture.
    EXPECT_TRUE(wndSkinSetTrackOrKnob(3, 1, 34, 193, 15, 34));
    ExpectRect(skin->knob, 34.0f / 128, 193.0f / 512, 49.0f / 128, 227.0f / 512);
    // A negative slot clears the texture.
    wndSkinSetFrameTexture(3, -1, "label");
    EXPECT_EQ(skin->frameTexture, nullptr);
}

TEST_F(WindowLookTest, NumbersOutOfRangeAreRefused) {
    GptTexture sheet = MakeTexture(64, 64);
    wndWork()->resources.textures[0] = &sheet;
    // A copy of the whole state, so the comparisons below also notice a refused number that wrote
    // into some other skin or type.
    const wndSystemWork before = *wndWork();
    // Each refused number is the first past its range or beyond it: skins end at 31, corners at 3,
    // icons at 511 and texture slots at 15.
    wndSkinSetFrameTexture(32, 0, "x");
    wndSkinSetTypeMargins(32, 1, 2, 3, 4);
    wndSkinSetScrollBarWidth(40, 9);
    EXPECT_FALSE(wndSkinSetCorner(32, 0, 0, 0, 8, 8));
    EXPECT_FALSE(wndSkinSetCorner(0, 4, 0, 0, 8, 8));
    wndSetIcon(512, 0, 0, 0, 8, 8);
    wndSetIcon(1, 16, 0, 0, 8, 8);  // slot 16 holds nothing
    wndLoadTexture(16, 0, "/x.tid");
    EXPECT_EQ(std::memcmp(&before.resources.skins, &wndWork()->resources.skins, sizeof before.resources.skins), 0);
    EXPECT_EQ(std::memcmp(before.typeMargin, wndWork()->typeMargin, sizeof before.typeMargin), 0);
    EXPECT_EQ(wndIconOf(1)->texture, nullptr);
    EXPECT_EQ(wndIconOf(512), nullptr);
    WindowIconInfo info{};
    EXPECT_FALSE(wndGetIconInfo(512, &info));
    // The last valid icon is accepted although nothing was set in it: the result tells whether the
    // number is in range, not whether the icon has a picture.
    EXPECT_TRUE(wndGetIconInfo(511, &info));
    float red = -1;
    // A refused palette entry leaves the outputs as they were, so red keeps its -1. Outputs the
    // caller does not want may be null, as the accepted call below shows.
    EXPECT_FALSE(wndGetPaletteTop(64, &red, nullptr, nullptr, nullptr));
    EXPECT_EQ(red, -1);
    EXPECT_TRUE(wndGetPaletteBottom(1, &red, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(red, 0.24f);
    wndSkinSetScrollBarWidth(0, -3);
    // A negative width is stored as 0. Skin 0 belongs to window type 4, which is why the value is
    // looked up there.
    EXPECT_EQ(wndWork()->typeScrollWidth[4], 0.0f);
}

TEST_F(WindowLookTest, ASlotThatHoldsATextureIsNotLoadedAgain) {
    GptTexture held = MakeTexture(8, 8);
    wndWork()->resources.textures[2] = &held;
    wndLoadTexture(2, 1, "/a.tid");
    // The same pointer must still be there, since skins and icons keep texture pointers that a
    // second load would leave behind.
    EXPECT_EQ(wndTextureSlot(2), &held);
    wndLoadTexture(-1, 1, "/a.tid");
    EXPECT_EQ(wndTextureSlot(-1), nullptr);
}

// The system styles as one table of what they leave behind.
TEST_F(WindowLookTest, TheSystemStylesInstallPaletteSkinsAndIcons) {
    // Both sheets must be in slots 0 and 1 before the styles are set up, because the rectangles
    // are refused while a texture's size is unknown.
    GptTexture layout = MakeTexture(256, 512), icons = MakeTexture(512, 512);
    wndWork()->resources.textures[0] = &layout;
    wndWork()->resources.textures[1] = &icons;
    wndSetupSystemStyles();

    struct PaletteCase {
        uint32_t entry;
        float red, green, blue;
        int32_t textSlot;  // -1: no text-object colour set with it
        int32_t main[4];
    };
    const PaletteCase palette[] = {
        {0, 1, 1, 1, 0, {255, 255, 255, 255}},    {7, 1, 1, 1, 7, {255, 255, 255, 255}},
        {8, 1, 1, 1, 8, {255, 0, 0, 255}},         {9, 110 / 255.0f, 216 / 255.0f, 229 / 255.0f, -1, {}},
        {10, 1, 0.5f, 1, -1, {}},                  {11, 1, 1, 1, 11, {255, 255, 255, 255}},
        {1, 0.24f, 0.16f, 0.13f, -1, {}},  // untouched start-up value
    };
    for (const PaletteCase& c : palette) {
        float r, g, b, a;
        ASSERT_TRUE(wndGetPaletteTop(c.entry, &r, &g, &b, &a));
        EXPECT_FLOAT_EQ(r, c.red) << c.entry;
        EXPECT_FLOAT_EQ(g, c.green) << c.entry;
        EXPECT_FLOAT_EQ(b, c.blue) << c.entry;
        EXPECT_FLOAT_EQ(a, 1.0f) << c.entry;
        if (c.textSlot < 0) continue;
        const TextColorSlot& slot = GetSharedTextSystem()->colors[c.textSlot];
        const float second[4] = {0, 0, 0, 1};
        // The table lists main colours as 0 to 255 and the slot holds them divided by 255; the
        // second colour is opaque black in every slot checked.
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(slot.main[k], static_cast<float>(c.main[k]) / 255.0f) << c.entry;
            EXPECT_FLOAT_EQ(slot.second[k], second[k]) << c.entry;
        }
    }

    // Skins 0 and 1 serve window types 4 and 5, so the type tables are read at s + 4.
    for (uint32_t s : {0u, 1u}) {
        const WindowSkin* skin = wndSkinOf(s);
        const uint32_t type = s + 4;
        EXPECT_EQ(skin->frameTexture, &layout);
        EXPECT_EQ(skin->tint, 0u);
        EXPECT_EQ(skin->patternOn, 0u);
        EXPECT_EQ(skin->borderLayer, 0u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(skin->margin[i], 33.0f);  // the later margin call wins over the type's 10
            EXPECT_EQ(wndWork()->typeMargin[type][i], 10.0f);
        }
        EXPECT_EQ(wndWork()->typeColor[type][3], 0.4f);
        EXPECT_EQ(wndWork()->typeScrollWidth[type], 0.0f);
        ExpectRect(skin->corner[2], 68.0f / 256, 306.0f / 512, 101.0f / 256, 339.0f / 512);
        // The centre is 33 wide but 32 high, 274 to 306. Edge 1 lies above it, 241 to 274, and
        // edge 0 to its left, 2 to 35, so the pieces meet without a gap in the sheet.
        ExpectRect(skin->centre, 35.0f / 256, 274.0f / 512, 68.0f / 256, 306.0f / 512);
        ExpectRect(skin->edge[1], 35.0f / 256, 241.0f / 512, 68.0f / 256, 274.0f / 512);
        ExpectRect(skin->edge[0], 2.0f / 256, 274.0f / 512, 35.0f / 256, 306.0f / 512);
        // Without a scroll texture the scroll pieces were refused.
        EXPECT_EQ(skin->scrollTexture, nullptr);
        ExpectRect(skin->knob, 0, 0, 0, 0);
        // Sizes and offsets are plain pixels that need no texture, so they are stored even though
        // the matching rectangles were refused.
        EXPECT_EQ(skin->upSize[0], 15.0f);
        EXPECT_EQ(skin->offset[0], 25.0f);
        EXPECT_NE(skin->cursorCallback, nullptr);
    }

    struct IconCase {
        uint32_t id;
        float x, y, width;  // width 0: empty
    };
    const IconCase iconCases[] = {
        {2, 0, 0, 32},      {3, 0, 0, 32},     {1, 32, 0, 32},     {10, 224, 0, 32},
        {58, 256, 64, 32},  {49, 352, 64, 32}, {163, 128, 384, 64}, {166, 256, 384, 32},
        {170, 192, 480, 128}, {209, 480, 288, 32}, {223, 448, 448, 32}, {20, 0, 0, 0},
        {43, 0, 0, 0},      {184, 0, 0, 0},    {224, 0, 0, 0},     {0, 0, 0, 0},
    };
    int32_t filled = 0;
    for (uint32_t id = 0; id < kWndIconCount; ++id) filled += wndIconOf(id)->texture != nullptr;
    // The total covers the icons that the table below does not sample, so an extra or missing one
    // still shows.
    EXPECT_EQ(filled, 197);
    for (const IconCase& c : iconCases) {
        WindowIconInfo info{};
        ASSERT_TRUE(wndGetIconInfo(c.id, &info));
        EXPECT_EQ(info.width, c.width) << c.id;
        // An empty icon is still a valid number: the query succeeds and reports width 0 with no
        // texture.
        if (c.width == 0) {
            EXPECT_EQ(info.texture, nullptr) << c.id;
            continue;
        }
        EXPECT_EQ(info.texture, &icons) << c.id;
        EXPECT_EQ(info.height, 32.0f) << c.id;
        EXPECT_FLOAT_EQ(info.left, c.x / 512) << c.id;
        EXPECT_FLOAT_EQ(info.top, c.y / 512) << c.id;
        // Positions are pixels in a sheet of 512 x 512. Icon 163 spans (128 + 64) / 512 = 0.375 at
        // its right edge, and (384 + 32) / 512 = 0.8125 at its bottom.
        EXPECT_FLOAT_EQ(info.right, (c.x + c.width) / 512) << c.id;
        EXPECT_FLOAT_EQ(info.bottom, (c.y + 32) / 512) << c.id;
    }
}

}  // namespace

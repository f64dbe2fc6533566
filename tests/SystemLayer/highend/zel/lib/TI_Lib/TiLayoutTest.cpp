// The layout runtime on images from the layout writer: the tree walk and its messages,
// the visibility and input rules, transitions, pad buttons, switches and damaged trees.
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <cstring>
#include <vector>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "TiLayoutFixtures.h"
#include "ti/TiWriter.h"

namespace {

using namespace tilayout_test;

// The hidden bits A and B and the three input-off bits are separate flags in one state word. Each
// case seeds that word, sends a single message and compares the whole word, so a message that
// touched a neighbouring bit would fail as well as one that missed its own.
TEST(TiLayout, HiddenAndInputBitsAreSetAndClearedIndependently) {
    ti::File file;
    file.parts = {Root()};
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    TiPartInstance* inst = &layout->instances[0];
    // For the plain input messages the argument picks the kind: 1 is touch, 2 is pad, 0 is both.
    // The all-input bit has its own pair of messages: enabling with argument 0 clears touch and
    // pad but leaves kTiAllInputOff set, and enabling all input leaves an earlier kTiPadOff in
    // place.
    const struct {
        int32_t message;
        intptr_t argument;
        uint32_t before, after;
    } cases[] = {
        {kTiMsgHide, 0, 0, kTiHiddenA},
        {kTiMsgHideB, 0, kTiHiddenA, kTiHiddenA | kTiHiddenB},
        {kTiMsgShow, 0, kTiHiddenA | kTiHiddenB, kTiHiddenB},
        {kTiMsgShowB, 0, kTiHiddenA | kTiHiddenB, kTiHiddenA},
        {kTiMsgDisableInput, 1, 0, kTiTouchOff},
        {kTiMsgDisableInput, 2, 0, kTiPadOff},
        {kTiMsgDisableInput, 0, 0, kTiTouchOff | kTiPadOff},
        {kTiMsgEnableInput, 1, kTiTouchOff | kTiPadOff, kTiPadOff},
        {kTiMsgEnableInput, 2, kTiTouchOff | kTiPadOff, kTiTouchOff},
        {kTiMsgEnableInput, 0, kTiTouchOff | kTiPadOff | kTiAllInputOff, kTiAllInputOff},
        {kTiMsgDisableAllInput, 0, kTiPadOff, kTiPadOff | kTiAllInputOff},
        {kTiMsgEnableAllInput, 0, kTiPadOff | kTiAllInputOff, kTiPadOff},
    };
    for (const auto& c : cases) {
        inst->state = c.before;
        // The return value counts the parts the walk reached, here the lone root. Hidden and
        // input-off parts are counted too, otherwise the Show and Enable messages could not undo
        // those states.
        EXPECT_EQ(TI_SendLayoutMessage(layout, c.message, c.argument), 1);
        EXPECT_EQ(inst->state, c.after) << "message " << c.message << " argument " << c.argument;
    }
    TI_DestroyLayout(layout);
}

// Drawing, pad input and touch input are three separate answers drawn from the same state. A
// hidden bit turns off all three, while an input bit leaves drawing alone.
TEST(TiLayout, DrawingAndInputFollowHiddenBitsAlphaAndFade) {
    ti::File file;
    file.parts = {Root()};
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    TiPartInstance* inst = &layout->instances[0];
    // The limits are probed from both sides: alpha 0.05 is too faint to draw and 0.06 draws, and
    // during a fade 0.0001 does not draw while 0.0002 does. Low alpha does not stop input. A
    // running fade stops the pad even where the part draws, but touch still works.
    const struct {
        uint32_t state;
        float alpha;
        bool fading;
        float fade;
        bool draws, pad, touch;
    } cases[] = {
        {0, 1.0f, false, 1.0f, true, true, true},
        {0, 0.05f, false, 1.0f, false, true, true},
        {0, 0.06f, false, 1.0f, true, true, true},
        {0, 1.0f, true, 0.0001f, false, false, true},
        {0, 1.0f, true, 0.0002f, true, false, true},
        {kTiHiddenA, 1.0f, false, 1.0f, false, false, false},
        {kTiHiddenB, 1.0f, false, 1.0f, false, false, false},
        {kTiPadOff, 1.0f, false, 1.0f, true, false, true},
        {kTiTouchOff, 1.0f, false, 1.0f, true, true, false},
        {kTiAllInputOff, 1.0f, false, 1.0f, true, false, false},
    };
    for (const auto& c : cases) {
        // State, alpha and fade are all rewritten for each case because the cases share one
        // layout; a value left from the case before would leak into the next answer.
        inst->state = c.state;
        inst->alphaFactor = c.alpha;
        layout->fading = c.fading;
        layout->fade = c.fade;
        TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
        EXPECT_EQ(TI_InstanceDraws(inst), c.draws) << c.state << " " << c.alpha << " " << c.fade;
        EXPECT_EQ(TI_InstanceTakesPad(inst), c.pad) << c.state << " " << c.fade;
        EXPECT_EQ(TI_InstanceTakesTouch(inst), c.touch) << c.state;
    }
    TI_DestroyLayout(layout);
}

// Follows values from parent to child: position and priority add up down the tree, and a
// transition then shifts and fades only the part that has its flags.
TEST(TiLayout, StartHiddenChildPositionPriorityAndTransition) {
    ti::File file;
    file.parts = {Root(1, 2), Child(0, 10.0f), Child(0, 20.0f)};
    file.parts[0].x = 5.0f;
    file.parts[0].priority = 3;
    file.parts[1].priority = 4;
    file.parts[2].flags = kTiPartStartHidden;
    file.parts[1].transition = 0x2 | 0x1;  // moves left and fades in
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 100);
    ASSERT_NE(layout, nullptr);
    // The whole word is compared, so the start-hidden flag sets hidden bit A and nothing else. Its
    // sibling without the flag starts at 0.
    EXPECT_EQ(layout->instances[2].state, kTiHiddenA);
    EXPECT_EQ(layout->instances[1].state, 0u);
    // The base priority 100 given at creation, plus 3 from the root, plus 4 from the part itself.
    EXPECT_EQ(layout->instances[1].drawPriority, 107);
    // The root's 5 plus the child's 10. The matrix is already filled in before the test sends any
    // update.
    EXPECT_FLOAT_EQ(layout->instances[1].matrix.tx, 15.0f);
    layout->fading = true;
    // The layout width is the distance a sideways transition covers, so it has to be set before
    // the update that computes the matrix.
    layout->width = 640.0f;
    layout->fade = 0.5f;
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    // The fade is eased by a quarter sine wave. At 0.5, s is about 0.7071, so the part sits (1 -
    // 0.7071) * 640, about 187.5, left of its resting 15, near -172.5, and its alpha is s itself.
    // At a fade of 1 the shift would be practically zero.
    const float s = std::sin(0.5f * 1.570795f);
    EXPECT_NEAR(layout->instances[1].matrix.tx, 15.0f - (1.0f - s) * 640.0f, 1e-3);
    EXPECT_NEAR(layout->instances[1].drawColour[3], s, 1e-6);
    // Part 2 is still hidden, yet the update places it: 5 from the root plus its own 20. Hiding
    // stops drawing, not the matrix.
    EXPECT_FLOAT_EQ(layout->instances[2].matrix.tx, 25.0f);  // no transition flags
    TI_DestroyLayout(layout);
}

// Several keys may share a button: 5 and 17 both give the decide mask. Keys 0 and 19 have no
// button and give an empty mask, which no pressed bits can match.
TEST(TiLayout, PadKeysMapToTheirButtons) {
    const struct {
        int32_t key;
        uint32_t mask;
    } cases[] = {{1, 0x1}, {3, 0x8}, {4, 0x4}, {5, MkPadDecideMask}, {6, MkPadCancelMask},
                 {12, 0x200}, {16, 0x40}, {17, MkPadDecideMask}, {19, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(TI_PadKeyMask(c.key), c.mask) << c.key;
}

// A single update with the button's bit in pad.pressed reports the full sequence of pressed,
// activated and released, in that order. No second update is needed to get the release.
TEST(TiLayout, APressOfAButtonReportsPressedActivatedReleased) {
    ti::File file;
    file.parts = {Root(1, 1), Child(0)};
    file.parts[1].flags = kTiPartButton;
    // Pad key 3 stands for mask 0x8, as in the key table tested above; the 0x4 tried first belongs
    // to key 4.
    file.parts[1].padKey = 3;
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), Record, 0, 0);
    ASSERT_NE(layout, nullptr);
    MkPadState pad{};
    // The layout keeps a pointer to this local, so changes to pad.pressed are seen by the next
    // update, and the pad has to outlive the updates that read it.
    layout->pad = &pad;
    // The event list is a global shared by the tests using Record, so it must be emptied before a
    // test counts its own events.
    gEvents.clear();
    pad.pressed = 0x4;  // another button
    TI_UpdateLayout(layout, 1.0f);
    EXPECT_TRUE(gEvents.empty());
    pad.pressed = 0x8;
    TI_UpdateLayout(layout, 1.0f);
    ASSERT_EQ(gEvents.size(), 3u);
    EXPECT_EQ(gEvents[0].message, kTiEventPressed);
    // The data of the event is the part's pad key, not the button mask, and the part number is
    // that of the child which owns the button.
    EXPECT_EQ(gEvents[0].data, 3);
    EXPECT_EQ(gEvents[0].part, 1);
    EXPECT_EQ(gEvents[1].message, kTiEventActivated);
    EXPECT_EQ(gEvents[2].message, kTiEventReleased);
    gEvents.clear();
    // Argument 2 switches off the pad only. The pressed bit 0x8 is still set, so the silence that
    // follows comes from the disabled input and not from a missing press.
    TI_SendLayoutMessage(layout, kTiMsgDisableInput, 2);
    TI_UpdateLayout(layout, 1.0f);
    EXPECT_TRUE(gEvents.empty());
    TI_DestroyLayout(layout);
}

// The root is a switch with value 2, so of its children with selections 1, 2 and 3 only part 2 is
// drawn, together with its own child. The subtree under part 3 stays out even though part 5
// carries no selection of its own.
TEST(TiLayout, ASwitchDrawsOnlyItsSelectedChildren) {
    ti::File file;
    ti::Part sw = Root(1, 3);
    sw.type = kTiPartSwitch;
    // The switch reads its mode and value from the part's data block. The block is zeroed first,
    // so writing one byte of the value is enough to give a small number such as 2.
    sw.data.assign(588, 0);
    sw.data[0] = kTiSwitchBySelector;
    sw.data[kTiSwitchValueAt] = 2;
    // Children form a contiguous run in the part table, named by firstChild and childCount. Parts
    // 1 to 3 belong to the root, part 4 to part 2 and part 5 to part 3; the parent field has to
    // agree with those runs.
    file.parts = {sw, Child(0, 1.0f), Child(0, 2.0f), Child(0, 3.0f), Child(2, 10.0f), Child(3, 30.0f)};
    for (int n = 1; n < 6; ++n) {
        file.parts[n].type = 23;  // a box
        file.parts[n].width = file.parts[n].height = 4.0f;
    }
    file.parts[1].selection = 1;
    file.parts[2].selection = 2;
    file.parts[2].firstChild = 4;
    file.parts[2].childCount = 1;
    file.parts[3].selection = 3;
    file.parts[3].firstChild = 5;
    file.parts[3].childCount = 1;
    file.parts[3].flags = kTiPartStartHidden;
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->instances[3].state, kTiHiddenA);  // creation reaches unselected parts
    TI_SendLayoutMessage(layout, kTiMsgShow, 0);
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    std::vector<float> drawnAt;
    for (const FakePrimDraw& d : FakePrimDraws()) drawnAt.push_back(d.vertices[0].x);
    // Part 2 draws at 2 and its child at 2 + 10 = 12. Part 1 would have shown up at 1, part 3 at 3
    // and part 5 at 33.
    EXPECT_EQ(drawnAt, (std::vector<float>{2.0f, 12.0f}));
    FakePrimKeepDraws(false);
    TI_DestroyLayout(layout);
}

// Two ways of drawing the same items: part 0 draws its own list, and part 1, linked to part 0,
// draws those items its mask selects, placed at its own position.
TEST(TiLayout, ItemsDrawWithTheirTexelCoordinatesAndMaskedItemsByTheirBits) {
    GptTexture texture{};
    texture.descriptor.width = 64;
    texture.descriptor.height = 32;
    GptTexture empty{};
    ti::File file;
    file.textures = {{"a.tid", ObjectIdFor(&texture, kObjectTexture)},
                     {"b.tid", ObjectIdFor(&empty, kObjectTexture)}};
    file.parts = {Root(), Root()};
    file.parts[0].x = 100.0f;
    file.parts[0].itemCount = 4;
    file.parts[1].type = 31;
    file.parts[1].flags = kTiPartLinked;
    file.parts[1].linkedPart = 0;
    ti::Item item;
    item.texture = 0;
    const int32_t texel[8] = {16, 8, 48, 8, 48, 24, 16, 24};
    std::memcpy(item.texel, texel, sizeof texel);
    item.x = 5.0f;
    // Three items that must be skipped without stopping the draw: one with no texture, one whose
    // texture has zero width and height, so texel coordinates cannot be divided by its size, and
    // one whose index 7 lies past a table of two.
    ti::Item none = item, sizeless = item, outside = item;
    none.texture = -1;
    sizeless.texture = 1;
    outside.texture = 7;
    file.items = {item, none, sizeless, outside};
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    // With an empty mask the linked part contributes nothing, so the one quad expected below must
    // be part 0's own.
    layout->instances[1].mask = 0;
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    ASSERT_EQ(FakePrimDraws().size(), 1u);
    const std::vector<PrimVertex>& v = FakePrimDraws()[0].vertices;
    // The quad starts at 100 + 5 = 105 and takes its size from the texel rectangle, 32 by 16.
    // Texture coordinates are texels over texture size: 16 / 64 = 0.25 and 48 / 64 = 0.75 across,
    // 8 / 32 = 0.25 and 24 / 32 = 0.75 down.
    const float expected[4][4] = {{105, 0, 0.25f, 0.25f}, {137, 0, 0.75f, 0.25f},
                                  {137, 16, 0.75f, 0.75f}, {105, 16, 0.25f, 0.75f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(v[k].y, expected[k][1]) << k;
        EXPECT_FLOAT_EQ(v[k].u, expected[k][2]) << k;
        EXPECT_FLOAT_EQ(v[k].v, expected[k][3]) << k;
    }
    EXPECT_EQ(FakePrimDraws()[0].texture, &texture);
    // Asking again to keep draws starts a fresh list; the count of one below relies on the first
    // update's quad being gone.
    FakePrimKeepDraws(true);
    // Hiding part 0 stops its own drawing but not the use of its items through the link. The
    // second root is at 0, so the item's own offset puts the quad at 5.
    layout->instances[0].state = kTiHiddenB;
    layout->instances[1].mask = 0x1;  // the linked part's first item, at the second root
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    ASSERT_EQ(FakePrimDraws().size(), 1u);
    EXPECT_FLOAT_EQ(FakePrimDraws()[0].vertices[0].x, 5.0f);
    FakePrimKeepDraws(false);
    TI_DestroyLayout(layout);
}

// Type 10 lays its three items out across the width and type 11 down the height. The end items
// keep their texel size along that axis, the middle takes what is left, and across the axis the
// quads fill the part.
TEST(TiLayout, ThreeSliceFramesStretchTheirMiddleAndShrinkWideEnds) {
    // At 100 wide the ends take 10 and 30, leaving 10 to 70 for the middle. At 20 wide the ends
    // need 40, so both are halved to 5 and 15, which meet at 5, and the middle quad is dropped.
    const struct {
        int32_t type;
        float width, height;
        Rects expected;
    } cases[] = {
        {10, 100, 8, {{0, 0, 10, 8}, {10, 0, 70, 8}, {70, 0, 100, 8}}},
        {10, 20, 8, {{0, 0, 5, 8}, {5, 0, 20, 8}}},  // ends of 10 and 30 in 20: no middle
        {11, 8, 100, {{0, 0, 8, 10}, {0, 10, 8, 70}, {0, 70, 8, 100}}},
    };
    for (const auto& c : cases) {
        // Sheet and image are made anew for each case, and the layout is destroyed before either
        // goes out of scope, since it runs on the image's bytes and the sheet's texture.
        Sheet sheet;
        sheet.Items({{0, 0, 10, 10}, {10, 0, 4, 4}, {20, 0, 30, 30}});
        ti::Part frame = Root();
        frame.type = c.type;
        frame.width = c.width;
        frame.height = c.height;
        frame.itemCount = 3;
        sheet.file.parts = {frame};
        Image image(sheet.file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(DrawnRects(layout), c.expected) << c.type << " " << c.width;
        TI_DestroyLayout(layout);
    }
}

// The top-left and bottom-right corners set the cuts for the whole frame. Quads come row by row,
// with none between the two right-hand corners, and the last item is drawn over the top-left
// corner, so order matters in the comparison.
TEST(TiLayout, NineSliceCornersKeepTheirSizeUntilThePartIsSmaller) {
    // At 50 x 40 the columns are cut at 4 and 50 - 8 = 42, the rows at 6 and 40 - 10 = 30. At 6 x
    // 8 the corners would need 12 x 16, so they are halved to 2 x 3 and 4 x 5; they meet at (2, 3)
    // and the four quads that depend on a middle column or row disappear.
    const struct {
        float width, height;
        Rects expected;
    } cases[] = {
        {50, 40, {{0, 0, 4, 6}, {4, 0, 42, 6}, {42, 0, 50, 6}, {0, 6, 4, 30}, {4, 6, 42, 30},
                  {0, 30, 4, 40}, {4, 30, 42, 40}, {42, 30, 50, 40}, {0, 0, 4, 6}}},
        {6, 8, {{0, 0, 2, 3}, {2, 0, 6, 3}, {0, 3, 2, 8}, {2, 3, 6, 8}, {0, 0, 2, 3}}},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        // corner top-left 4 x 6, bottom-right 8 x 10; the others 1 x 1
        sheet.Items({{0, 0, 4, 6}, {5, 0, 1, 1}, {7, 0, 1, 1}, {9, 0, 1, 1}, {11, 0, 1, 1},
                     {13, 0, 1, 1}, {15, 0, 1, 1}, {20, 0, 8, 10}, {30, 0, 1, 1}});
        ti::Part frame = Root();
        frame.type = 12;
        frame.width = c.width;
        frame.height = c.height;
        frame.itemCount = 9;
        sheet.file.parts = {frame};
        Image image(sheet.file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(DrawnRects(layout), c.expected) << c.width;
        TI_DestroyLayout(layout);
    }
}

// A value too large for its digit count becomes all nines instead of losing its leading digits,
// and the sign is kept on top of them. The digit count itself is held between 1 and 18.
TEST(TiLayout, NumberTextClampsItsDigitCountAndValue) {
    // INT64_MAX has 19 digits, so even the widest display must clamp it. INT64_MIN has no positive
    // counterpart in 64 bits, so a clamp that negated the value first would overflow on it.
    const struct {
        int64_t value;
        int32_t digits;
        bool padded;
        const char* text;
    } cases[] = {
        {42, 5, true, "00042"},
        {42, 5, false, "42"},
        {123456, 3, false, "999"},
        {-123456, 3, false, "-999"},
        {INT64_MAX, 18, true, "999999999999999999"},
        {7, 18, true, "000000000000000007"},
        {7, 40, true, "000000000000000007"},  // clamped to 18
        {7, 0, true, "7"},
        {INT64_MIN, 18, false, "-999999999999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TI_NumberText(c.value, c.digits, c.padded), c.text) << c.value << " " << c.digits;
}

// Packs the number display's data block: flags at byte 0, digit count at 4, the 64-bit value at 8,
// sign item at 16, separator count at 20, then 8 bytes per separator from byte 24. The offsets are
// a contract with the runtime that reads them.
std::vector<uint8_t> NumberBlock(uint32_t flags, int32_t digits, int64_t value, int32_t sign,
                                 std::vector<std::pair<int32_t, int32_t>> separators) {
    std::vector<uint8_t> block(24 + 8 * separators.size());
    auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(block.data() + at, v, n); };
    const uint32_t count = static_cast<uint32_t>(separators.size());
    put(0, &flags, 4);
    put(4, &digits, 4);
    put(8, &value, 8);
    put(16, &sign, 4);
    put(20, &count, 4);
    // Each separator is a pair: the number of digits, counted from the right, after which it is
    // drawn, then the item to draw. {3, 11} puts item 11 between the third and fourth digit.
    for (size_t i = 0; i < separators.size(); ++i) {
        put(24 + 8 * i, &separators[i].first, 4);
        put(28 + 8 * i, &separators[i].second, 4);
    }
    return block;
}

// The display is right-aligned: it starts at the part's right edge and steps left by the width of
// each item drawn, so items of unequal width still sit flush.
TEST(TiLayout, NumberDisplayDrawsRightToLeftWithSignAndSeparators) {
    Sheet sheet;
    // digits 0..9 are 4 texels wide at x = 4c; item 10 the sign (2 wide), 11 a separator (1 wide)
    for (int32_t c = 0; c < 10; ++c) sheet.Items({{4 * c, 0, 4, 6}});
    sheet.Items({{40, 0, 2, 6}, {44, 0, 1, 6}});
    ti::Part number = Root();
    number.type = 30;
    number.width = 40;
    number.itemCount = 12;
    // Six digits are allowed but padding is off, so -1234 gives four digits, one separator and the
    // sign: six quads.
    number.data = NumberBlock(0, 6, -1234, 10, {{3, 11}});
    sheet.file.parts = {number};
    Image image(sheet.file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    // 4, 3, 2, separator, 1, sign; each quad's left edge and its texel's u
    const float left[] = {36, 32, 28, 27, 23, 21};
    // From the right edge at 40 the digits 4, 3 and 2 step to 36, 32 and 28, the separator to 27,
    // the digit 1 to 23 and the sign to 21. The u values identify the item: digit 4 starts at
    // texel 16, hence 16 / 64.
    const float u[] = {16 / 64.0f, 12 / 64.0f, 8 / 64.0f, 44 / 64.0f, 4 / 64.0f, 40 / 64.0f};
    ASSERT_EQ(FakePrimDraws().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(FakePrimDraws()[i].vertices[0].x, left[i]) << i;
        EXPECT_FLOAT_EQ(FakePrimDraws()[i].vertices[0].u, u[i]) << i;
    }
    FakePrimKeepDraws(false);
    TI_DestroyLayout(layout);

    // 18 digits, zero-padded; a damaged digit count of 40 draws 18 digits as well
    for (int32_t digits : {18, 40}) {
        // The value 5 is positive and there are no separators, so the number of quads equals the
        // number of digits: seventeen zeros and the 5. They need 72 units of the 100 wide part.
        sheet.file.parts[0].data = NumberBlock(kTiNumberPadded, digits, 5, -1, {});
        sheet.file.parts[0].width = 100;
        Image padded(sheet.file);
        layout = TI_CreateLayout(padded.bytes.data(), nullptr, 0, 0);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(DrawnRects(layout).size(), 18u) << digits;
        TI_DestroyLayout(layout);
    }
}

TEST(TiLayout, AccessorsAnswerNullOrMinusOneOutsideTheirTables) {
    ti::File file;
    file.textures = {{"a.tid"}};
    file.parts = {Root(), Root()};
    file.parts[0].itemCount = 2;
    // Part 0 owns items 1 and 2 of the table. TI_GetPartItem answers with the index in that table,
    // so its item 1 is 1 + 1 = 2, and asking for item 2 runs past the count of two.
    file.parts[0].firstItem = 1;
    file.parts[1].flags = kTiPartLinked;
    file.parts[1].linkedPart = 0;
    file.parts[1].data = {1, 2, 3, 4};
    file.items.resize(3);
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(TI_GetLayoutTextureTable(layout), nullptr);
    EXPECT_NE(TI_GetPartTable(layout), nullptr);
    EXPECT_NE(TI_GetItemTable(layout), nullptr);
    TiPart part;
    EXPECT_TRUE(TI_GetPart(layout, 1, &part));
    // Index 2 is the first one past a table of two parts, the edge an off-by-one check would let
    // through.
    EXPECT_FALSE(TI_GetPart(layout, 2, &part));
    EXPECT_FALSE(TI_GetPart(layout, -1, &part));
    size_t size = 0;
    // A part without a data block answers null, the same answer as for a block that cannot be
    // used, so callers need just one check.
    EXPECT_EQ(TI_GetPartData(layout, 0, &size), nullptr);
    ASSERT_NE(TI_GetPartData(layout, 1, &size), nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(TI_GetEffectivePart(layout, 1), 0);
    EXPECT_EQ(TI_GetEffectivePart(layout, 0), 0);
    EXPECT_EQ(TI_GetPartItem(layout, 0, 1), 2);
    EXPECT_EQ(TI_GetPartItem(layout, 0, 2), -1);
    EXPECT_EQ(TI_GetPartItem(layout, 0, -1), -1);
    TI_DestroyLayout(layout);
}

// Damage in the tree or in a block's size does not keep an image from being accepted or a layout
// from being created. The walk and the accessors therefore have to hold their own limits.
TEST(TiLayout, DamagedTreesEndCleanly) {
    ti::File file;
    // part 1 lists part 0, its own parent, as a child: the walk cycles 0 -> 1 -> 0
    file.parts = {Root(1, 1), Child(0), Child(0)};
    file.parts[1].firstChild = 0;
    file.parts[1].childCount = 3;
    file.parts[2].firstChild = 2;  // itself
    // A child count far beyond the three parts in the table: the walk must stop at the table's end
    // as well as at parts it has already seen.
    file.parts[2].childCount = 1000;
    file.parts[2].data = {1, 2, 3, 4};
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    // No more than three visits are allowed, one for each part, whether the walk begins at the
    // roots or inside the cycle.
    EXPECT_LE(TI_SendLayoutMessage(layout, kTiMsgUpdate, 0), 3);
    EXPECT_LE(TiProcessPart(layout, &layout->instances[1], kTiMsgUpdate, 0, 0), 3);
    TI_DestroyLayout(layout);

    // a data block reaching past the image is no block
    std::vector<uint8_t> bytes = ti::Build(file);
    // The header holds the offset of the part table, and reading one byte of it is enough only
    // while the table starts below 256. The data size sits 112 bytes into a part's record.
    const size_t dataSizeAt = bytes[kTiPartTable] + 2 * kTiPartSize + 112;  // part 2's size
    // The two low bytes turn the size 4 into 65535, far past the end of this small image.
    bytes[dataSizeAt] = 0xFF;
    bytes[dataSizeAt + 1] = 0xFF;
    ASSERT_TRUE(TI_AcceptImage(bytes.data(), bytes.size()));
    layout = TI_CreateLayout(bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    size_t size = 0;
    EXPECT_EQ(TI_GetPartData(layout, 2, &size), nullptr);
    TI_DestroyLayout(layout);
    TI_ForgetImage(bytes.data());

    // The copy holds the same bytes at another address and is still refused while the first image
    // is accepted: acceptance belongs to the buffer, not to its contents.
    std::vector<uint8_t> stranger = image.bytes;  // never accepted
    EXPECT_EQ(TI_CreateLayout(stranger.data(), nullptr, 0, 0), nullptr);
}

// A link is read with flag bit 28: none (-1) leaves the part its own items, a link
// outside the part table leaves it none, so it draws nothing.
TEST(TiLayout, ALinkOutsideThePartTableDrawsNothing) {
    GptTexture texture{};
    texture.descriptor.width = 64;
    texture.descriptor.height = 32;
    ti::File file;
    file.textures = {{"a.tid", ObjectIdFor(&texture, kObjectTexture)}};
    file.parts = {Root(), Root(), Root(), Root()};
    // None, one past the last part, and two further negative numbers: only -1 has the meaning of
    // no link.
    const int32_t links[] = {-1, 4, -2, INT32_MIN};
    for (int32_t n = 0; n < 4; ++n) {
        // Each part owns an item it could draw. If a bad link fell back to the part's own items,
        // four quads would appear instead of one.
        file.parts[n].itemCount = 1;
        file.parts[n].flags = kTiPartLinked;
        file.parts[n].linkedPart = links[n];
    }
    ti::Item item;
    item.texture = 0;
    const int32_t texel[8] = {0, 0, 16, 0, 16, 16, 0, 16};
    std::memcpy(item.texel, texel, sizeof texel);
    file.items = {item};
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(TI_GetEffectivePart(layout, 0), 0);
    for (int32_t n = 1; n < 4; ++n) EXPECT_EQ(TI_GetEffectivePart(layout, n), -1) << n;
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    EXPECT_EQ(FakePrimDraws().size(), 1u);  // part 0's own item only
    FakePrimKeepDraws(false);
    TI_DestroyLayout(layout);
}

// Child lists that loop (0 -> 1 -> 0) cost each walk nothing past the parts' first
// visit: the root after the loop still gets every message, so its start-hidden flag
// holds, and every part hears each message once.
TEST(TiLayout, ALoopOfChildListsIsWalkedOncePerPart) {
    ti::File file;
    file.parts = {Root(1, 1), Child(0), Root()};
    file.parts[1].firstChild = 0;
    file.parts[1].childCount = 1;
    file.parts[2].flags = kTiPartStartHidden;
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->instances[2].state & kTiHiddenA);
    // Static, so that the lambda below can use it without a capture; it must then be cleared by
    // hand before each walk.
    static std::vector<int32_t> heard;
    heard.clear();
    for (int32_t n = 0; n < 3; ++n)
        layout->instances[n].callback = [](TiPartInstance* inst, int32_t message, intptr_t,
                                           const TiPart*) {
            // The message after the children goes to a part that has already been recorded in the
            // same walk, so it is left out to keep one entry per part.
            if (message != kTiMsgAfterChildren) heard.push_back(inst->part);
            return 0;
        };
    for (int32_t message : {kTiMsgUpdate, kTiMsgShow, kTiMsgAdvance}) {
        heard.clear();
        EXPECT_EQ(TI_SendLayoutMessage(layout, message, 0), 3) << message;
        EXPECT_EQ(heard, (std::vector<int32_t>{0, 1, 2})) << message;
    }
    // The Show message in the loop above reached part 2 although it lies behind the cycle, and
    // cleared the bit set at creation.
    EXPECT_FALSE(layout->instances[2].state & kTiHiddenA);
    heard.clear();
    // Started at part 1, the walk goes on to part 0, whose only child is part 1 again, and ends
    // there with two visits. The separate root, part 2, is not below either and hears nothing.
    EXPECT_EQ(TiProcessPart(layout, &layout->instances[1], kTiMsgUpdate, 0, 0), 2);
    EXPECT_EQ(heard, (std::vector<int32_t>{1, 0}));
    TI_DestroyLayout(layout);
}

TEST(TiLayout, AChainOfThousandsOfPartsIsWalkedToTheDeepestLevelOnly) {
    // every part the only child of the one before: a tree as deep as it has parts
    constexpr int32_t kParts = 30000;
    ti::File file;
    file.parts.push_back(Root(1, 1));
    for (int32_t n = 1; n < kParts; ++n) {
        ti::Part p = Child(n - 1);
        p.firstChild = n + 1;
        // The last part gets a count of 0, because its firstChild would point one past the table.
        p.childCount = n + 1 < kParts ? 1 : 0;
        file.parts.push_back(p);
    }
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    // With one part on each level, the number of parts reached equals the depth reached, so the
    // count shows exactly where the walk was cut off.
    EXPECT_EQ(TI_SendLayoutMessage(layout, kTiMsgUpdate, 0), kTiMaxDepth);
    // Depth is counted from the part the walk starts at, not from the root: beginning halfway down
    // the chain still gives the full number of levels.
    EXPECT_EQ(TiProcessPart(layout, &layout->instances[kParts / 2], kTiMsgHide, 0, 0), kTiMaxDepth);
    TI_DestroyLayout(layout);
}

}  // namespace

// Text items and sprite quads as the primitives they record: text objects over the real
// window system with a test font, drawing read back from the recording renderer.
#include "Game/scene/AdvTextItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"

namespace {

using scenetest::SceneHost;

class TextItems : public ::testing::Test {
protected:
    // Start comes first because it builds the phases and the host, and the assertion ends the
    // set-up if there is no engine to work with. Recording is switched off here and again in
    // TearDown, so draws are kept only inside Recorded.
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        SceneHost::InstallTestFont(1);
        FakePrimKeepDraws(false);
    }
    void TearDown() override {
        FakePrimKeepDraws(false);
        // TearDown runs before the fixture's members are destroyed, so the items are still alive
        // while their text objects are taken down.
        for (AdvTextItem* item : items_)
            TextDestroy(item->object);
    }

    // An item with an object of the standard parameters.
    AdvTextItem* Made(const char* text) {
        // The check on the object is an EXPECT, since a gtest ASSERT cannot be used in a function
        // that returns a value. The last argument of the set call reveals the whole string at
        // once.
        auto item = std::make_unique<AdvTextItem>();
        advTextItemInit(item.get());
        AdvTextParam param;
        advTextParamInit(&param);
        advTextItemCreate(item.get(), &param, "TEXT_ITEM_TEST");
        EXPECT_NE(item->object, nullptr);
        advTextItemSetText(item.get(), text, 1);
        // The raw pointer has to be taken before the move, which empties the local one. The item
        // itself stays on the heap, so pointers handed out earlier remain valid when the vectors
        // grow.
        items_.push_back(item.get());
        owned_.push_back(std::move(item));
        return items_.back();
    }

    // Runs the given drawing with recording on and returns what was recorded. The list is taken
    // before recording is switched off, so the result does not depend on what the switch does to
    // the renderer's own list.
    template <typename Draw>
    static std::vector<FakePrimDraw> Recorded(Draw draw) {
        FakePrimKeepDraws(true);
        draw();
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }

    // Borrowed pointers to the items in owned_, in the same order. Made fills both, and an item
    // made by hand in a test has to destroy its own text object.
    std::vector<AdvTextItem*> items_;
    std::vector<std::unique_ptr<AdvTextItem>> owned_;
};

TEST_F(TextItems, TheStandardParametersAndTheDialogStyle) {
    AdvTextParam param;
    advTextParamInit(&param);
    // The values follow the declaration order of AdvTextParam. The comparison is byte for byte, so
    // moving a field or changing a default shows up here.
    const AdvTextParam expected{8, 1, 0, 2, 0, 0, 1.0f, 1.0f, 0, 0, 0.0f, 0.5f, 32, 0.5f};
    EXPECT_EQ(std::memcmp(&param, &expected, sizeof param), 0);
    // Applied over the standard values left in the same struct.
    advTextParamInitDialog(&param);
    EXPECT_EQ(param.color, 7);
    EXPECT_EQ(param.spacing, -7);
    EXPECT_EQ(param.lineSpacing, -2);
    EXPECT_EQ(param.align, kTextAlignCentre);
    EXPECT_EQ(param.fontSize, 40);
    EXPECT_EQ(param.flags, 8u);
    for (auto [language, slot] : {std::pair{0, 9}, {1, 1}, {4, 6}, {3, 9}})
        EXPECT_EQ(advTextFontSlotForLanguage(language), slot) << language;
}

TEST_F(TextItems, AnItemWithoutAnObjectKeepsOnlyItsString) {
    AdvTextItem item;
    advTextItemInit(&item);
    // Marker values: with no text object there is nothing to measure, so setting the text must
    // leave both alone.
    item.width = 12.0f;
    item.height = 34.0f;
    advTextItemSetText(&item, "hello", 1);
    EXPECT_STREQ(item.text, "hello");
    EXPECT_EQ(item.width, 12.0f);
    EXPECT_EQ(item.height, 34.0f);
    const auto draws = Recorded([&] {
        advTextItemDraw(&item, 10, 10, 1, 1, 1, 1, 1, 1);
        advTextItemDrawOutlinedAt(&item, 1.0f);
    });
    EXPECT_TRUE(draws.empty());
    // Null is taken as the empty string, and the earlier "hello" must not remain.
    advTextItemSetText(&item, nullptr, 0);
    EXPECT_STREQ(item.text, "");
}

TEST_F(TextItems, LongTextIsCutAt2047BytesOnACharacterBoundary) {
    // One character of three bytes in UTF-8, so a cut can fall inside it. After 2044 bytes it ends
    // exactly at 2047 and stays, while the "e" behind it goes; after 2045 it would end at 2048 and
    // is dropped whole, leaving 2045.
    const std::string hiragana = "\xE3\x81\x82";
    struct Case {
        std::string text;
        size_t kept;
    } cases[] = {
        {std::string(2047, 'a'), 2047},
        {std::string(3000, 'b'), 2047},
        {std::string(2046, 'c') + hiragana, 2046},  // the character would end at 2049
        {std::string(2044, 'd') + hiragana + "e", 2047},
        {std::string(2045, 'f') + hiragana, 2045},
    };
    // One item serves all the cases, so each text also has to replace a long one without leaving
    // its tail: the 2046 bytes kept in the third case follow 2047 in the second.
    AdvTextItem item;
    advTextItemInit(&item);
    for (const Case& c : cases) {
        advTextItemSetText(&item, c.text.c_str(), 0);
        EXPECT_EQ(std::string(item.text), c.text.substr(0, c.kept)) << c.text.size();
    }
}

TEST_F(TextItems, SettingTextMeasuresTheLaidOutExtent) {
    AdvTextItem* item = Made("AB");
    float topLeft[2], bottomRight[2];
    TextGetBounds(item->object, topLeft, bottomRight);
    EXPECT_GT(item->width, 0.0f);
    EXPECT_EQ(item->width, bottomRight[0] - topLeft[0]);
    EXPECT_EQ(item->height, bottomRight[1] - topLeft[1]);
    const float wider = item->width;
    // A second set has to measure again rather than keep or add to the old extent.
    advTextItemSetText(item, "A", 1);
    EXPECT_LT(item->width, wider);

    // With a typewriter delay the string types out unless revealed at once.
    AdvTextItem typed;
    // This item is not made through Made, so TearDown does not know it and the test destroys its
    // object at the end.
    advTextItemInit(&typed);
    AdvTextParam param;
    advTextParamInit(&param);
    param.revealDelay = 2.0f;
    advTextItemCreate(&typed, &param, "TEXT_ITEM_TYPED");
    advTextItemSetText(&typed, "ABCD", 0);
    EXPECT_GT(TextRevealRemaining(typed.object), 0);
    // Setting the same string again with the reveal flag must still finish it, so equal text may
    // not be skipped as unchanged.
    advTextItemSetText(&typed, "ABCD", 1);
    EXPECT_EQ(TextRevealRemaining(typed.object), 0);
    TextDestroy(typed.object);
}

TEST_F(TextItems, ASecondCreateChangesNothing) {
    AdvTextItem* item = Made("x");
    TextObject* object = item->object;
    AdvTextParam other;
    advTextParamInit(&other);
    // Differs from the standard 32, so parameters taken over by the second create would be seen in
    // item->param.
    other.fontSize = 99;
    advTextItemCreate(item, &other, "TEXT_ITEM_OTHER");
    EXPECT_EQ(item->object, object);
    EXPECT_EQ(item->param.fontSize, 32);
    AdvTextItem fresh;
    advTextItemInit(&fresh);
    // Without parameters no object is made, and the item stays in the state the init gave it.
    advTextItemCreate(&fresh, nullptr, "TEXT_ITEM_NONE");
    EXPECT_EQ(fresh.object, nullptr);
}

TEST_F(TextItems, AnOutlinedDrawIsFourBlackOffsetsThenTheColour) {
    AdvTextItem* item = Made("A");
    // A plain draw at the same place gives the glyph's corner and colours. The outlined draws are
    // compared with it, so the test does not depend on where the font puts the glyph in its cell.
    const auto reference = Recorded([&] {
        advTextItemDraw(item, 300, 200, 1, 1, 1.0f, 0.5f, 0.25f, 0.75f);
    });
    ASSERT_EQ(reference.size(), 1u) << "one glyph";
    const PrimVertex& at = reference[0].vertices[0];
    // Zero alpha must still record all five draws; the outlined path does not leave early for an
    // invisible text.
    for (float alpha : {0.75f, 0.0f}) {
        const auto draws = Recorded([&] {
            advTextItemDrawOutlinedColor(item, 300, 200, 1.0f, 0.5f, 0.25f, alpha);
        });
        ASSERT_EQ(draws.size(), 5u) << "alpha " << alpha;
        const float offsets[5][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, 0}};
        for (size_t i = 0; i < draws.size(); ++i) {
            const PrimVertex& v = draws[i].vertices[0];
            EXPECT_FLOAT_EQ(v.x, at.x + offsets[i][0]) << i;
            EXPECT_FLOAT_EQ(v.y, at.y + offsets[i][1]) << i;
            const bool black = i < 4;
            EXPECT_EQ(v.r, black ? 0.0f : at.r) << i;
            EXPECT_EQ(v.g, black ? 0.0f : at.g) << i;
            EXPECT_EQ(v.b, black ? 0.0f : at.b) << i;
            // The reference was drawn at alpha 0.75, so dividing by that gives the vertex alpha of
            // an opaque draw, which is then scaled to the alpha under test. The black copies fade
            // along with the coloured one.
            EXPECT_FLOAT_EQ(v.a, at.a / 0.75f * alpha) << i;
        }
    }
    // At the item's own position, in white.
    item->x = 40.0f;
    item->y = 60.0f;
    const auto own = Recorded([&] { advTextItemDrawOutlinedAt(item, 1.0f); });
    ASSERT_EQ(own.size(), 5u);
    // Index 4 is the centre draw, without an outline offset. The reference stood at 300, 200 and
    // the item is at 40, 60, which makes the shifts 40 - 300 = -260 and 60 - 200 = -140.
    EXPECT_FLOAT_EQ(own[4].vertices[0].x, at.x - 260.0f);
    EXPECT_FLOAT_EQ(own[4].vertices[0].y, at.y - 140.0f);
}

// A pool-less texture of a size; ready once it has a device texture.
struct FakeTexture {
    GptTexture texture{};
    explicit FakeTexture(int32_t width, int32_t height) {
        texture.descriptor.width = width;
        texture.descriptor.height = height;
    }
    // The address is only a non-null mark. No CTexture lies behind it, so code under test may
    // compare it but not read through it.
    void MakeReady() { texture.descriptor.texture = reinterpret_cast<CTexture*>(this); }
};

TEST_F(TextItems, ASpriteWaitsForItsTextureThenTakesItsRectangle) {
    AdvSpriteQuad sprite{};
    sprite.width = 7;  // kept by the init
    advSpriteInit(&sprite);
    EXPECT_EQ(sprite.width, 7);
    // White and opaque at the origin: the four colour parts give 4, and x and u add nothing.
    for (const PrimVertex& v : sprite.vertices)
        EXPECT_EQ(v.r + v.g + v.b + v.a + v.x + v.u, 4.0f);
    sprite.width = 0;

    FakeTexture loading(256, 128);
    advSpriteSetUv(&sprite, 32, 16, 64, 32, &loading.texture);
    EXPECT_EQ(sprite.width, 0) << "not ready: nothing changes";
    EXPECT_TRUE(Recorded([&] { advSpriteDraw(&sprite, &loading.texture); }).empty());
    EXPECT_TRUE(Recorded([&] { advSpriteDraw(&sprite, nullptr); }).empty());

    loading.MakeReady();
    // The same call as before has to be repeated, since the one made while the texture was loading
    // left the size at 0.
    advSpriteSetUv(&sprite, 32, 16, 64, 32, &loading.texture);
    EXPECT_EQ(sprite.width, 64);
    EXPECT_EQ(sprite.height, 32);
    // The anchor is taken off the position: left is 100 - 8 = 92 and top 200 - 4 = 196. Adding the
    // 64 by 32 size gives right 156 and bottom 228.
    sprite.anchorX = 8.0f;
    sprite.anchorY = 4.0f;
    advSpriteSetRect(&sprite, 100.0f, 200.0f, 0.5f);
    const auto draws = Recorded([&] { advSpriteDraw(&sprite, &loading.texture); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, kPrimTriangleStrip);
    EXPECT_EQ(draws[0].texture, &loading.texture);
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    // Bottom-left, top-left, bottom-right, top-right.
    const float expected[4][4] = {{92, 228, 0.125f, 0.375f},
                                  {92, 196, 0.125f, 0.125f},
                                  {156, 228, 0.375f, 0.375f},
                                  {156, 196, 0.375f, 0.125f}};
    // The texture coordinates are the source rectangle over the 256 by 128 texture: u runs from 32
    // / 256 = 0.125 to 96 / 256 = 0.375, and v from 16 / 128 = 0.125 to 48 / 128 = 0.375.
    for (size_t i = 0; i < 4; ++i) {
        const PrimVertex& v = draws[0].vertices[i];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.u, expected[i][2]) << i;
        EXPECT_EQ(v.v, expected[i][3]) << i;
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.w, 1.0f);
        EXPECT_EQ(v.a, 1.0f);
    }

    // A texture without a size leaves the sprite as it was; u and v are 16-bit.
    FakeTexture empty(0, 64);
    // Made ready so that the zero width alone is what turns the call away.
    empty.MakeReady();
    advSpriteSetUv(&sprite, 0, 0, 10, 10, &empty.texture);
    EXPECT_EQ(sprite.width, 64);
    // 0x10000 + 64 wraps to 64, and 64 / 256 = 0.25. The value is signed, so -32 stays negative
    // and gives -32 / 128 = -0.25.
    advSpriteSetUv(&sprite, 0x10000 + 64, -32, 64, 32, &loading.texture);
    EXPECT_EQ(sprite.vertices[kAdvSpriteTopLeft].u, 0.25f);
    EXPECT_EQ(sprite.vertices[kAdvSpriteTopLeft].v, -0.25f);
}

TEST_F(TextItems, ASpriteBeforeAnyTextureIsPlacedAtItsOldSize) {
    AdvSpriteQuad sprite{};
    advSpriteInit(&sprite);
    // The size is still the zero of the value initialisation, so all four corners fall on the one
    // point.
    advSpriteSetRect(&sprite, 10.0f, 20.0f, 0.0f);
    for (const PrimVertex& v : sprite.vertices) {
        EXPECT_EQ(v.x, 10.0f);
        EXPECT_EQ(v.y, 20.0f);
    }
}

// The host's draw registration reaches the game core's phases: a sprite drawn from a
// screen-phase task is recorded by the frame walk.
struct DrawnSprite {
    AdvSpriteQuad sprite;
    FakeTexture texture{4, 4};
};

// Draws on the step message alone. The user value is the address of a DrawnSprite, which has to
// outlive the task.
uint32_t DrawSprite(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep) {
        auto* drawn = reinterpret_cast<DrawnSprite*>(GetTaskUserData(task));
        advSpriteDraw(&drawn->sprite, &drawn->texture.texture);
    }
    return kTaskStepWalkChildren;
}

TEST_F(TextItems, TheHostRegistersDrawsInTheirPhases) {
    // Replaces the host SetUp started, so the lists of draws and events counted below begin empty.
    SceneHost* host = SceneHost::Start();
    DrawnSprite drawn{};
    drawn.texture.MakeReady();
    advSpriteInit(&drawn.sprite);
    advSpriteSetUv(&drawn.sprite, 0, 0, 4, 4, &drawn.texture.texture);
    advSpriteSetRect(&drawn.sprite, 1, 2, 0);
    AdvHostCallbacks* callbacks = advHostGetCallbacks();
    ASSERT_NE(callbacks, nullptr);
    Task* task = callbacks->drawRegister(6, "TextItemTest-Draw", -1, DrawSprite,
                                         reinterpret_cast<uintptr_t>(&drawn));
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(host->draws.size(), 1u);
    EXPECT_EQ(GetTaskPriority(task), 1) << "kind 6: the screen phase at 1";
    SceneHost::Frame();  // a new task runs from the next walk
    const auto draws = Recorded([] { SceneHost::Frame(); });
    ASSERT_EQ(draws.size(), 1u);
    // Vertex 3 is the top-right corner: x 1 plus the width of 4.
    EXPECT_EQ(draws[0].vertices[3].x, 5.0f);

    host->SetPathFormat(5, 4, "/bgm/BGM%02d.hca");
    AdvRequestBlock request{};
    // The host looks the path up by words[2], the kind 5 registered above, and puts words[0] into
    // the format, so 7 becomes "07".
    request.words[0] = 7;
    request.words[2] = 5;
    uint32_t archive = 0;
    char path[256] = {};
    ASSERT_TRUE(callbacks->resourcePath(&request, &archive, path, sizeof path));
    EXPECT_STREQ(path, "/bgm/BGM07.hca");
    EXPECT_EQ(archive, 4u);
    advHostMarkWordSeen(12);
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0].code, kAdvEventMarkWordSeen);
    EXPECT_EQ(host->events[0].words[0], 12);
    // The task holds the address of the local sprite, so it has to go before this function
    // returns.
    host->KillDraws();
}

}  // namespace
